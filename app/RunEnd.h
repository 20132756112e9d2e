// How a run ends: its outcome, told once on every way out (the log's last line and, in a
// temporary copy, the report to the run that waits for it), and what the console may do to it.
// Ctrl+C, Ctrl+Break, closing the console window, a logoff or a shutdown never end a removal in
// the middle of a step: the console control handler asks the run to stop at the next step and,
// where the system ends the process once the handler returns, holds it until the outcome line is
// written.
#pragma once
#include <functional>
#include <string>

namespace RunEnd {

// The outcome of this run: "Exit code N: what" in the log and the report to a waiting run.
// Only the first call of a process counts. Never raises.
void Outcome(int code, const std::wstring& what) noexcept;
bool OutcomeTold() noexcept;

// Installs the console control handler (every run does, first thing; it only acts when the run
// is attached to a console).
void WatchConsoleControl();
// A stop was asked for: by the console of this run, or by the run this one reports to.
bool StopRequested() noexcept;
// Something that must not be cut off runs: the steps of a removal, or the wait for a copy.
// While it does, a console that closes is held until the outcome is told.
void SetRemovalUnderWay(bool underWay) noexcept;
// Called on the handler's thread when a stop is asked for, so that it can be passed on.
void OnStopRequest(std::function<void()> forward);

// The run ends because it starts the program again (the restart is the same file): it must
// not delete its own file.
void MarkRestarting() noexcept;
bool Restarting() noexcept;

} // namespace RunEnd
