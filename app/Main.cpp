// The program's entry: hands over to the run flow.
#include <windows.h>
#include "MainUnit.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return MainUnit::Run();
}
