#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "Application.h"
#include "Errors.h"
#include "Forms.h"
#include "StdControls.h"
#include "TestArchive.h"
#include "Varn.Languages.AppLocalizations.Global.h"
#include "Varn.Languages.AppLocalizations.Objects.h"

using namespace Platform;
using namespace Varn::Languages;
using namespace Varn::Languages::AppLocalizations;
using namespace TestSupport;
using Objects::TranslateComponent;
using L = TLanguageISO639;

namespace {

// A control with every kind of string property the walk must tell apart, and counters on its
// setters so a test sees what was written, not only what the value is at the end.
class TProbe : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
    const std::wstring& Title() const noexcept { return FTitle; }
    void SetTitle(const std::wstring& v)
    {
        ++TitleWrites;
        FTitle = v;
        if (OnTitle) OnTitle();
    }
    // Read only: the walk can read it but has no setter to call.
    const std::wstring& Fixed() const noexcept { return FFixed; }
    // Writable but never stored in a description: a mirror of other state, not a text of its own.
    const std::wstring& Shadow() const noexcept { return FShadow; }
    void SetShadow(const std::wstring& v) { ++ShadowWrites; FShadow = v; }
    int Count() const noexcept { return FCount; }
    void SetCount(int v) { ++CountWrites; FCount = v; }

    int TitleWrites = 0, ShadowWrites = 0, CountWrites = 0;
    std::function<void()> OnTitle;
    std::wstring FFixed = L"[[mainui@caption]]";
    std::wstring FShadow = L"[[mainui@caption]]";

private:
    std::wstring FTitle;
    int FCount = 0;
};

const TClassInfo& TProbe::StaticClassInfo()
{
    using C = TProbe;
    static const TClassInfo info(L"TProbe", &TCustomControl::StaticClassInfo(), [] {
        std::vector<TPropInfo> props{
            Props::String<C>(L"Title", &C::Title, &C::SetTitle),
            Props::String<C>(L"Fixed", &C::Fixed, nullptr),
            Props::String<C>(L"Shadow", &C::Shadow, &C::SetShadow),
            Props::Integer<C>(L"Count", &C::Count, &C::SetCount, 0),
        };
        props[2].Stored = false;
        return props;
    }(), [](TComponent* owner) { return new TProbe(owner); });
    return info;
}

// German with English behind it: "hint" and "a@b@c" exist only in English.
Bytes Package()
{
    return BuildZip({
        {"de/mainui.locbin", Table({{L"caption", L"Deinstallation von %s"}, {L"header", L"Kopfzeile"}})},
        {"de/DIALOGS.locbin", Table({{L"button_ok", L"Okay"}})},
        {"de.locbin", {}},
        {"en/mainui.locbin", Table({{L"caption", L"%s Uninstaller"}, {L"header", L"Header"},
                                    {L"hint", L"English only"}})},
        {"en/DIALOGS.locbin", Table({{L"button_ok", L"OK"}})},
        {"en/a.locbin", Table({{L"b@c", L"nested key"}})},
        {"en.locbin", {}},
    });
}

std::unique_ptr<TLanguageManagerClass> GermanManager()
{
    auto m = std::make_unique<TLanguageManagerWithFallback>(L::ISO_de, L::ISO_en);
    m->SetReader(ZipReader(Package()));
    return m;
}

const wchar_t* const FormText = LR"(
object TranslateForm: TForm
  Caption = "[[mainui@caption]]"
  Hint = "[[mainui@hint]]"
  object Header: TPanel
    Align = Top
    Caption = "[[mainui@header]]"
    object Title: TLabel
      Caption = " [[mainui@caption]]"
      Hint = "[[mainui]]"
    end
    object Probe: TProbe
      Title = "[[a@b@c]]"
      Count = 7
      Tag = 3
    end
  end
  object Ok: TButton
    Caption = "[[DIALOGS@button_ok]]"
    Hint = "[[mainui@nokey]]"
    Font.Name = "[[mainui@caption]]"
  end
end
)";

struct Fixture {
    TOwnedPtr<TForm> Form{new TForm(nullptr)};
    TProbe* Probe = nullptr;
    TControl* Header = nullptr;
    TControl* Title = nullptr;
    TControl* Ok = nullptr;
    // Reached only as a child of Header (no owner), and only as an owned component of Ok
    // (no parent): each is found by one of the two walks alone. Declared after Form, so the
    // parentless one is freed before its parent.
    TOwnedPtr<TProbe> ChildOnly{new TProbe(nullptr)};
    TProbe* OwnedOnly = nullptr;

    Fixture()
    {
        Application().Initialize();
        RegisterClass(TProbe::StaticClassInfo());
        Form->ReadDescription(FormText);
        Probe = dynamic_cast<TProbe*>(Form->FindComponent(L"Probe"));
        Header = dynamic_cast<TControl*>(Form->FindComponent(L"Header"));
        Title = dynamic_cast<TControl*>(Form->FindComponent(L"Title"));
        Ok = dynamic_cast<TControl*>(Form->FindComponent(L"Ok"));
        EXPECT_TRUE(Probe && Header && Title && Ok);
        ChildOnly->SetTitle(L"[[mainui@header]]");
        ChildOnly->SetParent(Header);
        OwnedOnly = new TProbe(Ok);
        OwnedOnly->SetTitle(L"[[DIALOGS@button_ok]]");
        Probe->TitleWrites = ChildOnly->TitleWrites = OwnedOnly->TitleWrites = 0;
        Probe->CountWrites = 0;
    }
};

} // namespace

