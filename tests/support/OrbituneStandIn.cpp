// Stands in for the application's main program in tests: a windowed program without a window
// that keeps running until it is ended, so the uninstaller can find and end it.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    for (;;) Sleep(INFINITE);
}
