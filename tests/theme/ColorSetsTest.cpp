// The colour tables and resolved sets: stored names and defaults, owner notification, the
// owner-only constructors, loading a theme, state lookups and assignment by property name.
#include <gtest/gtest.h>
#include <cwchar>
#include <memory>
#include "Description.h"
#include "Errors.h"
#include "ThemeSupport.h"

using namespace Quen::Colors;
using namespace ThemeTest;
using Platform::TClassInfo;
using Platform::TPropKind;

namespace {

// A stored property as window descriptions know it: its name, its kind and its default.
struct StoredProperty {
    const wchar_t* Name;
    TPropKind Kind;
    int64_t Default;   // colours and Booleans as integers
};

// A form that stores one table of each kind under the names below, each made as a description's
// reader makes one (the parameterless constructor: no owner to notify).
class TTableHost : public Platform::TForm {
    PLATFORM_CLASS_INFO
public:
    explicit TTableHost(Platform::TComponent* owner = nullptr) : TForm(owner) {}
    QNColorSets* Sets() const noexcept { return FSets.get(); }
    QNCompleteColorSets* CompleteSets() const noexcept { return FCompleteSets.get(); }
    QNColorSet* Set() const noexcept { return FSet.get(); }
    QNCompleteColorSet* CompleteSet() const noexcept { return FCompleteSet.get(); }
    QNColorStateSets* StateSets() const noexcept { return FStateSets.get(); }
    QNColorStateSet* StateSet() const noexcept { return FStateSet.get(); }
    QNSingleColorStateSets* SingleStateSets() const noexcept { return FSingleStateSets.get(); }
    QNSingleColorStateSet* SingleStateSet() const noexcept { return FSingleStateSet.get(); }

private:
    std::unique_ptr<QNColorSets> FSets = std::make_unique<QNColorSets>();
    std::unique_ptr<QNCompleteColorSets> FCompleteSets = std::make_unique<QNCompleteColorSets>();
    std::unique_ptr<QNColorSet> FSet = std::make_unique<QNColorSet>();
    std::unique_ptr<QNCompleteColorSet> FCompleteSet = std::make_unique<QNCompleteColorSet>();
    std::unique_ptr<QNColorStateSets> FStateSets = std::make_unique<QNColorStateSets>();
    std::unique_ptr<QNColorStateSet> FStateSet = std::make_unique<QNColorStateSet>();
    std::unique_ptr<QNSingleColorStateSets> FSingleStateSets = std::make_unique<QNSingleColorStateSets>();
    std::unique_ptr<QNSingleColorStateSet> FSingleStateSet = std::make_unique<QNSingleColorStateSet>();
};

} // namespace

const TClassInfo& TTableHost::StaticClassInfo()
{
    using C = TTableHost;
    static const TClassInfo info(L"TTableHost", &Platform::TForm::StaticClassInfo(), {
        Platform::Props::Object<C>(L"Sets", &C::Sets),
        Platform::Props::Object<C>(L"CompleteSets", &C::CompleteSets),
        Platform::Props::Object<C>(L"Set", &C::Set),
        Platform::Props::Object<C>(L"CompleteSet", &C::CompleteSet),
        Platform::Props::Object<C>(L"StateSets", &C::StateSets),
        Platform::Props::Object<C>(L"StateSet", &C::StateSet),
        Platform::Props::Object<C>(L"SingleStateSets", &C::SingleStateSets),
        Platform::Props::Object<C>(L"SingleStateSet", &C::SingleStateSet),
    }, [](Platform::TComponent* owner) -> Platform::TComponent* { return new TTableHost(owner); });
    return info;
}

