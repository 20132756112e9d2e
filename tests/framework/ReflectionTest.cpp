/*
 * Tests the property tables that describe a class at run time: lookup by name, defaults, copying,
 * dotted paths and event handlers. Two small colour classes declare their tables through
 * StaticClassInfo, the derived table naming the base one as its parent. Other tests use the
 * framework's own controls. Setters of the colour classes count their calls, which lets a test
 * tell a copy made through setters from one that touched fields.
 */
#include <gtest/gtest.h>
#include "Components.h"
#include "Controls.h"
#include "Reflection.h"
#include "StdControls.h"

using namespace Platform;

namespace {
enum class TShade { Light, Dark };

// A small colour table in the manner of the kit's: a base and a derived class, one re-declared
// default, a sub-object.
class TBaseColors : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; ++Writes; }
    int Accent() const { return FAccent; }
    void SetAccent(int v) { FAccent = v; ++Writes; }
    std::wstring Title() const { return FTitle; }
    void SetTitle(const std::wstring& v) { FTitle = v; ++Writes; }
    TShade Shade() const { return FShade; }
    void SetShade(TShade v) { FShade = v; ++Writes; }
    TMargins* Inner() const { return FInner.get(); }
    // Copies through the property tables, so a new property needs only an entry in StaticClassInfo
    // to be copied too.
    void Assign(const TPersistent& source) override { AssignProperties(source); }
    // Raised by each setter and by nothing else.
    int Writes = 0;

protected:
    bool FEnabled = false;
    int FAccent = 0xD47800;
    std::wstring FTitle;
    TShade FShade = TShade::Light;
    // Created with the object and never replaced: the table offers Inner without a setter, so an
    // assignment has to work on its members.
    std::unique_ptr<TMargins> FInner = std::make_unique<TMargins>();
};

class TFullColors : public TBaseColors {
    PLATFORM_CLASS_INFO
public:
    // Sets the field directly, so Writes stays 0 and the value equals the default that this class
    // declares again below.
    TFullColors() { FAccent = 0x123456; }
    double Interior() const { return FInterior; }
    void SetInterior(double v) { FInterior = v; ++Writes; }

private:
    double FInterior = 0.5;
};

const TClassInfo& TBaseColors::StaticClassInfo()
{
    using C = TBaseColors;
    // Built on the first call and kept for the program's life. Asking for the parent's table in
    // the constructor arguments makes sure that one exists first.
    static const TClassInfo info(L"TBaseColors", &TPersistent::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0xD47800),
        Props::String<C>(L"Title", &C::Title, &C::SetTitle),
        Props::Enumeration<C>(L"Shade", &C::Shade, &C::SetShade, {L"Light", L"Dark"}, TShade::Light),
        Props::Object<C>(L"Inner", &C::Inner),
    });
    return info;
}

const TClassInfo& TFullColors::StaticClassInfo()
{
    using C = TFullColors;
    static const TClassInfo info(L"TFullColors", &TBaseColors::StaticClassInfo(), {
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0x123456),   // re-declared default
        Props::Float<C>(L"Interior", &C::Interior, &C::SetInterior, 0.5),
    });
    return info;
}
} // namespace

TEST(Reflection, InheritedDeclarationsWithReDeclaredDefaultsInOrder)
{
    std::vector<std::wstring> names;
    for (const TPropInfo* p : TFullColors::StaticClassInfo().Properties()) names.push_back(p->Name);
    // Accent keeps the second place it has in the base class although TFullColors declares it
    // again; only the new Interior comes at the end.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Enabled", L"Accent", L"Title", L"Shade", L"Inner", L"Interior"}));
    const TPropInfo* accent = TFullColors::StaticClassInfo().FindProperty(L"accent");   // any case
    ASSERT_NE(accent, nullptr);
    // A colour's default is held as a 64-bit integer, so the variant must be read with exactly
    // that type.
    EXPECT_EQ(std::get<int64_t>(accent->Default), 0x123456);
    TFullColors c;
    EXPECT_FALSE(accent->IsStoredValue(c));          // equal to its own class's default
    c.SetAccent(0xD47800);
    EXPECT_TRUE(accent->IsStoredValue(c));           // the base's default is not this class's
    EXPECT_EQ(TFullColors::StaticClassInfo().FindProperty(L"Missing"), nullptr);
    EXPECT_TRUE(TFullColors::StaticClassInfo().InheritsFrom(L"TPersistent"));
}

