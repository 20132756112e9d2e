// The forms tests' process set-up (TestEnvironment.cpp) and what it offers the tests.
#pragma once
#include <string>
#include <vector>

namespace FormsTest {

// Messages of errors that reached the application's error hook.
std::vector<std::wstring>& ErrorMessages();
// Fixes the kit's theme: light or dark.
void UseTheme(bool dark);

} // namespace FormsTest
