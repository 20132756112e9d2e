// The log file a script asks for with "--log <file>": what a run did, as UTF-8 lines that carry
// the time and the process, appended to the file. The first run, its temporary copy and an
// elevated restart append to the same file, so the script learns the outcome whichever process
// ends the removal. Without the option nothing is written anywhere.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "Handles.h"

namespace RunLog {

// One log file. Lines may come from any thread; each one reaches the file whole, in one write.
// Lines written while the file is requested but not yet opened wait in memory and go first
// once it is opened; they are dropped with the file when it may not be written.
class TRunLog {
public:
    // The file to write, a full path; empty: no log.
    void Request(const std::wstring& path);
    bool Requested() const;
    std::wstring Path() const;
    // Opens the requested file for appending (it is created when missing). It is shared for
    // reading and writing, so the run and the processes it starts never shut each other out.
    // False, with the Win32 error, when it cannot be opened; the lines then go nowhere.
    bool Open(unsigned long& error);
    // True once Open or Drop has settled whether the file is written.
    bool Settled() const;
    bool IsOpen() const;
    // The requested file is not written: waiting and later lines go nowhere.
    void Drop();
    void Close();
    // Writes one line; line breaks inside text become blanks. Never raises.
    void Line(const std::wstring& text);

private:
    enum class TState { None, Waiting, Open, Dropped };
    void Write(const std::string& bytes);   // FLock held

    mutable std::mutex FLock;
    TState FState = TState::None;
    std::wstring FPath;
    std::vector<std::string> FWaiting;
    Platform::FileHandle FFile;
};

// The log of this process.
TRunLog& Log();

// The line as it is written: "YYYY-MM-DD hh:mm:ss.mmm [process id] text", UTF-8, CR LF.
std::string FormatLine(const std::wstring& text);

// What the console says when the log file cannot be opened.
std::wstring CannotOpenText(const std::wstring& path, unsigned long error);

// The last line of a run in the process's log: "Exit code N: what". A log that is requested and
// not yet settled (the run ends before its install record is known) is opened first; when that
// fails, the console says so. Only the first call of a process writes. Never raises: it runs on
// every way out of the program.
void Outcome(int code, const std::wstring& what) noexcept;

} // namespace RunLog