TEST(TranslateComponent, ResolvesEveryStoredWritableStringOfTheWholeTree)
{
    Fixture f;
    auto manager = GermanManager();
    TranslateComponent(f.Form.get(), manager.get(), Objects::TranslateRecursive);

    EXPECT_EQ(f.Form->Caption(), L"Deinstallation von %s");
    EXPECT_EQ(f.Form->Hint(), L"English only");                     // from the fallback
    EXPECT_EQ(f.Header->Caption(), L"Kopfzeile");
    EXPECT_EQ(f.Ok->Caption(), L"Okay");
    EXPECT_EQ(f.Probe->Title(), L"nested key");                     // key "b@c" on page "a"
    EXPECT_EQ(f.ChildOnly->Title(), L"Kopfzeile");
    EXPECT_EQ(f.OwnedOnly->Title(), L"Okay");
    // Left alone: a leading blank, no "@", a missing key (comes back as its own template).
    EXPECT_EQ(f.Title->Caption(), L" [[mainui@caption]]");
    EXPECT_EQ(f.Title->Hint(), L"[[mainui]]");
    EXPECT_EQ(f.Ok->Hint(), L"[[mainui@nokey]]");
    // Not part of the walk: read-only, not stored, not a string, inside a sub-object.
    EXPECT_EQ(f.Probe->Fixed(), L"[[mainui@caption]]");
    EXPECT_EQ(f.Probe->Shadow(), L"[[mainui@caption]]");
    EXPECT_EQ(f.Probe->ShadowWrites, 0);
    EXPECT_EQ(f.Probe->Count(), 7);
    EXPECT_EQ(f.Probe->CountWrites, 0);
    EXPECT_EQ(f.Probe->Tag(), 3);
    EXPECT_EQ(f.Ok->Font()->Name(), L"[[mainui@caption]]");
    // The probe is both owned by the form and a child of Header: visited twice, written once,
    // since the second visit finds a plain text.
    EXPECT_EQ(f.Probe->TitleWrites, 1);
    EXPECT_EQ(f.OwnedOnly->TitleWrites, 1);
}

TEST(TranslateComponent, WithoutBitZeroOnlyTheComponentItself)
{
    struct Case { int Flags; bool Deep; };
    const Case cases[] = {{0, false}, {2, false}, {-2, false}, {1, true}, {3, true}, {-1, true}};
    for (const auto& c : cases) {
        Fixture f;
        auto manager = GermanManager();
        TranslateComponent(f.Form.get(), manager.get(), c.Flags);
        EXPECT_EQ(f.Form->Caption(), L"Deinstallation von %s") << c.Flags;
        EXPECT_EQ(f.Header->Caption(), c.Deep ? L"Kopfzeile" : L"[[mainui@header]]") << c.Flags;
        EXPECT_EQ(f.Probe->TitleWrites, c.Deep ? 1 : 0) << c.Flags;
        EXPECT_EQ(f.ChildOnly->Title(), c.Deep ? L"Kopfzeile" : L"[[mainui@header]]") << c.Flags;
    }
    // A control on its own, flags 0: its own template only, its children untouched.
    Fixture f;
    auto manager = GermanManager();
    TranslateComponent(f.Header, manager.get(), 0);
    EXPECT_EQ(f.Header->Caption(), L"Kopfzeile");
    EXPECT_EQ(f.Form->Caption(), L"[[mainui@caption]]");
    EXPECT_EQ(f.Probe->Title(), L"[[a@b@c]]");
}

TEST(TranslateComponent, NothingToDoWithoutComponentOrManager)
{
    Fixture f;
    auto manager = GermanManager();
    TranslateComponent(nullptr, manager.get(), Objects::TranslateRecursive);
    TranslateComponent(f.Form.get(), nullptr, Objects::TranslateRecursive);
    EXPECT_EQ(f.Form->Caption(), L"[[mainui@caption]]");
    EXPECT_EQ(f.Probe->TitleWrites, 0);
}

TEST(TranslateComponent, ALookupErrorReachesTheCaller)
{
    Fixture f;
    TLanguageManager noReader(L::ISO_en);
    try {
        TranslateComponent(f.Form.get(), &noReader, Objects::TranslateRecursive);
        FAIL() << "no error";
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.Message(), L"There is no language reader assigned.");
    }
    EXPECT_EQ(f.Form->Caption(), L"[[mainui@caption]]");
}

TEST(TranslateComponent, ComponentsAddedByASetterDuringTheWalkAreVisitedToo)
{
    Fixture f;
    int added = 0;
    TProbe* late = nullptr;
    // The first translated title makes the form grow by a component that holds a template, as a
    // control that builds parts of itself when its text changes would.
    f.Probe->OnTitle = [&] {
        if (added++) return;
        late = new TProbe(f.Form.get());
        late->SetTitle(L"[[mainui@header]]");
    };
    auto manager = GermanManager();
    TranslateComponent(f.Form.get(), manager.get(), Objects::TranslateRecursive);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Title(), L"Kopfzeile");
}

TEST(TranslateComponent, ProcessWideFormUsesTheGlobalManager)
{
    namespace G = AppLocalizations::Global;
    Fixture f;
    G::FreeLanguageManager();
    G::TranslateComponent(f.Form.get(), Objects::TranslateRecursive);   // no manager yet: nothing
    EXPECT_EQ(f.Form->Caption(), L"[[mainui@caption]]");

    G::InitLanguageManager(L::ISO_en, L::ISO_en, ZipReader(Package()));
    G::TranslateComponent(f.Form.get(), Objects::TranslateRecursive);
    EXPECT_EQ(f.Form->Caption(), L"%s Uninstaller");
    EXPECT_EQ(f.Ok->Caption(), L"OK");
    EXPECT_EQ(f.Probe->Title(), L"nested key");
    G::FreeLanguageManager();
}
