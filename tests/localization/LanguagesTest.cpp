#include <gtest/gtest.h>
#include <set>
#include <vector>
#include <windows.h>
#include "Errors.h"
#include "Strings.h"
#include "Varn.Languages.h"

using namespace Varn::Languages;
using L = TLanguageISO639;

TEST(Languages, OrdinalsAreFixedAndCodesUnique)
{
    // Sample positions across the enum: a value inserted or removed before one of them shifts its
    // number and fails here.
    EXPECT_EQ(int(L::ISO_xx), 0);
    EXPECT_EQ(int(L::ISO_de), 25);
    EXPECT_EQ(int(L::ISO_es), 130);
    EXPECT_EQ(int(L::ISO_zh), 166);
    EXPECT_EQ(int(L::ISO_en), 178);
    EXPECT_EQ(int(L::ISO_yo), 186);
    std::set<std::wstring> codes;
    for (size_t i = 0; i < LanguageCount; ++i) {
        const std::wstring code = LanguageCodeText(L(i));
        ASSERT_EQ(code.size(), 2u);
        for (wchar_t c : code) EXPECT_TRUE(c >= L'a' && c <= L'z') << i;
        EXPECT_TRUE(codes.insert(code).second) << "code twice: " << Platform::ToUtf8(code);
        // Round trip from value to code and back. It holds only while no two languages share a
        // code.
        EXPECT_EQ(LanguageCodeToLanguage(LanguageCode(L(i))), L(i)) << i;
        EXPECT_FALSE(LanguageEnglishName(L(i)).empty()) << i;
    }
}

// The telling rows of the language table, reached the way the program reaches them: from a code
// given as text (the --language value, a package entry's name) to its language, whose code and
// names the functions then give back.
TEST(Languages, TableRowsAnswerFromTheirCodes)
{
    struct Row { const wchar_t* Code; L Language; const wchar_t* English; const wchar_t* Native; };
    const Row rows[] = {
        {L"xx", L::ISO_xx, L"No Language", L"No Language"},
        {L"de", L::ISO_de, L"German", L"Deutsch"},
        {L"en", L::ISO_en, L"English", L"English"},
        {L"es", L::ISO_es, L"Spanish", L"Español"},
        {L"fr", L::ISO_fr, L"French", L"Français"},
        {L"ja", L::ISO_ja, L"Japanese", L"日本語"},
        {L"pt", L::ISO_pt, L"Portuguese", L"Português"},
        {L"ro", L::ISO_ro, L"Romanian", L"Română"},
        {L"zh", L::ISO_zh, L"Mandarin", L"普通话"},
        {L"cn", L::ISO_cn, L"Cantonese", L"广州话 / 廣州話"},
        {L"aa", L::ISO_aa, L"Afar", L""},
        {L"kn", L::ISO_kn, L"Kannada", L"ಕನ್ನಡ"},
        {L"ky", L::ISO_ky, L"Kirghiz", L"Кыргызча"},
    };
    std::vector<ISO639_LanguageCode> codes;
    std::vector<L> named;
    for (const auto& r : rows) {
        SCOPED_TRACE(Platform::ToUtf8(r.Code));
        const ISO639_LanguageCode code = TextToLanguageCode(r.Code);
        const L language = LanguageCodeToLanguage(code);
        EXPECT_EQ(language, r.Language);
        EXPECT_EQ(LanguageCode(language), code);
        EXPECT_EQ(LanguageCodeText(language), r.Code);
        EXPECT_EQ(LanguageEnglishName(language), r.English);
        EXPECT_EQ(LanguageNativeName(language), r.Native);
        codes.push_back(code);
        if (r.Language != L::ISO_xx) named.push_back(r.Language);
    }
    // All of them at once, as the package reader converts its entries' codes: in their order, the
    // code that names no language left out.
    EXPECT_EQ(LanguageCodesToLanguages(codes), named);

    int withNative = 0;
    for (size_t i = 0; i < LanguageCount; ++i) {
        const std::wstring native = LanguageNativeName(L(i));
        if (!native.empty()) ++withNative;
        EXPECT_EQ(native.find(L'?'), std::wstring::npos) << "placeholder name at " << i;
    }
    EXPECT_EQ(withNative, 187 - 108);
}

TEST(Languages, TextToLanguage)
{
    struct Case { const wchar_t* Text; L Expected; };
    // Only the first two letters count and case matters: "english" is cut to "en" and "zh-CN" to
    // "zh", while "german" becomes "ge", which is no code in the table.
    const Case cases[] = {
        {L"de", L::ISO_de}, {L"DE", L::ISO_xx}, {L"german", L::ISO_xx}, {L"english", L::ISO_en},
        {L"xx", L::ISO_xx}, {L"cn", L::ISO_cn}, {L"", L::ISO_xx}, {L"e", L::ISO_xx}, {L"zh-CN", L::ISO_zh},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageCodeToLanguage(TextToLanguageCode(c.Text)), c.Expected) << Platform::ToUtf8(c.Text);
    EXPECT_EQ(TextToLanguageCode(L"DEU"), (ISO639_LanguageCode{L'D', L'E'}));   // no case change
}

TEST(Languages, CodesToLanguagesKeepOrderAndRepeatsAndDropUnknown)
{
    // "xx" is dropped like the unknown "qq", and "EN" goes because upper case does not match; both
    // "ro" entries stay in place.
    const std::vector<ISO639_LanguageCode> codes = {
        TextToLanguageCode(L"ro"), TextToLanguageCode(L"xx"), TextToLanguageCode(L"de"),
        TextToLanguageCode(L"qq"), TextToLanguageCode(L"ro"), TextToLanguageCode(L"EN")};
    EXPECT_EQ(LanguageCodesToLanguages(codes), (std::vector<L>{L::ISO_ro, L::ISO_de, L::ISO_ro}));
    EXPECT_TRUE(LanguageCodesToLanguages({}).empty());
}

TEST(Languages, SystemLanguageFollowsTheUserLocale)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    // The expected value is worked out from the current user's locale, so the test does not depend
    // on the machine: "de-DE" gives "de".
    const std::wstring prefix = Platform::AsciiLower(std::wstring(name).substr(0, 2));
    EXPECT_EQ(GetSystemLanguage(), LanguageCodeToLanguage(TextToLanguageCode(prefix))) << Platform::ToUtf8(name);
}
