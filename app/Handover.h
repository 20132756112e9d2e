// The hand-over between a run started from the install folder and its temporary copy.
//
// The run in the install folder (the waiting run) cannot delete its own file, so it starts a
// copy of the program from the temporary folder and waits for it: it hands the copy a pipe for
// the copy's console lines and outcome, a handle of its own process and an event that asks the
// copy to stop at the next step (Ctrl+C on the waiting run's console). It passes the lines on
// to its console and ends with the copy's outcome, so a script, a deployment tool or the list
// of installed apps sees the removal's true result when the process they started ends.
//
// The copy removes everything but the waiting run's file, reports its outcome, waits for the
// waiting run to end, and only then deletes that file and the folder.
//
// The copy is recognised by the handles it inherited, never by a name on its command line: a
// run that merely claims to be a copy finds no such handles and is treated as any other run.
#pragma once
#include <string>
#include "Handles.h"

namespace Handover {

// ---- the waiting run ----

// Starts the copy at path in folder with the given parameters (this run's, passed on) and waits
// for it, passing its console lines on, then ends the process with the copy's outcome: 1 with a
// "<!> " line when the copy cannot be started or ends without telling its outcome. Never returns.
// held, the copy's file opened without write sharing, is let go once the copy has started.
[[noreturn]] void RunCopyAndWait(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder,
                                 Platform::FileHandle held);

// ---- the copy ----

// Takes the hand-over from this run's own parameters (removing its option from them) when the
// handles it names were really passed on by the run that started this one; from then on the
// console lines go to that run. True when this run is such a copy.
bool TakeFromCommandLine();
// This run is a copy whose first run waits for it.
bool Active() noexcept;
// Gives the hand-over up (the waiting run turned out not to be the removal's): the run goes on
// as any other, with its own console.
void Drop();
// The full path of the waiting run's executable; empty when it cannot be read.
std::wstring WaitingRunFile();
// Tells the waiting run the outcome (once; later calls do nothing). Never raises.
void Report(int code, const std::wstring& what) noexcept;
// The waiting run was asked to stop the removal.
bool StopRequested() noexcept;
// Waits until the waiting run has ended, for as long as that takes.
void WaitForWaitingRun();

// ---- both ----

// The hand-over option, as the waiting run writes it on the copy's command line.
inline constexpr const wchar_t* OptionName = L"handover";

} // namespace Handover
