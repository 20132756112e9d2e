// Status lines for a run started from a command prompt. The program is a windowed executable:
// it only writes when its parent is cmd.exe or powershell.exe, and then into that console.
#pragma once
#include <string>

namespace Varn::Console {

class sysconsole {
public:
    sysconsole() = delete;
    // Full path of the parent process's executable, or empty.
    static std::wstring GetParentProcessName();
    // True when the parent's executable is cmd.exe or powershell.exe.
    static bool ConsoleCalled();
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
