#include <gtest/gtest.h>
#include <windows.h>
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"
#include "TestArchive.h"
#include "Varn.Languages.AppLocalizations.h"
#include "Zip.h"

using namespace Varn::Languages;
using namespace Varn::Languages::AppLocalizations;
using namespace TestSupport;
using L = TLanguageISO639;

namespace {

// The order matters: the layout test builds the expected entry list from it, so it must match the
// order in the archive.
const std::vector<std::wstring> Codes = {L"de", L"en", L"es", L"fr", L"ja", L"pt", L"ro", L"zh"};

// The built program, loaded as data only: its resources without running any of its code.
class Package : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp before the stream is made, and GoogleTest then skips the test
    // body, so the tests can use FZip without checking it.
    void SetUp() override
    {
        FModule = LoadProgramAsData();
        ASSERT_TRUE(FModule) << "cannot load " << Platform::ToUtf8(ProgramPath()) << ": " << GetLastError();
        FStream = std::make_unique<Platform::TResourceStream>(FModule.Get(), L"localizations");
        FZip.Open(*FStream);
    }
    // Entry names are built as code, slash, page and extension: "de" and "mainui" read
    // "de/mainui.locbin". The pairs keep the order of the table, which the comparisons below
    // depend on.
    std::vector<std::pair<std::wstring, std::wstring>> Page(const std::wstring& code, const std::wstring& page)
    {
        return ParseTable(FZip.Read(code + L"/" + page + L".locbin"));
    }
    // Members are destroyed in reverse order, so the archive goes first, then the stream it was
    // opened on, then the module that holds the resource. Keep this order when adding members.
    Platform::ModuleHandle FModule;
    std::unique_ptr<Platform::TResourceStream> FStream;
    Platform::TZipFile FZip;
};

} // namespace

TEST_F(Package, LayoutOfTheStoredArchive)
{
    // Each language gives its two tables and then its empty marker, so eight codes make 24
    // entries, starting with de/DIALOGS.locbin, de/mainui.locbin and de.locbin.
    std::vector<std::wstring> expected;
    for (const auto& code : Codes)
        for (const wchar_t* name : {L"/DIALOGS.locbin", L"/mainui.locbin", L".locbin"})
            expected.push_back(code + name);
    ASSERT_EQ(FZip.FileNames(), expected);
    for (size_t i = 0; i < FZip.FileCount(); ++i) {
        const auto& info = FZip.FileInfo(i);
        SCOPED_TRACE(Platform::ToUtf8(info.FileName));
        // Method 8 is deflate, expected even for the empty markers.
        EXPECT_EQ(info.CompressionMethod, 8);
        // Bit 11 of the flags says that the entry name is UTF-8.
        EXPECT_TRUE(info.Flag & 0x0800);
        const auto data = FZip.Read(i);
        // A name without a slash is a language marker, which carries its meaning in the name
        // alone; a name with one is a table and must have content.
        if (info.FileName.find(L'/') == std::wstring::npos) EXPECT_TRUE(data.empty());
        else EXPECT_FALSE(data.empty());
    }
}

TEST_F(Package, EveryLanguageHoldsTheEnglishKeysInOrder)
{
    for (const wchar_t* page : {L"DIALOGS", L"mainui"}) {
        const auto english = Page(L"en", page);
        ASSERT_EQ(english.size(), std::wstring(page) == L"DIALOGS" ? 16u : 20u);
        for (const auto& code : Codes) {
            SCOPED_TRACE(Platform::ToUtf8(code + L"/" + page));
            const auto table = Page(code, page);
            ASSERT_EQ(table.size(), english.size());
            for (size_t i = 0; i < table.size(); ++i) {
                EXPECT_EQ(table[i].first, english[i].first);
                EXPECT_FALSE(table[i].second.empty()) << Platform::ToUtf8(table[i].first);
                const bool hasPlaceholder = english[i].second.find(L"%s") != std::wstring::npos;
                EXPECT_EQ(table[i].second.find(L"%s") != std::wstring::npos, hasPlaceholder)
                    << Platform::ToUtf8(table[i].first);
                if (table[i].first == L"error_title") EXPECT_TRUE(Platform::EndsWith(table[i].second, L"\r\n"));
                else EXPECT_EQ(table[i].second.find(L'\n'), std::wstring::npos) << Platform::ToUtf8(table[i].first);
            }
        }
    }
}

