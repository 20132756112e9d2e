// Status lines for a run started from a command prompt. The program is a windowed executable:
// it only writes when its parent is cmd.exe, powershell.exe or pwsh.exe, and then into that
// console. A run that another run of the program started on its behalf writes through that run
// instead (Forward): the lines reach the console the person or the script is looking at.
#pragma once
#include <functional>
#include <string>

namespace Varn::Console {

class sysconsole {
public:
    sysconsole() = delete;
    // Full path of the parent process's executable, or empty.
    static std::wstring GetParentProcessName();
    // True when the parent's executable is cmd.exe, powershell.exe or pwsh.exe; in a run whose
    // lines are forwarded, whether the run that writes them has a console.
    static bool ConsoleCalled();
    // From now on every line goes to write (which tells whether it reached its reader) instead of a
    // console, and ConsoleCalled answers called. Set before the first line is written.
    static void Forward(bool called, std::function<bool(const std::wstring& line)> write);
    // Attaches to the parent's console; true only when this call attached.
    static bool Connect(bool force);
    static void Disconnect();
    // Writes text and a line end, attaching first when needed. False when nothing was written;
    // after a failed write no further line is tried, and no error is raised: a console that went
    // away must never stop the run.
    static bool QuickOutput(const std::wstring& text);
    static bool Connected() noexcept;
};

} // namespace Varn::Console
