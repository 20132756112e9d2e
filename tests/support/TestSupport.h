// What many test programs need alike: the process's environment, a message loop run until a
// condition holds, pictures of the screen, and PNG files of bitmaps (the photographs the GUI tests
// leave beside the programs).
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include "Graphics.h"

namespace TestSupport {

// The value of an environment variable of this process; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

// Long enough for a slow machine under Wine; a wait that runs out fails its test.
constexpr DWORD DefaultWaitMs = 10000;

// Runs the message loop until done() holds, at most timeoutMs (INFINITE: no limit); true when
// done() held. Between rounds it sleeps until a message comes, at most sliceMs, so a condition
// that changes without a message (another thread, the clock) is looked at that often.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = DefaultWaitMs, DWORD sliceMs = 5);

// What the screen shows in area (screen coordinates), other windows over it included.
std::unique_ptr<Platform::TBitmap> CaptureScreen(const RECT& area,
                                                 Platform::TPixelFormat format = Platform::TPixelFormat::pf32bit);

// Writes the bitmap as a PNG file: its alpha where the bitmap defines one (premultiplied or
// straight), opaque otherwise. False when GDI+ cannot encode or write it.
bool SavePng(const Platform::TBitmap& bitmap, const std::wstring& path);

} // namespace TestSupport