TEST_F(Package, EnglishTextsAreTheProgramsOwn)
{
    const std::vector<std::pair<std::wstring, std::wstring>> dialogs = {
        {L"areyousure", L"Are you sure?"}, {L"error", L"Error"},
        {L"noversioninstalled_text", L"There is no version of this software installed."},
        {L"button_yes", L"Yes"}, {L"button_no", L"No"}, {L"button_ok", L"Ok"}, {L"button_cancel", L"Cancel"},
        {L"button_abort", L"Abort"}, {L"button_retry", L"Retry"}, {L"button_ignore", L"Ignore"},
        {L"button_all", L"All"}, {L"button_no_to_all", L"No to All"}, {L"button_yes_to_all", L"Yes to All"},
        {L"button_help", L"Help"}, {L"button_close", L"Close"},
        // The program's own: what a second removal started while one runs says.
        {L"another_removal_text", L"Another removal of %s is running"},
    };
    const std::vector<std::pair<std::wstring, std::wstring>> mainui = {
        {L"caption", L"%s Uninstaller"}, {L"btn_next", L"Next"}, {L"btn_close", L"Close"},
        {L"btn_uninstall", L"Uninstall"}, {L"welcome_title", L"Welcome to the %s uninstaller"},
        {L"welcome_text", L"This application will help you uninstall this program from your computer and "
                          L"automatically remove any leftover files. To continue press uninstall."},
        {L"remove_settings_data", L"Remove program settings and data"},
        {L"processes_title", L"The following processes need to be closed"},
        {L"processes_text", L"The following processes are interrupting the installation. Please save any work "
                            L"you may have, and close the applications."},
        {L"processes_killall", L"Terminate All"}, {L"installing_title", L"Uninstalling..."},
        {L"installing_waitingforexit", L"Waiting for program to exit..."}, {L"installing_s1", L"Prepare"},
        {L"installing_s2", L"Delete files"}, {L"installing_s3", L"Remove records"},
        {L"success_title", L"The application was successfully uninstalled"},
        {L"success_text", L"The application has been successfully removed from your computer! You may now "
                          L"close this window."},
        {L"error_title", L"The uninstallation process has failed\r\n"},
        {L"error_text", L"Try checking if any of the files are open and close them if they are. Than retry the "
                        L"uninstall process. If that still doesn't work, please restart your computer and try again."},
        // The program's own: what screen readers call the language button, which shows an icon only.
        {L"btn_language", L"Language"},
    };
    EXPECT_EQ(Page(L"en", L"DIALOGS"), dialogs);
    EXPECT_EQ(Page(L"en", L"mainui"), mainui);
}

TEST_F(Package, ResourceReaderOverTheProgram)
{
    // The odd spelling is deliberate input: resource names are found without regard to case.
    TLanguageManagerResourceReader reader(FModule.Get(), L"LocaLizations");
    EXPECT_EQ(reader.GetLanguages(), (std::vector<L>{L::ISO_de, L::ISO_en, L::ISO_es, L::ISO_fr, L::ISO_ja,
                                                     L::ISO_pt, L::ISO_ro, L::ISO_zh}));
    // German has all of these keys, so the answers must be German and not the English fallback.
    TLanguageManagerWithFallback manager(L::ISO_de, L::ISO_en);
    manager.SetReader(std::make_unique<TLanguageManagerResourceReader>(FModule.Get(), L"localizations"));
    EXPECT_EQ(manager.Str(L"button_yes", L"DIALOGS"), L"Ja");
    EXPECT_EQ(manager.Str(L"button_close", L"DIALOGS"), L"Schließen");
    // The page is stored as "mainui"; the lookup in capitals must still reach it.
    EXPECT_EQ(manager.Str(L"btn_next", L"MAINUI"), L"Weiter");
    EXPECT_EQ(manager.ParseStrAll(L"<[[DIALOGS@button_cancel]]>"), L"<Abbrechen>");
    // A plain manager has no fallback, so these texts can only come from the Japanese table.
    TLanguageManager japanese(L::ISO_ja);
    japanese.SetReader(std::make_unique<TLanguageManagerResourceReader>(FModule.Get(), L"localizations"));
    EXPECT_EQ(japanese.Str(L"button_yes", L"DIALOGS"), L"はい");
    EXPECT_EQ(japanese.Str(L"button_cancel", L"DIALOGS"), L"キャンセル");
}
