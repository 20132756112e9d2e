// Windows' client-area animation setting (SPI_SETCLIENTAREAANIMATION), held for a scope and given
// back afterwards. It is one setting for the whole prefix, read by every animation of the kit and
// the framework (they jump to their end when it is off), and a fresh prefix has it on: a test whose
// outcome depends on it sets it itself, and holds the test lock "display", as every test that
// switches it does, so that no other test program sees it switched.
#pragma once
#include <windows.h>

namespace TestSupport {

class TClientAnimations {
public:
    explicit TClientAnimations(bool enabled)
    {
        SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &FSaved, 0);
        Set(enabled);
    }
    TClientAnimations(const TClientAnimations&) = delete;
    TClientAnimations& operator=(const TClientAnimations&) = delete;
    ~TClientAnimations() { Set(FSaved != FALSE); }

    // Not written to the profile: the prefix's own value comes back with its next session.
    static void Set(bool enabled)
    {
        SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<void*>(INT_PTR(enabled)), 0);
    }
    static bool Enabled()
    {
        BOOL enabled = TRUE;
        SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0);
        return enabled != FALSE;
    }

private:
    BOOL FSaved = TRUE;
};

} // namespace TestSupport
