// Shared pieces of the framework tests: the application is initialised once, and the
// unhandled-error hook records messages instead of showing a box.
#pragma once
#include <string>
#include <vector>
#include "Application.h"
#include "TestSupport.h"

namespace FrameworkTest {

// Messages that reached the application's hook since the last Clear.
std::vector<std::wstring>& HookMessages();
using TestSupport::PumpUntil;

} // namespace FrameworkTest
