// Stands in for the application's main program in tests: a windowed program without a window
// that keeps running until it is ended, so the uninstaller can find and end it. Once it waits it
// sets the event named after its process id (StandInEventName in OrbituneFixture.h), which the
// tests wait for instead of for a time.
#include <windows.h>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring name = L"Local\\VarnOrbituneStandIn-" + std::to_wstring(GetCurrentProcessId());
    if (HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, name.c_str())) SetEvent(waiting);
    for (;;) Sleep(INFINITE);
}
