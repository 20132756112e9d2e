// The interface language of the real program: the option, what it ignores, and the user's locale.
#include <windows.h>
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"
#include "Varn.Languages.AppLocalizations.h"

using namespace Fixture;
using Varn::Languages::TLanguageISO639;

namespace {
// The text as the package inside the built program holds it.
std::string PackageText(TLanguageISO639 language, const std::wstring& key, const std::wstring& page)
{
    Platform::ModuleHandle exe(LoadLibraryExW(UninstallerExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    EXPECT_TRUE(exe);
    Varn::Languages::AppLocalizations::TLanguageManager manager(language);
    manager.SetReader(std::make_unique<Varn::Languages::AppLocalizations::TLanguageManagerResourceReader>(
        exe.Get(), L"localizations"));
    return Platform::ToUtf8(manager.Str(key, page));
}
}

TEST_F(EndToEnd, LanguageOptionChoosesTheTextsAndIgnoresWhatNamesNothing)
{
    const std::string german = PackageText(TLanguageISO639::ISO_de, L"noversioninstalled_text", L"DIALOGS");
    const std::string english = "There is no version of this software installed.";
    ASSERT_NE(german, english);
    struct Case { const wchar_t* parameters; std::string text; } cases[] = {
        {L"--language de --silent", german},
        {L"--silent --language de", german},
        {L"--language DE --silent", english},    // codes are lower case
        {L"--language x --silent", english},
        {L"--language xx --silent", english},
        {L"--silent --language", english},       // no value at all
    };
    for (const auto& c : cases) {
        RunResult run = RunUninstaller(c.parameters);
        EXPECT_EQ(run.exitCode, 10u) << Platform::ToUtf8(c.parameters);
        EXPECT_EQ(Lines(run.output), LineList{"<!> " + c.text}) << Platform::ToUtf8(c.parameters);
    }
}
