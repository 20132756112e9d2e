// Run in a Japanese user locale (set by ctest): the texts follow it without any option.
#include <windows.h>
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"
#include "Varn.Languages.AppLocalizations.h"

using namespace Fixture;
using Varn::Languages::TLanguageISO639;

TEST_F(EndToEnd, JapaneseLocaleGetsJapaneseTexts)
{
    wchar_t locale[LOCALE_NAME_MAX_LENGTH];
    ASSERT_GT(GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH), 0);
    ASSERT_EQ(std::wstring(locale), L"ja-JP");
    Platform::ModuleHandle exe(LoadLibraryExW(UninstallerExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(exe);
    Varn::Languages::AppLocalizations::TLanguageManager manager(TLanguageISO639::ISO_ja);
    manager.SetReader(std::make_unique<Varn::Languages::AppLocalizations::TLanguageManagerResourceReader>(
        exe.Get(), L"localizations"));
    std::string japanese = Platform::ToUtf8(manager.Str(L"noversioninstalled_text", L"DIALOGS"));

    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 10u);
    EXPECT_EQ(Lines(run.output), LineList{"<!> " + japanese});
    // An explicit choice still wins over the locale.
    RunResult english = RunUninstaller(L"--language en --silent");
    EXPECT_EQ(Lines(english.output), LineList{"<!> There is no version of this software installed."});
}
