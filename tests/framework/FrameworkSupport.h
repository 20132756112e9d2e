// Shared pieces of the framework tests: the application is initialised once, and the
// unhandled-error hook records messages instead of showing a box.
#pragma once
#include <string>
#include <vector>
#include "Application.h"

namespace FrameworkTest {

// Messages that reached the application's hook since the last Clear.
std::vector<std::wstring>& HookMessages();
// Runs the message loop until done() or the timeout (milliseconds); false on timeout.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace FrameworkTest
