// The uninstaller with one fault of its own: the first question for administrator rights at
// start (on the UI thread, after the theme manager and before any window) raises an error inside
// the framework's window-procedure boundary, as a failing handler would. The run then goes on.
#include <windows.h>
#include <shlobj.h>
#include "Application.h"
#include "DllSearch.h"
#include "Errors.h"
#include "MainUnit.h"
#include "Varn.Windows.h"

// As in the program's own entry: before anything else runs, every library comes from System32.
namespace {
[[gnu::constructor(101)]] void LibrariesFromSystem32Only() { Platform::LoadLibrariesFromSystem32Only(); }
} // namespace

namespace {
BOOL WINAPI FailingOnce()
{
    static bool failed = false;
    if (!failed) {
        failed = true;
        Platform::GuardedCall([] { throw Platform::EInvalidOperation(L"A test fault on the UI thread"); });
    }
    return IsUserAnAdmin();
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Varn::Windows::System().IsUserAnAdmin = FailingOnce;
    return MainUnit::Run();
}
