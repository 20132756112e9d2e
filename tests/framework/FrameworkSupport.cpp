/*
 * Gives the tests one list of unhandled exception messages and a bounded message pump, and
 * registers a test environment that initialises the application and points its exception hook at
 * that list.
 */
#include "FrameworkSupport.h"
#include <gtest/gtest.h>

namespace FrameworkTest {

std::vector<std::wstring>& HookMessages()
{
    static std::vector<std::wstring> messages;
    return messages;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps to zero between the two
        // readings.
        if (int(GetTickCount() - start) > timeoutMs) return false;
        Platform::Application().ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

namespace {
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Platform::Application().Initialize();
        Platform::Application().SetOnException([](const std::exception_ptr& e) {
            HookMessages().push_back(Platform::ExceptionMessage(e));
        });
    }
};
[[maybe_unused]] auto* const Environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

} // namespace FrameworkTest
