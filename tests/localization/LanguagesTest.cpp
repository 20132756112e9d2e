/*
 * Checks the language table and the conversions between enum values, two-letter codes, free text
 * and names. Two tests walk the enum from 0 to LanguageCount, while the others feed fixed samples
 * through TextToLanguageCode and then LanguageCodeToLanguage or LanguageCodesToLanguages. ISO_xx
 * is the answer for text that names no language.
 */
#include <gtest/gtest.h>
#include <set>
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

TEST(Languages, TableRows)
{
    struct Row { L Language; const wchar_t* Code; const wchar_t* English; const wchar_t* Native; };
    const Row rows[] = {
        {L::ISO_xx, L"xx", L"No Language", L"No Language"},
        {L::ISO_de, L"de", L"German", L"Deutsch"},
        {L::ISO_en, L"en", L"English", L"English"},
        {L::ISO_es, L"es", L"Spanish", L"Español"},
        {L::ISO_fr, L"fr", L"French", L"Français"},
        {L::ISO_ja, L"ja", L"Japanese", L"日本語"},
        {L::ISO_pt, L"pt", L"Portuguese", L"Português"},
        {L::ISO_ro, L"ro", L"Romanian", L"Română"},
        {L::ISO_zh, L"zh", L"Mandarin", L"普通话"},
        {L::ISO_cn, L"cn", L"Cantonese", L"广州话 / 廣州話"},
        {L::ISO_aa, L"aa", L"Afar", L""},
        {L::ISO_kn, L"kn", L"Kannada", L"ಕನ್ನಡ"},
        {L::ISO_ky, L"ky", L"Kirghiz", L"Кыргызча"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(LanguageCodeText(r.Language), r.Code);
        EXPECT_EQ(LanguageEnglishName(r.Language), r.English) << Platform::ToUtf8(r.Code);
        EXPECT_EQ(LanguageNativeName(r.Language), r.Native) << Platform::ToUtf8(r.Code);
    }
    int withNative = 0;
    for (size_t i = 0; i < LanguageCount; ++i) {
        // A language without a native name must give an empty string, as Afar does in the rows
        // above, and not a question mark.
        const std::wstring native = LanguageNativeName(L(i));
        if (!native.empty()) ++withNative;
        EXPECT_EQ(native.find(L'?'), std::wstring::npos) << "placeholder name at " << i;
    }
    // Exactly 79 languages carry a native name, so adding or dropping one means changing this
    // number.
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
