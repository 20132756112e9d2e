// The framework's demo program: opens a form built from a stored description. An optional
// argument gives the milliseconds after which it closes itself (for unattended screenshots).
#include <cwchar>
#include <windows.h>
#include <shellapi.h>
#include "Application.h"
#include "Forms.h"
#include "StdControls.h"
#include "Timers.h"

using namespace Platform;

namespace {
class TDemoForm : public TForm {
public:
    TDemoForm() : TForm(nullptr)
    {
        // Bound before the description is read, because reading looks the handler names up.
        Methods().Bind(L"FormCreate", this, &TDemoForm::FormCreate);
        Methods().Bind(L"CloseClick", this, &TDemoForm::CloseClick);
        Methods().Bind(L"NextClick", this, &TDemoForm::NextClick);
        Methods().Bind(L"QuitTimerTimer", this, &TDemoForm::QuitTimerTimer);
        ReadDescriptionResource(L"DEMO_FORM");
    }

private:
    void FormCreate(TObject*)
    {
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        if (argv && argc > 1) {
            // The casts on FindComponent are unchecked, so DEMO_FORM has to contain QuitTimer,
            // Title and Status with these exact types.
            auto* timer = static_cast<TTimer*>(FindComponent(L"QuitTimer"));
            // Text that is not a number gives 0. The interval is set before the timer is enabled,
            // so the first period already uses it.
            timer->SetInterval(unsigned(std::wcstoul(argv[1], nullptr, 10)));
            timer->SetEnabled(true);
        }
        // The argument array is one block, so a single LocalFree releases the strings as well.
        if (argv) LocalFree(argv);
    }
    void CloseClick(TObject*) { Close(); }
    void NextClick(TObject*)
    {
        // Counts presses, and the page shown is one ahead: the first press gives "Page 2" and
        // "Next pressed 1 times."
        ++FPage;
        static_cast<TLabel*>(FindComponent(L"Title"))->SetCaption(L"Page " + std::to_wstring(FPage + 1));
        static_cast<TPanel*>(FindComponent(L"Status"))->SetCaption(L"Next pressed " + std::to_wstring(FPage) + L" times.");
    }
    void QuitTimerTimer(TObject*) { Close(); }
    int FPage = 0;
};
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Application().Initialize();
    Application().SetTitle(L"Framework demo");
    TForm* form = nullptr;
    try {
        form = Application().CreateForm<TDemoForm>();
    } catch (...) {
        // Exit code 2 means the form could not be built; 1 means errors went unhandled, and 0
        // means none did.
        Application().HandleException(std::current_exception());
        return 2;
    }
    Application().Run();
    form->Free();
    return Application().UnhandledErrorCount() ? 1 : 0;
}
