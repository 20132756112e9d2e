// The start-up's icon font step: the program's copy of "Segoe Fluent Icons" is registered and
// becomes the theme manager's icon font only when the system lacks the font, and stays through
// later theme updates. The list of installed fonts is the test's own (Wine would list the font
// as installed once it is registered from memory), and the registration can be made to fail.
#include <gtest/gtest.h>
#include <algorithm>
#include "Graphics.h"
#include "Handles.h"
#include "MainUnit.h"
#include "Quen.ThemeManager.h"
#include "Strings.h"
#include "Varn.Windows.h"

using namespace Quen::ThemeManager;

namespace {

const wchar_t* const Fluent = L"Segoe Fluent Icons";
const wchar_t* const Mdl2 = L"Segoe MDL2 Assets";

int Registrations = 0;
bool RegistrationFails = false;

HANDLE WINAPI CountedAddFont(PVOID data, DWORD size, PVOID reserved, DWORD* fonts)
{
    ++Registrations;
    if (RegistrationFails) return nullptr;
    return ::AddFontMemResourceEx(data, size, reserved, fonts);
}

class IconFontStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Registrations = 0;
        RegistrationFails = false;
        Varn::Windows::System().AddFontMemResourceExProc = CountedAddFont;
        Hooks().FontInstalled = [this](const std::wstring& family) {
            return std::find(Installed.begin(), Installed.end(), family) != Installed.end();
        };
    }
    void TearDown() override
    {
        FreeThemeManager();
        Hooks() = {};
        Varn::Windows::System() = {};
    }
    std::vector<std::wstring> Installed{L"Segoe UI", L"Tahoma"};
};

// Whether GDI draws with the font itself (rather than a stand-in) and finds the check mark in it.
bool FontUsable(const std::wstring& family)
{
    Platform::TBitmap bitmap(8, 8, Platform::TPixelFormat::pf32bit);
    HDC dc = bitmap.Canvas().Handle();
    Platform::FontHandle font(CreateFontW(-32, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                          OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                          DEFAULT_PITCH, family.c_str()));
    Platform::SelectGuard select(dc, font.Get());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    const wchar_t check = 0xE73E;
    WORD index = 0xFFFF;
    GetGlyphIndicesW(dc, &check, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    return family == face && index != 0xFFFF && index != 0;
}

} // namespace

TEST_F(IconFontStartupTest, RegistersTheProgramsCopyOnlyWhenTheFontIsMissing)
{
    struct Case {
        const char* Name;
        bool Installed;
        bool Fails;
        int Registrations;
        const wchar_t* IconFont;
    } cases[] = {
        {"installed: the manager's own choice, nothing registered", true, false, 0, Fluent},
        {"missing, registration refused: the manager's choice stays", false, true, 1, Mdl2},
        {"missing: the program's copy", false, false, 1, Fluent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Installed = {L"Segoe UI"};
        if (c.Installed) Installed.push_back(Fluent);
        RegistrationFails = c.Fails;
        Registrations = 0;
        CreateThemeManager();
        EXPECT_EQ(ThemeManager().IconFont, c.Installed ? Fluent : Mdl2);
        MainUnit::RegisterIconFont();
        EXPECT_EQ(Registrations, c.Registrations);
        EXPECT_EQ(ThemeManager().IconFont, c.IconFont);
        FreeThemeManager();
    }
}

TEST_F(IconFontStartupTest, TheRegisteredCopyDrawsAndSurvivesThemeChanges)
{
    CreateThemeManager();
    MainUnit::RegisterIconFont();
    ASSERT_EQ(Registrations, 1);
    EXPECT_TRUE(FontUsable(Fluent));
    // Windows does not list a font registered from memory as installed: every update still finds
    // it missing, and the program's font must stay all the same.
    QNThemeManager& m = ThemeManager();
    m.SetDarkTheme(!m.DarkTheme());
    m.SetDarkThemeMode(QNDarkSetting::ForceLight);
    m.UpdateSettings();
    EXPECT_EQ(m.IconFont, Fluent);
    EXPECT_EQ(Registrations, 1);
}