TEST(Reflection, AssignCopiesSameNamedPropertiesThroughTheSetters)
{
    TFullColors source;
    source.SetEnabled(true);
    source.SetAccent(0x010203);
    source.SetTitle(L"t");
    source.SetShade(TShade::Dark);
    source.SetInterior(2.5);
    source.Inner()->SetTop(9);

    TBaseColors base;       // has no Interior: that one is skipped
    base.Assign(source);
    EXPECT_TRUE(base.Enabled());
    EXPECT_EQ(base.Accent(), 0x010203);
    EXPECT_EQ(base.Title(), L"t");
    EXPECT_EQ(base.Shade(), TShade::Dark);
    EXPECT_EQ(base.Inner()->Top(), 9);               // sub-objects are assigned member by member
    // The four are Enabled, Accent, Title and Shade. Inner has no setter here and Interior does
    // not exist in the base class.
    EXPECT_EQ(base.Writes, 4);                       // every copy went through a setter

    TFullColors back;
    back.Assign(base);
    EXPECT_DOUBLE_EQ(back.Interior(), 0.5);          // the source lacks it: left alone
    EXPECT_EQ(back.Accent(), 0x010203);

    TMargins wrongKind;
    // TMargins is unrelated to the colour classes, so the copy is refused instead of silently
    // copying nothing.
    EXPECT_THROW(wrongKind.Assign(source), EConvertError);
}

TEST(Reflection, NamedIntegerAndDottedPathsOnAControl)
{
    TOwnedPtr<TPanel> panel(new TPanel(nullptr));
    SetOrdProp(*panel, L"Left", 42);                 // what an animation writes
    EXPECT_EQ(panel->Left(), 42);
    EXPECT_EQ(GetOrdProp(*panel, L"LEFT"), 42);

    TPropTarget t = ResolvePropPath(*panel, L"Margins.Top");
    ASSERT_NE(t.Property, nullptr);
    EXPECT_EQ(t.Object, panel->Margins());
    EXPECT_EQ(t.Property->Kind, TPropKind::Integer);
    // The value is wrapped as int64_t because that is the form an integer property takes through
    // the table.
    t.Property->Set(*t.Object, int64_t(11));
    EXPECT_EQ(panel->Margins()->Top(), 11);

    // A path that leads nowhere gives a null Property, whereas GetOrdProp and SetOrdProp raise for
    // a name they cannot use.
    EXPECT_EQ(ResolvePropPath(*panel, L"Margins.Nothing").Property, nullptr);
    EXPECT_EQ(ResolvePropPath(*panel, L"Left.Top").Property, nullptr);      // Left is no object
    EXPECT_EQ(ResolvePropPath(*panel, L"Caption").Property->Kind, TPropKind::String);
    EXPECT_THROW(SetOrdProp(*panel, L"Caption", 1), EArgumentError);
    EXPECT_THROW(GetOrdProp(*panel, L"Nothing"), EArgumentError);
}

TEST(Reflection, WritableStringPropertiesCanBeWalked)
{
    // The walk a text translation makes: every writable string property of a component.
    TOwnedPtr<TLabel> label(new TLabel(nullptr));
    label->SetCaption(L"[[page@a]]");
    label->SetHint(L"[[page@b]]");
    std::vector<std::wstring> seen;
    for (const TPropInfo* p : label->ClassInfo().Properties())
        if (p->Kind == TPropKind::String && p->Writable()) {
            std::wstring v = std::get<std::wstring>(p->Get(*label));
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for the prefix.
            if (v.rfind(L"[[", 0) == 0) {
                seen.push_back(p->Name);
                p->Set(*label, L"done " + v);
            }
        }
    // The names come in the table's order, not the order in which the texts were set.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Hint", L"Caption"}));
    EXPECT_EQ(label->Caption(), L"done [[page@a]]");
    EXPECT_EQ(label->Hint(), L"done [[page@b]]");
}

TEST(Reflection, EventPropertiesHoldTypedHandlers)
{
    TOwnedPtr<TButton> button(new TButton(nullptr));
    const TPropInfo* p = button->ClassInfo().FindProperty(L"OnClick");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p->HandlerType, typeid(TNotifyEvent));
    int calls = 0;
    p->Set(*button, THandler{TNotifyEvent([&](TObject*) { ++calls; })});
    button->OnClick(button.get());
    EXPECT_EQ(calls, 1);
    // The handler's type must be the declared one: a function without the sender parameter is
    // refused, and the handler set before it stays in place, as the next check shows.
    EXPECT_THROW(p->Set(*button, THandler{std::function<void()>([] {})}), EConvertError);
    EXPECT_TRUE(p->IsStoredValue(*button));
    // An empty THandler clears the event.
    p->Set(*button, THandler{});
    EXPECT_FALSE(bool(button->OnClick));
}