namespace {

// Short names keep the expected tables below readable.
const TPropKind B = TPropKind::Boolean, K = TPropKind::Color;

// A value of the property's kind as a description spells it: its default, or one that differs.
std::wstring Spelled(const StoredProperty& p, bool atDefault)
{
    if (p.Kind == B) return (p.Default != 0) == atDefault ? L"True" : L"False";
    wchar_t text[16];
    swprintf(text, 16, L"0x%08X", unsigned(atDefault ? p.Default : (p.Default ^ 0x00203040)));
    return text;
}

// The lines of a written description that set properties of the host's table named table, in
// their order, without their indentation and line ends.
std::vector<std::wstring> TableLines(const std::wstring& written, const std::wstring& table)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < written.size()) {
        size_t end = written.find(L'\n', start);
        if (end == std::wstring::npos) end = written.size();
        std::wstring line = written.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        line.erase(0, line.find_first_not_of(L' '));
        if (line.compare(0, table.size() + 1, table + L".") == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::wstring HostDescription(const std::wstring& body)
{
    return L"object Host: TTableHost\n" + body + L"end\n";
}

} // namespace

// The stored names are those of window descriptions, spelled as they are stored: each table
// kind, written and read back, stores exactly its properties in their order, colours as colour
// numbers and Booleans as True/False, and leaves out every value equal to its default.
TEST(ColorSets, EachTableStoresItsPropertiesByNameAndKindAndLeavesOutTheirDefaults)
{
    struct Table {
        const wchar_t* Property;   // of the host
        std::vector<StoredProperty> Properties;
    };
    const Table tables[] = {
        {L"Sets",
         {{L"Enabled", B, 0}, {L"Accent", K, 0xD47800}, {L"LightBackGround", K, 0xF3F3F3},
          {L"LightForeGround", K, 0x1B1B1A}, {L"DarkBackGround", K, 0x202020}, {L"DarkForeGround", K, 0xFFFFFF}}},
        {L"CompleteSets",
         {{L"Enabled", B, 0}, {L"Accent", K, 0xD47800}, {L"LightBackGround", K, 0xF3F3F3},
          {L"LightForeGround", K, 0x1B1B1A}, {L"DarkBackGround", K, 0x202020}, {L"DarkForeGround", K, 0xFFFFFF},
          {L"LightBackGroundInterior", K, 0xFBFBFB}, {L"DarkBackGroundInterior", K, 0x2B2B2B}}},
        {L"Set", {{L"Accent", K, 0xD47800}, {L"BackGround", K, 0}, {L"ForeGround", K, 0}}},
        {L"CompleteSet",
         {{L"Accent", K, 0xD47800}, {L"BackGround", K, 0}, {L"ForeGround", K, 0}, {L"BackGroundInterior", K, 0}}},
        {L"StateSets",
         {{L"Enabled", B, 0}, {L"Accent", K, 0xD47800},
          {L"LightBackgroundNone", K, 0x8B8B8B}, {L"LightBackgroundHover", K, 0x9F9F9F},
          {L"LightBackgroundPress", K, 0x757575}, {L"LightForeGroundNone", K, 0x1B1B1B},
          {L"LightForeGroundHover", K, 0x1B1B1B}, {L"LightForeGroundPress", K, 0x878787},
          {L"DarkBackGroundNone", K, 0xA29F9D}, {L"DarkBackGroundHover", K, 0xB7B5B3},
          {L"DarkBackGroundPress", K, 0x8D8987}, {L"DarkForeGroundNone", K, 0xFFFFFF},
          {L"DarkForeGroundHover", K, 0xFFFFFF}, {L"DarkForeGroundPress", K, 0xCECECE}}},
        {L"StateSet",
         {{L"Enabled", B, 0}, {L"Accent", K, 0}, {L"BackgroundNone", K, 0}, {L"BackgroundHover", K, 0},
          {L"BackgroundPress", K, 0}, {L"ForeGroundNone", K, 0}, {L"ForeGroundHover", K, 0}, {L"ForeGroundPress", K, 0}}},
        {L"SingleStateSets",
         {{L"Enabled", B, 0}, {L"Accent", K, 0xD47800}, {L"LightNone", K, 0x8B8B8B}, {L"LightHover", K, 0x9F9F9F},
          {L"LightPress", K, 0x757575}, {L"DarkNone", K, 0xA29F9D}, {L"DarkHover", K, 0xB7B5B3},
          {L"DarkPress", K, 0x8D8987}}},
        {L"SingleStateSet",
         {{L"Enabled", B, 0}, {L"Accent", K, 0}, {L"None", K, 0}, {L"Hover", K, 0}, {L"Press", K, 0}}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(Platform::ToUtf8(t.Property));
        std::wstring changed, unchanged;
        std::vector<std::wstring> expected;
        for (const StoredProperty& p : t.Properties) {
            const std::wstring line = std::wstring(t.Property) + L"." + p.Name + L" = ";
            changed += L"  " + line + Spelled(p, false) + L"\n";
            unchanged += L"  " + line + Spelled(p, true) + L"\n";
            expected.push_back(line + Spelled(p, false));
        }

        // Every value away from its default: written back in the declared order and spelling.
        Platform::TOwnedPtr<TTableHost> host(new TTableHost(nullptr));
        host->ReadDescription(HostDescription(changed));
        const std::wstring written = Platform::WriteDescription(*host);
        EXPECT_EQ(TableLines(written, t.Property), expected) << Platform::ToUtf8(written);
        // And what was written reads back to the same values.
        Platform::TOwnedPtr<TTableHost> copy(new TTableHost(nullptr));
        copy->ReadDescription(written);
        EXPECT_EQ(Platform::WriteDescription(*copy), written);

        // Every value set to its default: nothing of the table is written.
        Platform::TOwnedPtr<TTableHost> defaults(new TTableHost(nullptr));
        defaults->ReadDescription(HostDescription(unchanged));
        const std::wstring none = Platform::WriteDescription(*defaults);
        EXPECT_TRUE(TableLines(none, t.Property).empty()) << Platform::ToUtf8(none);
    }
}

TEST(ColorSets, ParameterlessConstructorsGiveTheDeclaredDefaults)
{
    // A description writer leaves out values equal to their defaults: a freshly made table
    // must therefore hold exactly its declared defaults, or it would not round-trip.
    QNColorSets sets;
    QNCompleteColorSets complete;
    QNColorStateSets states;
    QNSingleColorStateSets single;
    const Platform::TPersistent* objects[] = {&sets, &complete, &states, &single};
    // IsStoredValue is what decides whether a value would be written out. It must be false for
    // each property of a fresh table.
    for (const Platform::TPersistent* o : objects)
        for (const Platform::TPropInfo* p : o->ClassInfo().Properties())
            EXPECT_FALSE(p->IsStoredValue(*o)) << Platform::ToUtf8(o->ClassName() + L"." + p->Name);

    // The flag swaps in other backgrounds: 0xFBFBFB instead of 0xF3F3F3 for light and 0x2B2B2B
    // instead of 0x202020 for dark. These equal the interior defaults of the complete table. The
    // accent is the same either way.
    QNColorSets focus(true);
    EXPECT_EQ(focus.LightBackGround(), 0xFBFBFB);
    EXPECT_EQ(focus.DarkBackGround(), 0x2B2B2B);
    EXPECT_EQ(focus.Accent(), 0xD47800);
}

TEST(ColorSets, OwnerOnlyConstructorsStartAtZeroAndOwnerConstructorsKeepDefaults)
{
    TCountingComponent owner;
    // An owner alone gives zeros, not the declared defaults: the accent is 0 here but 0xD47800 in
    // a table made without arguments. Code that makes a table this way has to fill in its colours.
    QNColorStateSets states(&owner);
    EXPECT_EQ(states.Accent(), 0);
    for (int i = 0; i < QNColorStateSets::ColorCount; ++i) EXPECT_EQ(states.ColorAt(i), 0) << i;
    QNSingleColorStateSets single(&owner);
    EXPECT_EQ(single.Accent(), 0);
    for (int i = 0; i < QNSingleColorStateSets::ColorCount; ++i) EXPECT_EQ(single.ColorAt(i), 0) << i;
    QNColorSets bare(&owner);
    for (int i = 0; i < QNColorSets::ColorCount; ++i) EXPECT_EQ(bare.GetColor(i), 0) << i;

    // The owner-and-defaults constructors keep the defaults and the owner.
    QNColorSets withDefaults(&owner, true);
    EXPECT_EQ(withDefaults.Owner(), &owner);
    EXPECT_EQ(withDefaults.LightBackGround(), 0xFBFBFB);
    // The complete table differs from the three above: given just an owner, it still starts with
    // its declared defaults.
    QNCompleteColorSets complete(&owner);
    EXPECT_EQ(complete.Owner(), &owner);
    EXPECT_EQ(complete.DarkBackGround(), 0x202020);
    EXPECT_EQ(complete.LightBackGroundInterior(), 0xFBFBFB);
    EXPECT_EQ(owner.Updates, 0);   // constructing notifies nobody
}

// Colour setters notify without comparing, while SetEnabled notifies on a change alone. The accent
// of the two state tables does not notify at all, unlike the accent of the complete table.
TEST(ColorSets, TableSettersNotifyTheOwnerEvenForAnUnchangedColour)
{
    TCountingComponent owner;
    QNCompleteColorSets complete(&owner);
    QNColorStateSets states(&owner);
    // The accents start at 1 so that setting 2 in the cases below is a real change. The count of 0
    // there then shows a setter that does not notify, not one that skipped an equal value.
    states.SetAccent(1);                  // states' accent: a plain value
    QNSingleColorStateSets single(&owner);
    single.SetAccent(1);
    struct Case {
        const char* What;
        std::function<void()> Change;
        int Notifications;
    };
    // The order of the cases matters: "Enabled changed" turns the flag on, and the next case sets
    // the same value again and expects nothing.
    const Case cases[] = {
        {"colour changed", [&] { complete.SetDarkForeGround(0x123456); }, 1},
        {"colour unchanged", [&] { complete.SetAccent(complete.Accent()); }, 1},
        {"interior colour", [&] { complete.SetLightBackGroundInterior(0xFBFBFB); }, 1},
        {"index out of range", [&] { complete.SetColor(7, 0x111111); }, 1},
        {"state colour unchanged", [&] { states.SetDarkForeGroundPress(states.DarkForeGroundPress()); }, 1},
        {"single state colour", [&] { single.SetLightHover(0x010101); }, 1},
        {"state accent is plain", [&] { states.SetAccent(2); }, 0},
        {"single accent is plain", [&] { single.SetAccent(2); }, 0},
        {"Enabled changed", [&] { complete.SetEnabled(true); }, 1},
        {"Enabled unchanged", [&] { complete.SetEnabled(true); }, 0},
        {"states Enabled unchanged", [&] { states.SetEnabled(false); }, 0},
        {"single Enabled changed", [&] { single.SetEnabled(true); }, 1},
    };
    for (const Case& c : cases) {
        // Both records are reset for each case, so a count cannot include notifications from the
        // case before it.
        owner.Updates = 0;
        owner.LastUpdateChildren = false;
        c.Change();
        EXPECT_EQ(owner.Updates, c.Notifications) << c.What;
        if (c.Notifications) {
            EXPECT_TRUE(owner.LastUpdateChildren) << c.What;
        }
    }
    EXPECT_EQ(complete.DarkForeGround(), 0x123456);
    // Index 7 is past the end of this table. Setting it notified the owner but stored nothing, and
    // reading it gives 0.
    EXPECT_EQ(complete.GetColor(7), 0);
}

TEST(ColorSets, NoNotificationWhileTheOwnerIsReadOrIsNoKitObject)
{
    TCountingComponent owner;
    QNColorSets sets(&owner, false);
    // While the owner is in its reading state the setters still store but stay silent, even for
    // Enabled, which really changes here.
    owner.SetReadingState(true);
    sets.SetAccent(0x010203);
    sets.SetEnabled(true);
    EXPECT_EQ(owner.Updates, 0);
    EXPECT_EQ(sets.Accent(), 0x010203);   // still stored
    owner.SetReadingState(false);
    // The same colour as before is enough for one notification, since the silence ended with the
    // reading state.
    sets.SetAccent(0x010203);
    EXPECT_EQ(owner.Updates, 1);

    // An owner that does not take theme updates, or none at all: values are just stored.
    Platform::TComponent plain(nullptr);
    // A plain component is a valid owner, but it has no theme update to receive. The setter has to
    // cope with that and with no owner at all.
    QNColorSets plainOwned(&plain, false);
    plainOwned.SetAccent(5);
    QNColorSets unowned;
    unowned.SetAccent(6);
    EXPECT_EQ(plainOwned.Accent(), 5);
    EXPECT_EQ(unowned.Accent(), 6);
}

TEST(ColorSets, ADescriptionSetsATableWithoutNotifyingAndCodeAfterwardsDoes)
{
    Platform::TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    // Cleared so that the count covers the reading of the description alone.
    form->Updates = 0;
    // The description may write a colour in decimal or in hexadecimal: 13924352 is 0xD47800, and
    // 0x00101010 reads as 0x101010. The dotted names reach through the form's CustomColors
    // property to the table.
    form->ReadDescription(LR"(object ColorForm: TCountingForm
  CustomColors.Enabled = True
  CustomColors.Accent = 13924352
  CustomColors.DarkBackGround = 0x00101010
end
)");
    EXPECT_EQ(form->Updates, 0);
    EXPECT_TRUE(form->CustomColors()->Enabled());
    EXPECT_EQ(form->CustomColors()->Accent(), 13924352);
    EXPECT_EQ(form->CustomColors()->DarkBackGround(), 0x101010);
    form->CustomColors()->SetLightForeGround(0x222222);
    EXPECT_EQ(form->Updates, 1);
}

// Each colour in the table has its own value, so a resolved set that took a colour from the wrong
// theme or layer would show it. The accent is shared by both themes.
TEST(ColorSets, ResolvedSetsLoadTheThemeOfATable)
{
    QNCompleteColorSets table;
    table.SetAccent(0x0000AA);
    table.SetLightBackGround(0x111111);
    table.SetLightForeGround(0x222222);
    table.SetDarkBackGround(0x333333);
    table.SetDarkForeGround(0x444444);
    table.SetLightBackGroundInterior(0x555555);
    table.SetDarkBackGroundInterior(0x666666);
    struct Case { bool Dark; TColor Back, Fore, Interior; };
    for (const Case& c : {Case{false, 0x111111, 0x222222, 0x555555}, Case{true, 0x333333, 0x444444, 0x666666}}) {
        QNCompleteColorSet set(table, c.Dark);
        EXPECT_EQ(set.Accent(), 0x0000AA);
        EXPECT_EQ(set.BackGround(), c.Back);
        EXPECT_EQ(set.ForeGround(), c.Fore);
        EXPECT_EQ(set.BackGroundInterior(), c.Interior);
        // The plain set can be loaded from the complete table too. It takes the background and
        // foreground of the chosen theme and has no interior colour.
        QNColorSet plain(table, c.Dark);
        EXPECT_EQ(plain.BackGround(), c.Back);
        EXPECT_EQ(plain.ForeGround(), c.Fore);
    }
    // Before a theme is loaded, the accent has its default and the background is 0.
    QNColorSet unloaded;
    EXPECT_EQ(unloaded.Accent(), 0xD47800);
    EXPECT_EQ(unloaded.BackGround(), 0);
}

// Filling the table with 0x100 plus the index makes each expected value show which slot was read.
// The slot is 6 for dark, plus 3 for foreground, plus the state (None 0, Hover 1, Press 2). Dark,
// foreground, Press is 6 + 3 + 2 = 11, so 0x10B.
TEST(ColorSets, StateLookupsByThemeLayerAndState)
{
    QNColorStateSets table;
    for (int i = 0; i < QNColorStateSets::ColorCount; ++i) table.SetColor(i, 0x100 + i);
    table.SetAccent(0xABCDEF);
    using S = QNControlState;
    struct Case { bool Dark, Fore; S State; TColor Expected; };
    const Case cases[] = {
        {false, false, S::None, 0x100}, {false, false, S::Press, 0x102}, {false, true, S::None, 0x103},
        {false, true, S::Hover, 0x104}, {true, false, S::None, 0x106}, {true, false, S::Hover, 0x107},
        {true, true, S::None, 0x109}, {true, true, S::Press, 0x10B},
        {true, true, S(3), 0},          // past the end of the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.GetColor(c.Dark, c.Fore, c.State), c.Expected) << c.Dark << c.Fore << int(c.State);
    // ColorAt accepts an index on either side of the valid range 0 to 11 and answers 0.
    EXPECT_EQ(table.ColorAt(-1), 0);
    EXPECT_EQ(table.ColorAt(12), 0);

    for (bool dark : {false, true}) {
        // A resolved set has one theme's six colours, so its lookup takes no theme. Each of them
        // must equal the table's answer for the theme it was loaded with.
        QNColorStateSet resolved(table, dark);
        EXPECT_EQ(resolved.Accent(), 0xABCDEF);
        for (bool fore : {false, true})
            for (S s : {S::None, S::Hover, S::Press})
                EXPECT_EQ(resolved.GetColor(fore, s), table.GetColor(dark, fore, s));
        // Foreground with state 3 gives 3 + 3 = 6, one past the last of the six colours.
        EXPECT_EQ(resolved.GetColor(true, S(3)), 0);
    }

    QNSingleColorStateSets single;
    // With a single layer the slot is 3 for dark plus the state. Dark with Press is 3 + 2 = 5, so
    // 0x205, and dark with state 3 is 6, past the end.
    for (int i = 0; i < QNSingleColorStateSets::ColorCount; ++i) single.SetColor(i, 0x200 + i);
    EXPECT_EQ(single.GetColor(false, S::Hover), 0x201);
    EXPECT_EQ(single.GetColor(true, S::None), 0x203);
    EXPECT_EQ(single.GetColor(true, S::Press), 0x205);
    EXPECT_EQ(single.GetColor(true, S(3)), 0);

    // The set starts with non-zero colours, so the checks after loading show that all three were
    // replaced.
    QNSingleColorStateSet set(1, 2, 3);
    set.SetAccent(9);
    set.LoadColors(single, true);
    EXPECT_EQ(set.Accent(), 9);                       // loading leaves the accent alone
    EXPECT_EQ(set.GetColor(S::None), 0x203);
    EXPECT_EQ(set.GetColor(S::Hover), 0x204);
    EXPECT_EQ(set.GetColor(S::Press), 0x205);
    EXPECT_EQ(set.GetColor(S(7)), 0);
    QNSingleColorStateSet copy;
    // CopyFrom takes the accent along, which LoadColors does not.
    copy.CopyFrom(set);
    EXPECT_EQ(copy.Accent(), 9);
    EXPECT_EQ(copy.Hover(), 0x204);
}

// Assign matches properties by name, not by class or position. A property without a namesake on
// the other side is left as it was, which the cases check in both directions and between tables
// and resolved sets.
TEST(ColorSets, AssignCopiesSameNamedStoredPropertiesThroughTheSetters)
{
    // Complete resolved set to a plain one: Accent, BackGround and ForeGround.
    QNCompleteColorSet source;
    source.SetAccent(0x0A0B0C);
    source.SetBackGround(0x111111);
    source.SetForeGround(0x222222);
    source.SetBackGroundInterior(0x333333);
    QNColorSet plain;
    plain.Assign(source);
    EXPECT_EQ(plain.Accent(), 0x0A0B0C);
    EXPECT_EQ(plain.BackGround(), 0x111111);
    EXPECT_EQ(plain.ForeGround(), 0x222222);
    // And back: the interior colour has no counterpart and stays.
    QNCompleteColorSet back;
    // Set beforehand so that an interior colour overwritten or reset by Assign would be noticed.
    back.SetBackGroundInterior(0x777777);
    back.Assign(plain);
    EXPECT_EQ(back.BackGround(), 0x111111);
    EXPECT_EQ(back.BackGroundInterior(), 0x777777);

    // Table to table of the same class: Enabled too, each value through its notifying setter.
    TCountingComponent owner;
    QNCompleteColorSets from;
    from.SetEnabled(true);
    from.SetDarkBackGroundInterior(0x010101);
    QNCompleteColorSets to(&owner);
    // The colour setters notify even for equal values, so colours that are the same in both tables
    // count as well. Enabled adds to the count because it goes from false to true; had both been
    // equal, the total would be 7.
    to.Assign(from);
    EXPECT_TRUE(to.Enabled());
    EXPECT_EQ(to.DarkBackGroundInterior(), 0x010101);
    EXPECT_EQ(owner.Updates, 8);   // Enabled changed, then five colours and two interiors

    // A table into a resolved set: only the accent shares a name.
    QNColorSet accentOnly;
    accentOnly.SetBackGround(0x444444);
    // The table's names carry the theme, as in LightBackGround, so nothing in it matches
    // BackGround and 0x444444 stays.
    accentOnly.Assign(from);
    EXPECT_EQ(accentOnly.Accent(), 0xD47800);
    EXPECT_EQ(accentOnly.BackGround(), 0x444444);

    // State sets: the resolved state set has Enabled and Accent in common with its table.
    QNColorStateSets states;
    states.SetEnabled(true);
    states.SetAccent(0x0F0F0F);
    QNColorStateSet resolved;
    resolved.Assign(states);
    EXPECT_TRUE(resolved.Enabled());
    EXPECT_EQ(resolved.Accent(), 0x0F0F0F);
    // LightBackgroundNone and DarkBackGroundNone are not BackgroundNone, so assigning does not
    // pick a theme. Loading the colours of a theme takes the constructor or LoadColors.
    EXPECT_EQ(resolved.BackgroundNone(), 0);
}

// Sharing the persistent base class is not enough: an object of an unrelated class is refused with
// an exception instead of being passed over silently.
TEST(ColorSets, AssignFromAnotherKindOfObjectRaisesCannotAssign)
{
    QNColorSet set;
    Platform::TSizeConstraints other;
    EXPECT_THROW(set.Assign(other), Platform::Exception);
}
