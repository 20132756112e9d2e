/*
 * Runs the kit's registry class and its static shortcuts against the live Windows registry. Each
 * test gets its own key below HKEY_CURRENT_USER and mostly builds and inspects it with the
 * platform's TRegistry, so the kit's answers are checked by a second route. Failures are followed
 * through return values, the last error and the messages, which a replaced handler collects.
 * Refusals that are hard to provoke come from swapping the create call in the global registry
 * table; TearDown restores table and handler and then deletes the key.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Errors.h"
#include "Quen.Registry.h"

using namespace Quen::Registry;
using Platform::TRegistry;

namespace {

const std::wstring Hkcu = L"HKEY_CURRENT_USER\\";

// Works only while a test is running, as GoogleTest has no current test otherwise. The fixture's
// members may use it because a fixture is constructed for one test at a time.
std::wstring TestName()
{
    return Platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Each test works below its own key (ctest runs the cases side by side) and records every message
// a failure would show instead of opening a modal box.
class KitRegistry : public ::testing::Test {
protected:
    const std::wstring Key = L"Software\\VarnTests\\Kit\\" + TestName();  // below HKEY_CURRENT_USER
    // Has to stay below Key: members are initialised in the order of declaration and this one is
    // built from it.
    const std::wstring Loc = Hkcu + Key;                                   // the same as a kit location
    std::vector<std::wstring> Messages;

    void SetUp() override
    {
        // A run that was stopped may have left its key behind; the test must start with an empty
        // one.
        Clean();
        TRegistry r;
        ASSERT_TRUE(r.CreateKey(L"\\" + Key));
        // The handler captures the fixture, so TearDown has to remove it before the fixture goes
        // away.
        RegistryMessageBox() = [this](const std::wstring& m) { Messages.push_back(m); };
    }
    void TearDown() override
    {
        // Comes first because a test may leave a refusing or redirected call installed, and the
        // cleanup should run with the real ones.
        Platform::Registry() = Platform::RegistryApi{};
        RegistryMessageBox() = nullptr;
        Clean();
    }
    // The result is ignored, since on a first run there is nothing to delete. Only
    // HKEY_CURRENT_USER is covered; tests that write elsewhere bring their own cleanup.
    virtual void Clean() { TRegistry r; r.DeleteKey(L"\\" + Key); }

    // A registry object opened on Key (or a path below it) with full access.
    std::unique_ptr<TRegistry> Open(const std::wstring& sub = {}, HKEY root = HKEY_CURRENT_USER)
    {
        auto r = std::make_unique<TRegistry>();
        r->SetRootKey(root);
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function with a result. The object is returned even when the open failed.
        EXPECT_TRUE(r->OpenKey(sub.empty() ? Key : Key + L"\\" + sub, false)) << Platform::ToUtf8(sub);
        return r;
    }
    // An empty sub asks for the test's own key, with a trailing backslash on the path.
    bool Exists(const std::wstring& sub, HKEY root = HKEY_CURRENT_USER)
    {
        TRegistry r;
        r.SetRootKey(root);
        return r.KeyExists(L"\\" + Key + L"\\" + sub);
    }
    // Builds  <sub>  with the values s (string) and n (DWORD) and a child "c" with the value v.
    void MakeTree(const std::wstring& sub, const std::wstring& text, int32_t number)
    {
        TRegistry r;
        // Opening the child with creation on also makes the levels above it, so the parent can
        // then be opened without creating.
        ASSERT_TRUE(r.OpenKey(L"\\" + Key + L"\\" + sub + L"\\c", true));
        r.WriteString(L"v", text + L" child");
        ASSERT_TRUE(r.OpenKey(L"\\" + Key + L"\\" + sub, false));
        r.WriteString(L"s", text);
        r.WriteInteger(L"n", number);
    }
};

const std::wstring ReadErrorText = L"Windows Registry Error: Cannot read from the Windows Registry";
const std::wstring AccessDeniedText = L"Windows Registry Error: Access Denied";

// Has the signature of RegCreateKeyExW so that it fits the call table. It fails for every key and
// leaves the output parameters unwritten.
LSTATUS WINAPI RefuseCreate(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD)
{
    return ERROR_ACCESS_DENIED;
}

// Refuses only subkeys named "deny", so a tree copy fails half-way.
LSTATUS WINAPI RefuseDenyKeys(HKEY key, LPCWSTR name, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                              LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition)
{
    // The whole name is compared, exactly. The refusal therefore takes effect when a copy creates
    // the subkey by its bare name, and a path such as a\deny would pass.
    if (name && std::wcscmp(name, L"deny") == 0) return ERROR_ACCESS_DENIED;
    return RegCreateKeyExW(key, name, reserved, cls, options, sam, sa, result, disposition);
}

} // namespace

// Text without a recognised hive name is taken as a path below the default hive.
// "HKCU\Software\..." therefore looks for a key literally called HKCU inside HKEY_CURRENT_USER and
// finds none.
TEST_F(KitRegistry, LocationFormsNameTheSameKeyAndOnlyExactHiveNamesCount)
{
    QNRegistry reg;
    ASSERT_TRUE(reg.CreateKey(Loc + L"\\k"));
    EXPECT_TRUE(Exists(L"k"));
    struct Case { std::wstring location; bool exists; };
    const Case cases[] = {
        {Loc + L"\\k", true},
        {Loc + L"\\k\\", true},
        {L"Computer\\" + Loc + L"\\k", true},
        {Key + L"\\k", true},                               // no hive name: below the default hive
        {L"hkey_current_user\\" + Key + L"\\k", false},     // lower case is a plain key name
        {L"HKCU\\" + Key + L"\\k", false},                  // no short forms
        {L"computer\\" + Loc + L"\\k", false},              // the prefix is matched exactly too
        {L"HKEY_LOCAL_MACHINE\\" + Key + L"\\k", false},    // another hive
    };
    for (const auto& c : cases) {
        // The object and the static shortcut must agree on each form.
        EXPECT_EQ(reg.KeyExists(c.location), c.exists) << Platform::ToUtf8(c.location);
        EXPECT_EQ(QNQuickReg::KeyExists(c.location), c.exists) << Platform::ToUtf8(c.location);
    }
    // A negative answer is a result and not a failure, so no message appears.
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, HiveNamesSelectTheHive)
{
    // The fixture cleans only the user hive. This guard removes the machine key on every way out,
    // including the early return of a failed ASSERT.
    struct Cleanup {
        std::wstring key;
        ~Cleanup() { TRegistry r; r.SetRootKey(HKEY_LOCAL_MACHINE); r.DeleteKey(L"\\" + key); }
    } cleanup{Key};
    QNRegistry reg;
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    // Needs the right to write below HKEY_LOCAL_MACHINE; without it the test ends here.
    ASSERT_TRUE(machine.CreateKey(L"\\" + Key));
    // Key path and value name are the same in both hives, so only the choice of hive can tell the
    // two texts apart.
    reg.WriteStringValue(L"HKEY_LOCAL_MACHINE\\" + Key, L"where", L"machine");
    // The hive named in a location can still be read from the object after the call.
    EXPECT_EQ(reg.Hive(), HKEY_LOCAL_MACHINE);
    reg.WriteStringValue(Loc, L"where", L"user");
    // One object switches between hives from call to call, so a hive left over from the previous
    // call would return the wrong text.
    EXPECT_EQ(reg.GetStringValue(L"Computer\\HKEY_LOCAL_MACHINE\\" + Key, L"where"), L"machine");
    EXPECT_EQ(reg.GetStringValue(Loc, L"where"), L"user");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, ManualHiveTakesHiveNamesAsPlainKeys)
{
    // Declared before reg and so destroyed after it: the handle used as the manual hive stays open
    // as long as reg exists.
    Platform::RegKey base;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_ALL_ACCESS, base.Put()), ERROR_SUCCESS);
    QNRegistry reg;
    EXPECT_TRUE(reg.AutomaticHive());
    reg.SetManualHive(base.Get());
    EXPECT_FALSE(reg.AutomaticHive());
    EXPECT_EQ(reg.ManualHive(), base.Get());
    // The hive name is now an ordinary key below base. CreateKey makes one level at a time, so the
    // outer key has to come before the inner one.
    EXPECT_TRUE(reg.CreateKey(L"HKEY_CURRENT_USER"));
    EXPECT_TRUE(reg.CreateKey(L"HKEY_CURRENT_USER\\inner"));
    EXPECT_TRUE(Exists(L"HKEY_CURRENT_USER\\inner"));
    EXPECT_TRUE(reg.KeyExists(L"HKEY_CURRENT_USER\\inner"));
    EXPECT_FALSE(reg.KeyExists(Loc));  // would be <base>\HKEY_CURRENT_USER\Software\...
}

TEST_F(KitRegistry, KeyOperationsWithAMissingParentChangeNothing)
{
    // A key of the same last name directly below the hive must not be found or deleted instead.
    const std::wstring top = L"VarnKitTop_" + TestName();
    // The key sits directly below the hive, outside the fixture's own key, and needs a guard of
    // its own.
    struct Cleanup {
        std::wstring key;
        ~Cleanup() { TRegistry r; r.DeleteKey(L"\\" + key); }
    } cleanup{top};
    TRegistry r;
    ASSERT_TRUE(r.CreateKey(L"\\" + top));
    QNRegistry reg;
    const std::wstring missing = Loc + L"\\missing\\" + top;
    EXPECT_FALSE(reg.KeyExists(missing));
    EXPECT_FALSE(reg.DeleteKey(missing));
    EXPECT_FALSE(reg.CreateKey(missing));  // creates one level only, inside an existing parent
    EXPECT_FALSE(Exists(L"missing"));
    // CloneKey returns the name of the new key, so an empty string is its sign of failure.
    EXPECT_EQ(reg.CloneKey(missing), L"");
    EXPECT_FALSE(reg.RenameKey(missing, L"x"));
    // Neither the delete nor the rename fell through to the key of the same name at the top.
    EXPECT_TRUE(r.KeyExists(L"\\" + top));
    EXPECT_TRUE(Messages.empty());
    // With the parent present they act on the key inside it.
    EXPECT_TRUE(reg.CreateKey(Loc + L"\\k"));
    EXPECT_TRUE(reg.DeleteKey(Loc + L"\\k"));
    // The key is already gone: the answer is false, but as the check below shows, without a
    // message.
    EXPECT_FALSE(reg.DeleteKey(Loc + L"\\k"));
    EXPECT_FALSE(Exists(L"k"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, DeleteKeyRemovesTheTree)
{
    // The tree has a child because the plain Windows delete call refuses a key with subkeys;
    // success here shows that the whole tree is removed.
    MakeTree(L"t", L"x", 1);
    EXPECT_TRUE(QNQuickReg::DeleteKey(Loc + L"\\t"));
    EXPECT_FALSE(Exists(L"t"));
}

TEST_F(KitRegistry, MissingValuesAndWrongKinds)
{
    {
        auto r = Open();
        r->WriteInteger(L"dword", 7);
        r->WriteString(L"text", L"abc");
    }
    QNRegistry reg;
    EXPECT_EQ(reg.GetStringValue(Loc, L"missing"), L"");  // no failure for a missing string
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(reg.LastError(), TRegistryError::reNone);

    // Each entry does one typed read and tells whether the neutral value of that type came back.
    // The loop then checks the message and the recorded error, which are the same for all of them.
    struct Case { const char* what; std::function<bool(QNRegistry&)> readsNeutral; };
    const Case cases[] = {
        {"int of missing", [&](QNRegistry& q) { return q.GetIntValue(Loc, L"missing") == 0; }},
        {"bool of missing", [&](QNRegistry& q) { return q.GetBooleanValue(Loc, L"missing") == false; }},
        {"float of missing", [&](QNRegistry& q) { return q.GetFloatValue(Loc, L"missing") == 0.0; }},
        {"currency of missing", [&](QNRegistry& q) { return q.GetCurrencyValue(Loc, L"missing") == 0; }},
        {"date-time of missing", [&](QNRegistry& q) { return q.GetDateTimeValue(Loc, L"missing") == 0.0; }},
        {"date of missing", [&](QNRegistry& q) { return q.GetDateValue(Loc, L"missing") == 0.0; }},
        {"time of missing", [&](QNRegistry& q) { return q.GetTimeValue(Loc, L"missing") == 0.0; }},
        {"int of a string", [&](QNRegistry& q) { return q.GetIntValue(Loc, L"text") == 0; }},
        {"string of a dword", [&](QNRegistry& q) { return q.GetStringValue(Loc, L"dword").empty(); }},
        {"float of a dword", [&](QNRegistry& q) { return q.GetFloatValue(Loc, L"dword") == 0.0; }},
        {"int in a missing key", [&](QNRegistry& q) { return q.GetIntValue(Loc + L"\\nokey", L"dword") == 0; }},
    };
    for (const auto& c : cases) {
        // Emptied for every case, so that each read has to produce exactly one message of its own.
        Messages.clear();
        EXPECT_TRUE(c.readsNeutral(reg)) << c.what;
        EXPECT_EQ(Messages, std::vector<std::wstring>{ReadErrorText}) << c.what;
        EXPECT_EQ(reg.LastError(), TRegistryError::reReadError) << c.what;
    }
    // A successful operation clears the recorded failure; with ErrorMessage off nothing is shown.
    EXPECT_EQ(reg.GetIntValue(Loc, L"dword"), 7);
    EXPECT_EQ(reg.LastError(), TRegistryError::reNone);
    Messages.clear();
    // Only the message is suppressed. The neutral value and the recorded error stay, so a caller
    // working silently can still find out that the read failed.
    reg.SetErrorMessage(false);
    EXPECT_EQ(reg.GetIntValue(Loc, L"missing"), 0);
    EXPECT_EQ(reg.LastError(), TRegistryError::reReadError);
    EXPECT_TRUE(Messages.empty());
    // Reads in a key that cannot be opened find nothing, and do not fall back to the hive's root.
    EXPECT_EQ(reg.GetStringValue(Loc + L"\\nokey", L"text"), L"");
    EXPECT_FALSE(reg.GetValueExists(Loc + L"\\nokey", L"text"));
    EXPECT_TRUE(reg.GetValueNames(Loc + L"\\nokey").Empty());
    EXPECT_TRUE(reg.GetKeyNames(Loc + L"\\nokey").Empty());
    EXPECT_EQ(reg.GetValueType(Loc + L"\\nokey", L"dword"), TRegDataType::rdUnknown);
}

TEST_F(KitRegistry, TypedValuesRoundTripInThePlatformStorage)
{
    QNRegistry reg;
    // The type of the argument picks the overload and with it the storage format, which is why the
    // integer is cast and the times and dates are wrapped. A bare 0.75 would go through the
    // floating-point form.
    reg.WriteValue(Loc, L"b", true);
    reg.WriteValue(Loc, L"i", int32_t(-42));
    // A literal needs an overload of its own: a pointer converts to bool more readily than to
    // std::wstring and would be stored as a DWORD. The REG_SZ entry in the table below guards
    // this.
    reg.WriteValue(Loc, L"s", L"text");
    reg.WriteValue(Loc, L"ws", std::wstring(L"wide"));
    reg.WriteValue(Loc, L"f", 2.5);
    reg.WriteValue(Loc, L"t", TTime{0.75});
    reg.WriteValue(Loc, L"d", TDate{45000.0});
    reg.WriteValue(Loc, L"dt", TDateTime{45000.25});
    // Has a method of its own, since a plain integer passed to WriteValue would select the 32-bit
    // form and be stored as a DWORD.
    reg.WriteCurrency(Loc, L"c", 123456789);
    reg.WriteIntValue(Loc, L"five", 5);
    EXPECT_TRUE(Messages.empty());

    EXPECT_TRUE(reg.GetBooleanValue(Loc, L"b"));
    EXPECT_TRUE(reg.GetBooleanValue(Loc, L"five"));  // any non-zero integer reads as true
    EXPECT_EQ(reg.GetIntValue(Loc, L"i"), -42);
    EXPECT_EQ(reg.GetStringValue(Loc, L"s"), L"text");
    EXPECT_EQ(reg.GetStringValue(Loc, L"ws"), L"wide");
    EXPECT_DOUBLE_EQ(reg.GetFloatValue(Loc, L"f"), 2.5);
    EXPECT_DOUBLE_EQ(reg.GetTimeValue(Loc, L"t"), 0.75);
    EXPECT_DOUBLE_EQ(reg.GetDateValue(Loc, L"d"), 45000.0);
    EXPECT_DOUBLE_EQ(reg.GetDateTimeValue(Loc, L"dt"), 45000.25);
    EXPECT_EQ(reg.GetCurrencyValue(Loc, L"c"), 123456789);
    EXPECT_TRUE(Messages.empty());

    struct Kind { const wchar_t* name; DWORD type; DWORD size; };
    // Sizes are in bytes and a string counts its terminator: "text" is 5 characters of 2 bytes, 10
    // in all. Floating-point, time and currency values are stored as 8 raw bytes.
    const Kind kinds[] = {{L"b", REG_DWORD, 4}, {L"i", REG_DWORD, 4}, {L"s", REG_SZ, 10}, {L"f", REG_BINARY, 8},
                          {L"t", REG_BINARY, 8}, {L"dt", REG_BINARY, 8}, {L"c", REG_BINARY, 8}};
    auto r = Open();
    for (const auto& k : kinds) {
        DWORD type = 0;
        EXPECT_EQ(r->ReadRaw(k.name, type).size(), k.size) << Platform::ToUtf8(k.name);
        EXPECT_EQ(type, k.type) << Platform::ToUtf8(k.name);
    }
    EXPECT_EQ(reg.GetValueType(Loc, L"s"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetValueType(Loc, L"i"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetValueType(Loc, L"f"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetValueType(Loc, L"missing"), TRegDataType::rdUnknown);

    EXPECT_TRUE(reg.GetValueExists(Loc, L"s"));
    EXPECT_TRUE(QNQuickReg::DeleteValue(Loc, L"s"));
    EXPECT_FALSE(QNQuickReg::GetValueExists(Loc, L"s"));
    // The value was deleted two lines above; a second delete answers false and reports nothing.
    EXPECT_FALSE(reg.DeleteValue(Loc, L"s"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, WritingIntoAMissingKeyFailsAndNeverLandsInTheHiveRoot)
{
    QNRegistry reg;
    // The test's name makes a stray value in the shared hive root recognisable as this test's own.
    const std::wstring name = L"VarnKitStray_" + TestName();
    reg.WriteStringValue(Loc + L"\\nokey", name, L"x");
    reg.WriteIntValue(Loc + L"\\nokey", name, 1);
    // One message for each write: a missing key is reported as a refused access, unlike the reads,
    // which report a read error.
    EXPECT_EQ(Messages, (std::vector<std::wstring>{AccessDeniedText, AccessDeniedText}));
    EXPECT_EQ(reg.LastError(), TRegistryError::reAccessDenied);
    TRegistry root;
    // root never opens a key, so it looks in the top of HKEY_CURRENT_USER, where a write with a
    // failed open could end up.
    EXPECT_FALSE(root.ValueExists(name));
    EXPECT_FALSE(Exists(L"nokey"));
}

TEST_F(KitRegistry, RefusedCreateShowsAccessDenied)
{
    // From here every creation through the table fails. The fixture's key already exists, as SetUp
    // made it with the real call.
    Platform::Registry().CreateKeyEx = RefuseCreate;
    QNRegistry reg;
    EXPECT_FALSE(reg.CreateKey(Loc + L"\\k"));
    EXPECT_EQ(Messages, std::vector<std::wstring>{AccessDeniedText});
    EXPECT_EQ(reg.LastError(), TRegistryError::reAccessDenied);
    Messages.clear();
    // The rename reports its failure as a missing key, although the cause is the same refusal that
    // CreateKey above reports as denied access.
    EXPECT_FALSE(QNQuickReg::RenameKey(Loc, L"renamed"));  // the rename cannot create its new key
    EXPECT_EQ(Messages, std::vector<std::wstring>{L"Windows Registry Error: The specified key does not exist"});
    // The source is still there: a rename that cannot make its new key must not delete the old
    // one.
    EXPECT_TRUE(Exists(L""));
}

TEST_F(KitRegistry, CloneKeyPicksTheFirstFreeNumberedSibling)
{
    MakeTree(L"Settings", L"orig", 3);
    QNRegistry reg;
    // Numbering starts at 2, as the source itself counts as the first.
    EXPECT_EQ(reg.CloneKey(Loc + L"\\Settings"), L"Settings(2)");
    // The trailing backslash is dropped before the number is added, and since (2) is taken the
    // search goes on to (3).
    EXPECT_EQ(reg.CloneKey(Loc + L"\\Settings\\"), L"Settings(3)");
    auto r = Open(L"Settings(3)");
    EXPECT_EQ(r->ReadString(L"s"), L"orig");
    EXPECT_EQ(r->ReadInteger(L"n"), 3);
    auto c = Open(L"Settings(2)\\c");
    EXPECT_EQ(c->ReadString(L"v"), L"orig child");
    EXPECT_TRUE(Exists(L"Settings"));
    // Gaps are filled first; a missing source still gives (and makes) the first free name.
    ASSERT_TRUE(reg.DeleteKey(Loc + L"\\Settings(2)"));
    EXPECT_EQ(reg.CloneKey(Loc + L"\\Settings"), L"Settings(2)");
    EXPECT_EQ(reg.CloneKey(Loc + L"\\Absent"), L"Absent(2)");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, RenameKeyMovesEverythingAndNeverOverwrites)
{
    MakeTree(L"a", L"A", 1);
    MakeTree(L"b", L"B", 2);
    QNRegistry reg;
    // The new name is a bare key name and not a location; the key stays below the same parent.
    EXPECT_TRUE(reg.RenameKey(Loc + L"\\a", L"n"));
    EXPECT_FALSE(Exists(L"a"));
    EXPECT_EQ(Open(L"n")->ReadString(L"s"), L"A");
    EXPECT_EQ(Open(L"n\\c")->ReadString(L"v"), L"A child");
    // Onto an existing sibling: both stay as they were, and the answer is still true.
    EXPECT_TRUE(reg.RenameKey(Loc + L"\\n", L"b"));
    // A true result is therefore no proof that the key now has the new name. A caller who needs to
    // know has to check.
    EXPECT_EQ(Open(L"n")->ReadString(L"s"), L"A");
    EXPECT_EQ(Open(L"b")->ReadString(L"s"), L"B");
    // A missing source renames nothing.
    EXPECT_FALSE(reg.RenameKey(Loc + L"\\zz", L"yy"));
    EXPECT_FALSE(Exists(L"yy"));
    EXPECT_TRUE(Messages.empty());
    // A new name with a path in it would nest the copy inside its own source.
    EXPECT_FALSE(reg.RenameKey(Loc + L"\\n", L"n\\deeper"));
    // The refusal is recorded as a missing key, the same error a failed copy gives.
    EXPECT_EQ(reg.LastError(), TRegistryError::reKeyNoExist);
    EXPECT_FALSE(Exists(L"n\\deeper"));
}

TEST_F(KitRegistry, RenameThatFailsHalfWayLeavesTheSourceAndNoPartialCopy)
{
    MakeTree(L"a", L"A", 1);
    TRegistry r;
    // Made before the refusing call is installed; afterwards this creation would be the one at
    // risk.
    ASSERT_TRUE(r.CreateKey(L"\\" + Key + L"\\a\\deny"));
    Platform::Registry().CreateKeyEx = RefuseDenyKeys;
    QNRegistry reg;
    // The copy fails when it reaches deny. What was already created below n has to be removed
    // again, and the source must not be touched.
    EXPECT_FALSE(reg.RenameKey(Loc + L"\\a", L"n"));
    EXPECT_EQ(Messages, std::vector<std::wstring>{L"Windows Registry Error: The specified key does not exist"});
    EXPECT_TRUE(Exists(L"a\\deny"));
    EXPECT_FALSE(Exists(L"n"));
}

TEST_F(KitRegistry, MoveKeyCopiesMergesAndDeletesOnlyAfterACompleteCopy)
{
    MakeTree(L"src", L"S", 1);
    {
        auto r = Open(L"src");
        const BYTE raw[] = {1, 2, 3};
        r->WriteRaw(L"odd", REG_RESOURCE_LIST, raw, 3);  // a type the typed reads do not know
    }
    TRegistry r;
    // The destination exists beforehand with one value that collides with the source and one that
    // does not, so the copy has to merge.
    ASSERT_TRUE(r.OpenKey(L"\\" + Key + L"\\dst", true));
    r.WriteString(L"s", L"old");
    r.WriteString(L"keep", L"kept");

    QNRegistry reg;
    // The destination is given without a hive name and so lies below the default hive, while the
    // source spells the hive out.
    EXPECT_TRUE(reg.CopyKey(Loc + L"\\src", Key + L"\\dst"));
    EXPECT_TRUE(Exists(L"src"));
    auto d = Open(L"dst");
    EXPECT_EQ(d->ReadString(L"s"), L"S");       // merged: same name overwritten
    EXPECT_EQ(d->ReadString(L"keep"), L"kept");  // others stay
    EXPECT_EQ(d->ReadInteger(L"n"), 1);
    DWORD type = 0;
    // The value is copied as raw bytes with its type, so even kinds that no typed read handles
    // survive.
    EXPECT_EQ(d->ReadRaw(L"odd", type).size(), 3u);
    EXPECT_EQ(type, DWORD(REG_RESOURCE_LIST));
    EXPECT_EQ(Open(L"dst\\c")->ReadString(L"v"), L"S child");

    // Neither moved nor deep exists yet: unlike CreateKey, a move creates the missing levels of
    // its destination.
    EXPECT_TRUE(reg.MoveKey(Loc + L"\\src", Key + L"\\moved\\deep", true));
    EXPECT_FALSE(Exists(L"src"));
    EXPECT_EQ(Open(L"moved\\deep\\c")->ReadString(L"v"), L"S child");
    // A missing source moves nothing and creates no destination.
    EXPECT_FALSE(reg.MoveKey(Loc + L"\\src", Key + L"\\again", true));
    EXPECT_FALSE(Exists(L"again"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, MoveKeyThatFailsKeepsTheSource)
{
    MakeTree(L"src", L"S", 1);
    TRegistry r;
    ASSERT_TRUE(r.CreateKey(L"\\" + Key + L"\\src\\deny"));
    Platform::Registry().CreateKeyEx = RefuseDenyKeys;
    QNRegistry reg;
    EXPECT_FALSE(reg.MoveKey(Loc + L"\\src", Key + L"\\dst", true));
    // The same refusal reads as denied access here, while RenameKey reports it as a key that does
    // not exist.
    EXPECT_EQ(Messages, std::vector<std::wstring>{AccessDeniedText});
    EXPECT_TRUE(Exists(L"src\\deny"));
    EXPECT_EQ(Open(L"src")->ReadString(L"s"), L"S");
    // With the real calls back, the refusals below can only come from the check of the paths.
    Platform::Registry() = Platform::RegistryApi{};

    // Into itself or below itself: refused before anything is written.
    Messages.clear();
    // Registry names ignore case, so SRC\inner lies inside src. A copy into its own subtree could
    // go on finding the keys it has just made.
    EXPECT_FALSE(reg.MoveKey(Loc + L"\\src", Key + L"\\SRC\\inner", true));
    EXPECT_FALSE(reg.CopyKey(Loc + L"\\src", Key + L"\\src"));
    // One message for each refused call.
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_FALSE(Exists(L"src\\inner"));
    EXPECT_EQ(Open(L"src")->ReadString(L"s"), L"S");
}

TEST_F(KitRegistry, ValuesAsText)
{
    {
        auto r = Open();
        r->WriteInteger(L"dword", 42);
        r->WriteInteger(L"neg", -5);
        r->WriteString(L"sz", L"hello");
        r->WriteExpandString(L"exp", L"%TEMP%\\x");
        const BYTE bin[] = {0x0A, 0xFF, 0x00};
        r->WriteRaw(L"bin", REG_BINARY, bin, 3);
        // No bytes at all: both text forms give an empty string for it.
        r->WriteRaw(L"empty", REG_BINARY, nullptr, 0);
        const int64_t q = -1234567890123LL;
        r->WriteRaw(L"qword", REG_QWORD, &q, 8);
        // The high byte comes first: 1 * 256 + 2 = 258, the number expected from the extended
        // form.
        const BYTE be[] = {0, 0, 1, 2};
        r->WriteRaw(L"be", REG_DWORD_BIG_ENDIAN, be, 4);
        // With the terminator the compiler adds, this is a, 0, b, 0, 0: five characters of 2
        // bytes, which matches the ten hex pairs expected below.
        const wchar_t multi[] = L"a\0b\0";
        r->WriteRaw(L"multi", REG_MULTI_SZ, multi, sizeof(multi));
        // Marked as a DWORD but only 2 bytes long, so no number can be read from it; the extended
        // form falls back to the bytes.
        const BYTE shortDword[] = {1, 2};
        r->WriteRaw(L"short", REG_DWORD, shortDword, 2);
    }
    // plain is the result of GetValueAsString, which gives text for strings and DWORDs only. ex is
    // that of GetValueAsStringEx, which also renders the other integer kinds and writes remaining
    // data as hex pairs separated by commas. Variables in an expandable string are left as they
    // are in both.
    struct Case { const wchar_t* name; std::wstring plain, ex; };
    const Case cases[] = {
        {L"dword", L"42", L"42"},
        {L"neg", L"-5", L"-5"},
        {L"sz", L"hello", L"hello"},
        {L"exp", L"%TEMP%\\x", L"%TEMP%\\x"},
        {L"bin", L"", L"0A,FF,00"},
        {L"empty", L"", L""},
        {L"qword", L"", L"-1234567890123"},
        {L"be", L"", L"258"},
        {L"multi", L"", L"61,00,00,00,62,00,00,00,00,00"},
        {L"short", L"", L"01,02"},
        {L"missing", L"", L""},
    };
    QNRegistry reg;
    for (const auto& c : cases) {
        EXPECT_EQ(reg.GetValueAsString(Loc, c.name), c.plain) << Platform::ToUtf8(c.name);
        EXPECT_EQ(reg.GetValueAsStringEx(Loc, c.name), c.ex) << Platform::ToUtf8(c.name);
    }
    // "short" is a DWORD of two bytes: its plain read is a read failure, every other case reads quietly.
    EXPECT_EQ(Messages, std::vector<std::wstring>{ReadErrorText});
}

TEST_F(KitRegistry, NameListsAndQuickShortcuts)
{
    MakeTree(L"one", L"1", 1);
    MakeTree(L"two", L"2", 2);
    QNRegistry reg;
    auto keys = reg.GetKeyNames(Loc);
    std::vector<std::wstring> k(keys.begin(), keys.end());
    // The order in which the registry lists names is not guaranteed, so they are sorted before the
    // comparison.
    std::sort(k.begin(), k.end());
    EXPECT_EQ(k, (std::vector<std::wstring>{L"one", L"two"}));
    auto values = reg.GetValueNames(Loc + L"\\one");
    std::vector<std::wstring> v(values.begin(), values.end());
    std::sort(v.begin(), v.end());
    // The child key c is not among them: values and keys are listed separately.
    EXPECT_EQ(v, (std::vector<std::wstring>{L"n", L"s"}));

    EXPECT_TRUE(QNQuickReg::CreateKey(Loc + L"\\three"));
    EXPECT_TRUE(QNQuickReg::KeyExists(Loc + L"\\three"));
    EXPECT_TRUE(QNQuickReg::RenameKey(Loc + L"\\three", L"four"));
    EXPECT_FALSE(QNQuickReg::KeyExists(Loc + L"\\three"));
    EXPECT_EQ(QNQuickReg::GetStringValue(Loc + L"\\two", L"s"), L"2");
    EXPECT_TRUE(QNQuickReg::DeleteKey(Loc + L"\\four"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitRegistry, ReadUInt32GivesAllThirtyTwoBitsAndLetsErrorsThrough)
{
    auto r = Open();
    // The number is above the range of int32_t and is written as -2656256, which has the same 32
    // bits. Reading it back unsigned must restore 0xFFD77800.
    r->WriteInteger(L"accent", int32_t(0xFFD77800u));
    r->WriteString(L"text", L"x");
    EXPECT_EQ(ReadUInt32(*r, L"accent"), 0xFFD77800u);
    // This function works on a platform registry object directly and passes its exceptions on,
    // where the kit's class would give 0 and a message.
    EXPECT_THROW(ReadUInt32(*r, L"missing"), Platform::ERegistryException);
    EXPECT_THROW(ReadUInt32(*r, L"text"), Platform::ERegistryException);
}

TEST_F(KitRegistry, RegistryModesPickTheView)
{
    struct Cleanup {
        std::wstring key;
        ~Cleanup()
        {
            // The two views are separate trees in this part of the machine hive, so the key has to
            // be deleted in each.
            for (REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)})
                Platform::DeleteKeyTree(HKEY_LOCAL_MACHINE, key, view);
        }
    } cleanup{Key};
    QNRegistry reg;
    EXPECT_EQ(reg.RegistryMode(), TRegistryMode::rmUnloaded);
    // Asking loads the mode: it is rmUnloaded before this call and rmWindows64 after it on this
    // 64-bit system, so these lines depend on their order.
    EXPECT_TRUE(reg.WinModeLoaded());
    EXPECT_EQ(reg.RegistryMode(), TRegistryMode::rmWindows64);
    reg.SetNewRegistryMode(TRegistryMode::rmAutomatic);
    EXPECT_TRUE(reg.WinModeLoaded());
    // A mode that was set explicitly stays as set and is not replaced by the detected one.
    EXPECT_EQ(reg.RegistryMode(), TRegistryMode::rmAutomatic);

    // Below HKEY_LOCAL_MACHINE\Software the 32-bit view is a separate tree.
    const std::wstring machine = L"HKEY_LOCAL_MACHINE\\" + Key;
    Platform::RegKey k32, k64;
    // Both keys are made beforehand because the kit's writes do not create a missing key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                              k32.Put(), nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                              k64.Put(), nullptr), ERROR_SUCCESS);
    reg.SetNewRegistryMode(TRegistryMode::rmWindows32);
    reg.WriteStringValue(machine, L"view", L"32");
    reg.SetNewRegistryMode(TRegistryMode::rmWindows64);
    // Same location and value name as the write before. If the mode were ignored, this would
    // overwrite the 32 and the read in the 32-bit view below would return 64.
    reg.WriteStringValue(machine, L"view", L"64");
    EXPECT_EQ(reg.GetStringValue(machine, L"view"), L"64");
    reg.SetNewRegistryMode(TRegistryMode::rmWindows32);
    EXPECT_EQ(reg.GetStringValue(machine, L"view"), L"32");
    reg.SetNewRegistryMode(TRegistryMode::rmUnloaded);  // the process's own view: 64-bit here
    EXPECT_EQ(reg.GetStringValue(machine, L"view"), L"64");
    EXPECT_TRUE(Messages.empty());
}
