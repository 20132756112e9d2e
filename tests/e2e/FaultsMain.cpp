// The uninstaller with faults that the real system shows only now and then, chosen by the
// environment variable VARN_TEST_FAULTS (a list separated by ","; the temporary copy inherits it):
//   stop-walk=N     the tree delete stops for good before its N-th entry (after writing
//                   %TEMP%\varn-walk-stopped.txt), as a run does when it is killed or the power fails
//   stop-walk=NAME  the same before the first entry whose path holds "\NAME"
//   pause-listing=N once the tree delete has read its N-th folder, before it opens any entry of
//                   it, writes %TEMP%\varn-walk-paused.txt and waits (two minutes at most) until
//                   %TEMP%\varn-walk-go.txt is there, so that a test can change the tree meanwhile
//                   as another program could
//   no-copy-start   starting a program fails as a policy that forbids programs in %TEMP% makes it fail
//   no-worker       step 2's worker cannot be made
//   slide-throws    a page's slide raises as it starts
//   slide-stays     a page's slide returns without running
// Without the variable it is the real program.
#include <windows.h>
#include <cstdlib>
#include <string>
#include "DllSearch.h"
#include "Errors.h"
#include "MainUnit.h"
#include "Quen.Animation.Component.h"
#include "Varn.Files.h"
#include "Varn.Windows.h"

// As in the program's own entry: before anything else runs, every library comes from System32.
namespace {
[[gnu::constructor(101)]] void LibrariesFromSystem32Only() { Platform::LoadLibrariesFromSystem32Only(); }
} // namespace

namespace {
std::wstring Faults()
{
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(L"VARN_TEST_FAULTS", buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(L",") + buffer + L"," : std::wstring();
}

std::wstring InTemp(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

void Touch(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

bool Has(const std::wstring& faults, const std::wstring& name) { return faults.find(L"," + name + L",") != std::wstring::npos; }

long Number(const std::wstring& faults, const std::wstring& name)
{
    const size_t at = faults.find(L"," + name + L"=");
    return at == std::wstring::npos ? -1 : std::wcstol(faults.c_str() + at + name.size() + 2, nullptr, 10);
}

BOOL WINAPI RefusedByPolicy(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR,
                            LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    SetLastError(ERROR_ACCESS_DISABLED_BY_POLICY);
    return FALSE;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const std::wstring faults = Faults();
    if (const size_t at = faults.find(L",stop-walk="); at != std::wstring::npos) {
        const std::wstring value = faults.substr(at + 11, faults.find(L',', at + 11) - at - 11);
        const long stopAt = Number(faults, L"stop-walk");
        Varn::Files::DeleteHooks().BeforeEntry = [stopAt, value](const std::wstring& entry) {
            static long seen = 0;
            ++seen;
            if (stopAt > 0 ? seen < stopAt : entry.find(L"\\" + value) == std::wstring::npos) return;
            Touch(InTemp(L"varn-walk-stopped.txt"));
            for (;;) Sleep(INFINITE);
        };
    }
    if (const long pauseAt = Number(faults, L"pause-listing"); pauseAt > 0)
        Varn::Files::DeleteHooks().AfterListing = [pauseAt](const std::wstring&) {
            static long read = 0;
            if (++read != pauseAt) return;
            const std::wstring go = InTemp(L"varn-walk-go.txt");
            Touch(InTemp(L"varn-walk-paused.txt"));
            for (int waited = 0; waited < 120000 && GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 20)
                Sleep(20);
            DeleteFileW(go.c_str());
        };
    if (Has(faults, L"no-copy-start")) Varn::Windows::System().CreateProcessProc = RefusedByPolicy;
    if (Has(faults, L"no-worker"))
        MainUnit::WizardHooks().BeforeWorker = [] { throw Platform::EThread(L"Thread creation error: Not enough resources"); };
    if (Has(faults, L"slide-throws"))
        MainUnit::WizardHooks().StartSlide = [](Quen::Animation::Component::QNIntAnim&) {
            throw Platform::EOutOfResources(L"Not enough resources for a slide");
        };
    if (Has(faults, L"slide-stays")) MainUnit::WizardHooks().StartSlide = [](Quen::Animation::Component::QNIntAnim&) {};
    return MainUnit::Run();
}
