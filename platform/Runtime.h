// Process-level services of the runtime: the program's own parameters and path, and ending the
// process with an exit code after the registered clean-up has run.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// Parameters as the command line holds them; index 0 is the program itself.
int ParamCount();
std::wstring ParamStr(int index);
// Replaces the parameters the process reports (tests and a seamed program use it).
void SetParameters(std::vector<std::wstring> parameters);

// Full path of the running executable.
std::wstring ExeName();

// A name nobody can tell beforehand: bytes of the system's random generator, as lower-case hex
// (two digits a byte). Empty when the generator fails.
std::wstring RandomHexName(size_t bytes);

// Registers clean-up that Halt runs, last registered first.
void AddExitProc(std::function<void()> proc);
// Runs the clean-up and ends the process with code. Never returns.
[[noreturn]] void Halt(int code);

} // namespace Platform
