// The forms tests' process set-up: the application initialised once, the theme manager made with
// a fixed theme (the prefix's own setting may change under other tests), and errors recorded
// instead of shown in boxes that would wait for a click.
#include <gtest/gtest.h>
#include "Application.h"
#include "Quen.Dialogs.h"
#include "Quen.ThemeManager.h"
#include "TestEnvironment.h"

namespace FormsTest {

std::vector<std::wstring>& ErrorMessages()
{
    static std::vector<std::wstring> messages;
    return messages;
}

void UseTheme(bool dark)
{
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark
                                                             : Quen::ThemeManager::QNDarkSetting::ForceLight);
}

namespace {
class FormsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Platform::Application().Initialize();
        auto& hooks = Quen::ThemeManager::Hooks();
        Quen::Dialogs::DialogHooks().ShowDialog = [](const Quen::Dialogs::QNDialogRequest& request) {
            ErrorMessages().push_back(request.Text);
            return 0;
        };
        hooks.DefaultMessage = [](const std::exception_ptr& e) {
            ErrorMessages().push_back(Platform::ExceptionMessage(e));
        };
        Quen::ThemeManager::CreateThemeManager();
        UseTheme(false);
    }
    void TearDown() override { Quen::ThemeManager::FreeThemeManager(); }
};
[[maybe_unused]] auto* const Environment = ::testing::AddGlobalTestEnvironment(new FormsEnvironment);
} // namespace

} // namespace FormsTest
