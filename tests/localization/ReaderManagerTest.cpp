/*
 * Tests the path of a text lookup from the archive up to the global functions. A reader finds a
 * page for a language in a zip, a manager parses and caches that page and answers keys from it,
 * and the fallback manager asks a second language for what the first lacks. Small archives are
 * built in memory, and readers that count their calls show when a page is really fetched. The
 * global manager is shared state, so the tests that use it set it up or free it themselves.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "Errors.h"
#include "TestArchive.h"
#include "Varn.Languages.AppLocalizations.Global.h"

using namespace Varn::Languages;
using namespace Varn::Languages::AppLocalizations;
using namespace TestSupport;
using L = TLanguageISO639;

namespace {

// A marker is an entry without content; its name alone announces the language.
Bytes Marker() { return {}; }

// A small package: English has every key, German lacks "onlyenglish", page "a" holds a key with "@".
Bytes SmallPackage()
{
    // The gaps are what the tests use: French has a table but no marker, "en/empty.locbin" is a
    // page without records, and the English table ends with a record whose key and value are both
    // empty.
    return BuildZip({
        {"de/mainui.locbin", Table({{L"caption", L"Deinstallation von %s"}, {L"btn_next", L"Weiter"}})},
        {"de.locbin", Marker()},
        {"en/mainui.locbin", Table({{L"caption", L"%s Uninstaller"}, {L"btn_next", L"Next"},
                                    {L"onlyenglish", L"English only"}, {L"", L""}})},
        {"en/a.locbin", Table({{L"b@c", L"nested key"}})},
        {"en/empty.locbin", {}},
        {"en.locbin", Marker()},
        {"fr/mainui.locbin", Table({{L"caption", L"Programme de désinstallation de %s"}})},
    });
}

// Gives a manager for English whose reader counts page requests. When the caller passes no
// counter, the counts go to a static variable, which outlives the manager as the pointer requires.
std::unique_ptr<TLanguageManager> EnglishManager(int* calls = nullptr)
{
    auto m = std::make_unique<TLanguageManager>(L::ISO_en);
    static int unused;
    m->SetReader(std::make_unique<TCountingReader>(ZipReader(SmallPackage()), calls ? calls : &unused));
    return m;
}

// Builds entries that have names but no content, which is enough for GetLanguages because it goes
// by the names.
std::vector<ZipEntryDesc> Named(std::initializer_list<const char*> names)
{
    std::vector<ZipEntryDesc> out;
    for (const char* n : names) out.push_back({n, {}, 8});
    return out;
}

} // namespace

TEST(Reader, LanguagesComeFromMarkerEntriesInArchiveOrder)
{
    struct Case { const char* What; std::vector<ZipEntryDesc> Entries; std::vector<L> Expected; };
    // A name with a slash is no marker, and otherwise its first two letters decide. So
    // "english.locbin" already counts as English and "en.locbin" adds nothing, "ja" counts without
    // an extension, and "e.locbin" yields "e.", which is no language.
    const Case cases[] = {
        {"markers and tables", Named({"ro.locbin", "en/mainui.locbin", "en.locbin", "de.locbin"}),
         {L::ISO_ro, L::ISO_en, L::ISO_de}},
        {"tables only", Named({"en/mainui.locbin", "de/DIALOGS.locbin"}), {}},
        {"marker twice", Named({"de.locbin", "fr.locbin", "de.locbin"}), {L::ISO_de, L::ISO_fr}},
        {"upper-case code", Named({"DE.locbin", "fr.locbin"}), {L::ISO_fr}},
        {"longer name counts by two letters", Named({"english.locbin", "en.locbin"}), {L::ISO_en}},
        {"no language", Named({"xx.locbin", "qq.locbin", "e.locbin", ".locbin", "ja"}), {L::ISO_ja}},
        {"marker in a folder", Named({"sub/de.locbin"}), {}},
        {"empty archive", {}, {}},
    };
    for (const auto& c : cases) {
        auto reader = ZipReader(BuildZip(c.Entries));
        EXPECT_EQ(reader->GetLanguages(), c.Expected) << c.What;
    }
}

TEST(Reader, ReadPageFindsEntriesWithoutRegardToCase)
{
    const Bytes table = Table({{L"k", L"v"}});
    auto reader = ZipReader(BuildZip({{"EN/MainUI.locbin", table, 8}, {"ja/stored.locbin", table, 0}, {"en.locbin", {}, 8}}));
    for (const wchar_t* page : {L"mainui", L"MAINUI", L"MainUI"}) {
        auto s = reader->ReadPage(page, L::ISO_en);
        ASSERT_TRUE(s) << Platform::ToUtf8(page);
        // The stream must arrive at its start, or a parser reading on from there would miss the
        // first bytes.
        EXPECT_EQ(s->Position(), 0);
        EXPECT_EQ(s->ReadToEnd(), table);
    }
    // The page name "*" asks for the marker itself. An existing marker gives a stream of size 0, a
    // missing one gives no stream, so callers must test the pointer and not the size.
    auto marker = reader->ReadPage(L"*", L::ISO_en);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->Size(), 0);
    // Marker and tables are independent: Japanese has a table but no marker.
    ASSERT_TRUE(reader->ReadPage(L"stored", L::ISO_ja));
    EXPECT_FALSE(reader->ReadPage(L"*", L::ISO_ja));
    EXPECT_FALSE(reader->ReadPage(L"nosuch", L::ISO_en));
    EXPECT_FALSE(reader->ReadPage(L"mainui", L::ISO_de));
}

TEST(Reader, ResourceReaderErrors)
{
    try {
        TLanguageManagerResourceReader reader(L"nosuchresource");
        FAIL() << "opened a missing resource";
    } catch (const Platform::Exception& e) {
        // The message holds a lone carriage return before the quoted name, so the comparison is
        // exact to the character.
        EXPECT_EQ(e.Message(), L"Language resource could not be opened.\r\"nosuchresource\"");
    }
    // This resource exists but holds no archive, so the error comes from the zip code and not from
    // the resource lookup.
    EXPECT_THROW(TLanguageManagerResourceReader(GetModuleHandleW(nullptr), L"notazip"), Platform::EZipException);
}

TEST(Manager, LooksUpTextsAndGivesTemplatesForMissingOnes)
{
    auto m = EnglishManager();
    EXPECT_EQ(m->GetLanguage(), L::ISO_en);
    EXPECT_EQ(m->Str(L"caption", L"mainui"), L"%s Uninstaller");
    EXPECT_EQ(m->S(L"btn_next", L"mainui"), L"Next");
    // Str answers a missing key with its template, page before key, although the arguments come
    // key first; StringN answers with an empty string.
    EXPECT_EQ(m->Str(L"nokey", L"mainui"), L"[[mainui@nokey]]");
    EXPECT_EQ(m->StringN(L"nokey", L"mainui"), L"");
    EXPECT_EQ(m->SN(L"caption", L"mainui"), L"%s Uninstaller");
    // The old content shows that TryStringN sets the value on both outcomes: to the text when
    // found, to empty when not. Only the return value tells an empty text from a missing key.
    std::wstring value = L"stale";
    EXPECT_TRUE(m->TryStringN(L"", L"mainui", value));     // empty key, empty value: a valid record
    EXPECT_EQ(value, L"");
    value = L"stale";
    EXPECT_FALSE(m->TryStringN(L"Caption", L"mainui", value));   // keys are case-sensitive
    EXPECT_EQ(value, L"");
    // A table of zero bytes is valid and simply has no keys.
    EXPECT_EQ(m->Str(L"anything", L"empty"), L"[[empty@anything]]");
}

TEST(Manager, PagesLoadOnceAndMissingPagesAreCachedEmpty)
{
    int calls = 0;
    auto m = EnglishManager(&calls);
    // Two lookups on one page cost one request. The missing page below adds one for its first
    // lookup and none for its second, because its absence is remembered too.
    m->Str(L"caption", L"mainui");
    m->Str(L"btn_next", L"mainui");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m->Str(L"x", L"nopage"), L"[[nopage@x]]");
    EXPECT_EQ(m->Str(L"y", L"nopage"), L"[[nopage@y]]");
    EXPECT_EQ(calls, 2);
    // The cache keeps the name as asked: another spelling is another page, found by the reader.
    EXPECT_EQ(m->Str(L"caption", L"MAINUI"), L"%s Uninstaller");
    // The third request is for "MAINUI", which the cache holds apart from "mainui" even though the
    // reader finds the same entry for both.
    EXPECT_EQ(calls, 3);
}

TEST(Manager, WithoutReaderRaisesButCachedPagesKeepAnswering)
{
    TLanguageManager bare(L::ISO_en);
    try {
        bare.Str(L"caption", L"mainui");
        FAIL() << "looked up without a reader";
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.Message(), L"There is no language reader assigned.");
    }
    auto m = EnglishManager();
    // Loads the page before the reader is taken away. SetReader keeps the cache, so any key of
    // this page can still be answered, while a page not yet loaded raises.
    m->Str(L"caption", L"mainui");
    m->SetReader(nullptr);
    EXPECT_EQ(m->Str(L"btn_next", L"mainui"), L"Next");
    EXPECT_THROW(m->Str(L"k", L"DIALOGS"), Platform::Exception);
}

TEST(Manager, RecordsCutShortRaiseAndAreRetried)
{
    // A record is a 4-byte key length, the key, a 4-byte value length and the value, with lengths
    // in 2-byte characters. "k" and "value" take 4 + 2 + 4 + 10 = 20 bytes, so the first value
    // length sits at offset 6 and the second record starts at 20: cutting at 22 splits its key
    // length, cutting at 24 leaves the length without a key.
    const Bytes good = Table({{L"k", L"value"}, {L"k2", L"v2"}});
    const std::vector<Bytes> damaged = {
        Bytes(good.begin(), good.end() - 1),           // value cut short
        Bytes(good.begin(), good.begin() + 22),         // second record: key length cut short
        Bytes(good.begin(), good.begin() + 24),         // second record: key missing
        [&] { Bytes b = good; Put32(b, 0, 0x7FFFFFFF); return b; }(),   // huge key length
        [&] { Bytes b = good; Put32(b, 6, 0xFFFFFFFF); return b; }(),   // huge value length
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        int calls = 0;
        TLanguageManager m(L::ISO_en);
        m.SetReader(std::make_unique<TFixedReader>(damaged[i], &calls));
        // "k" is intact in the samples that damage only the second record, yet its lookup raises
        // as well: a page is accepted whole or not at all.
        EXPECT_THROW(m.Str(L"k", L"page"), Platform::EReadError) << i;
        EXPECT_THROW(m.Str(L"k", L"page"), Platform::EReadError) << i;
        // Two calls show that the second lookup asked the reader again, so a page that failed once
        // can still load later.
        EXPECT_EQ(calls, 2) << "a damaged page must not be cached: " << i;
    }
    // The contrast to a damaged page: one the reader does not have is no error and is cached as
    // empty, hence a single call for two lookups.
    int calls = 0;
    TLanguageManager m(L::ISO_en);
    auto reader = std::make_unique<TFixedReader>(Bytes{}, &calls);
    // Has to be set before the reader is moved into the manager.
    reader->Present = false;
    m.SetReader(std::move(reader));
    EXPECT_EQ(m.StringN(L"k", L"page"), L"");
    EXPECT_EQ(m.StringN(L"k", L"page"), L"");
    EXPECT_EQ(calls, 1);
}

TEST(Manager, FallbackAnswersWhatThePrimaryLacks)
{
    TLanguageManagerWithFallback m(L::ISO_de, L::ISO_en);
    m.SetReader(ZipReader(SmallPackage()));
    // GetLanguage reports the primary language, even though texts may come from the fallback.
    EXPECT_EQ(m.GetLanguage(), L::ISO_de);
    EXPECT_EQ(m.GetFallbackLanguage(), L::ISO_en);
    EXPECT_NE(m.GetReader(), nullptr);
    EXPECT_EQ(m.Str(L"caption", L"mainui"), L"Deinstallation von %s");
    EXPECT_EQ(m.Str(L"onlyenglish", L"mainui"), L"English only");
    EXPECT_EQ(m.StringN(L"onlyenglish", L"mainui"), L"English only");
    // A template or empty string is given only after both languages lack the key.
    EXPECT_EQ(m.Str(L"nowhere", L"mainui"), L"[[mainui@nowhere]]");
    EXPECT_EQ(m.StringN(L"nowhere", L"mainui"), L"");
    // A language the package lacks entirely falls back for everything.
    TLanguageManagerWithFallback j(L::ISO_ja, L::ISO_en);
    j.SetReader(ZipReader(SmallPackage()));
    EXPECT_EQ(j.Str(L"btn_next", L"mainui"), L"Next");
}

TEST(Manager, Templates)
{
    auto m = EnglishManager();
    // Resolves is the result of ParseStrInplace, Inplace the text it leaves behind, with nullptr
    // for unchanged, and All the result of ParseStrAll.
    struct Case { const wchar_t* Text; bool Resolves; const wchar_t* Inplace; const wchar_t* All; };
    // In-place parsing needs the whole text to be one template: a leading blank or a trailing "!"
    // prevents it, while ParseStrAll replaces templates anywhere. The first "@" separates page and
    // key, so "[[a@b@c]]" asks page "a" for "b@c". Resolves means that a lookup was made, not that
    // it found something: "[[mainui@nokey]]" gives true and gets its own template back.
    const Case cases[] = {
        {L"[[mainui@caption]]", true, L"%s Uninstaller", L"%s Uninstaller"},
        {L" [[mainui@caption]]", false, L" [[mainui@caption]]", L" %s Uninstaller"},
        {L"[[mainui]]", false, L"[[mainui]]", L"[[mainui]]"},
        {L"[[a@b@c]]", true, L"nested key", L"nested key"},
        {L"[[mainui@nokey]]", true, L"[[mainui@nokey]]", L"[[mainui@nokey]]"},
        {L"[[mainui@caption]] and [[mainui@btn_next]]!", false, nullptr, L"%s Uninstaller and Next!"},
        // Whole-string parsing takes the first "@": the page is "mainui]] then [[mainui", not found.
        {L"[[mainui]] then [[mainui@btn_next]]", true, nullptr, L"[[mainui]] then Next"},
        {L"x [[mainui@btn_next]] [[mainui@caption", false, nullptr, L"x Next [[mainui@caption"},
        {L"[[mainui@caption", false, L"[[mainui@caption", L"[[mainui@caption"},
        {L"]][[", false, L"]][[", L"]][["},
        {L"[[]]", false, L"[[]]", L"[[]]"},
        {L"", false, L"", L""},
        {L"plain text", false, L"plain text", L"plain text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::ToUtf8(c.Text));
        std::wstring s = c.Text;
        EXPECT_EQ(m->ParseStrInplace(s), c.Resolves);
        EXPECT_EQ(s, c.Inplace ? std::wstring(c.Inplace) : std::wstring(c.Text));
        // ParseStr must return the same text that ParseStrInplace left in s.
        EXPECT_EQ(m->ParseStr(c.Text), s);
        EXPECT_EQ(m->ParseStrAll(c.Text), c.All);
    }
}

TEST(Manager, ResolvedTextIsNotParsedAgain)
{
    TLanguageManager m(L::ISO_en);
    m.SetReader(ZipReader(BuildZip({{"en/p.locbin", Table({{L"self", L"[[p@self]]"}, {L"e", L""}})}})));
    // The text of "self" is its own template, so parsing the result again would never end. The
    // search has to go on behind the inserted text.
    EXPECT_EQ(m.ParseStrAll(L"[[p@self]][[p@self]]"), L"[[p@self]][[p@self]]");
    // An empty text removes its template and must not stop the search for the next one.
    EXPECT_EQ(m.ParseStrAll(L"a[[p@e]]b[[p@e]]c"), L"abc");
}

namespace G = Varn::Languages::AppLocalizations::Global;

TEST(Global, LangStrWithoutManagerGivesTheTemplate)
{
    // An earlier test in the same process may have left a manager behind.
    G::FreeLanguageManager();
    EXPECT_EQ(G::LangStr(L"caption", L"mainui"), L"[[mainui@caption]]");
}

TEST(Global, InitChoosesThePlainOrTheFallbackManager)
{
    struct Case { L Language, Fallback; bool WithFallback; };
    // The fallback manager is chosen only when the fallback is a real language and differs from
    // the first. A first language of ISO_xx still gets one, since the fallback can answer for it.
    const Case cases[] = {
        {L::ISO_de, L::ISO_en, true}, {L::ISO_en, L::ISO_en, false}, {L::ISO_de, L::ISO_xx, false},
        {L::ISO_xx, L::ISO_en, true},
    };
    for (const auto& c : cases) {
        // Each call replaces the manager of the round before without freeing it first.
        G::InitLanguageManager(c.Language, c.Fallback);
        ASSERT_TRUE(G::LanguageManager);
        EXPECT_EQ(dynamic_cast<TLanguageManagerWithFallback*>(G::LanguageManager.get()) != nullptr, c.WithFallback)
            << int(c.Language) << " " << int(c.Fallback);
        EXPECT_EQ(G::LanguageManager->GetLanguage(), c.Language);
    }
    G::InitLanguageManager(L::ISO_de, L::ISO_en, ZipReader(SmallPackage()));
    EXPECT_EQ(G::LangStr(L"btn_next", L"mainui"), L"Weiter");
    EXPECT_EQ(G::LangStr(L"onlyenglish", L"mainui"), L"English only");
    // The small package has no DIALOGS page in either language, so the template comes back.
    EXPECT_EQ(G::LangStr(L"nokey", L"DIALOGS"), L"[[DIALOGS@nokey]]");
    G::FreeLanguageManager();
    EXPECT_FALSE(G::LanguageManager);
    // Without a manager LangStr gives the template, whereas a manager without a reader raises.
    EXPECT_EQ(G::LangStr(L"btn_next", L"mainui"), L"[[mainui@btn_next]]");
}
