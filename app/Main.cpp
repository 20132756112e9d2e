// The program's entry: hands over to the run flow.
#include <windows.h>
#include "DllSearch.h"
#include "MainUnit.h"

namespace {
// Runs before anything else of the program, the static initialisers of its libraries included
// (101 is the first priority a program may give): every library loaded by name, from the first
// on, comes from System32.
[[gnu::constructor(101)]] void LibrariesFromSystem32Only() { Platform::LoadLibrariesFromSystem32Only(); }
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return MainUnit::Run();
}
