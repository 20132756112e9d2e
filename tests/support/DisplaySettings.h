// The prefix's display settings for the programs a test starts: the system DPI (LogPixels),
// which each new process reads when it starts, so a test runs a program at 150 % this way. The
// setting is the prefix's, shared by every program: a test that changes it holds the display.
#pragma once
#include <windows.h>

namespace TestSupport {

// The LogPixels value for the life of the object; the old one (or none) back afterwards.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey, nullptr);
        DWORD size = sizeof FOld;
        FHadOld = RegQueryValueExW(FKey, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&FOld), &size) == ERROR_SUCCESS;
        RegSetValueExW(FKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~ScopedLogPixels()
    {
        if (FHadOld) RegSetValueExW(FKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&FOld), sizeof FOld);
        else RegDeleteValueW(FKey, L"LogPixels");
        RegCloseKey(FKey);
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

private:
    HKEY FKey = nullptr;
    DWORD FOld = 96;
    bool FHadOld = false;
};

} // namespace TestSupport
