#include "FrameworkSupport.h"
#include <gtest/gtest.h>

namespace FrameworkTest {

std::vector<std::wstring>& HookMessages()
{
    static std::vector<std::wstring> messages;
    return messages;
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
