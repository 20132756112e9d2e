// The screen object: the open forms in creation order, the active form, installed font
// families, monitors with their work areas and DPI.
#pragma once
#include <string>
#include <vector>
#include <windows.h>
#include "StringList.h"

namespace Platform {

class TForm;

struct TMonitor {
    HMONITOR Handle = nullptr;
    int MonitorNum = 0;
    RECT BoundsRect{};
    RECT WorkareaRect{};
    bool Primary = false;
    int PixelsPerInch = 96;
};

class TScreen {
public:
    int FormCount() const noexcept { return int(FForms.size()); }
    TForm* Forms(int index) const { return FForms.at(size_t(index)); }
    TForm* ActiveForm() const noexcept { return FActiveForm; }
    void SetActiveForm(TForm* form) noexcept { FActiveForm = form; }
    void AddForm(TForm* form);
    void RemoveForm(TForm* form) noexcept;

    // Installed font families, sorted, without duplicates or "@" vertical faces; read once.
    const TStringList& Fonts();
    // Forgets the font list (after AddFontMemResourceEx) so the next call reads it again.
    void ResetFonts() noexcept { FFontsRead = false; FFonts.Clear(); }
    // Whether Fonts() holds the family, as written. Asks for that family alone when the list has
    // not been read: listing every family costs a program's start-up about as much as making
    // its window.
    bool HasFont(const std::wstring& family);

    int MonitorCount();
    TMonitor Monitors(int index);
    TMonitor MonitorFromWindow(HWND window);
    TMonitor MonitorFromPoint(POINT point);
    TMonitor PrimaryMonitor();
    // Logical pixels per inch of the screen (96 at 100 %).
    int PixelsPerInch() const;
    int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
    int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
    RECT WorkAreaRect() const;
    RECT DesktopRect() const;

private:
    std::vector<TMonitor> ReadMonitors();
    std::vector<TForm*> FForms;      // not owned
    TForm* FActiveForm = nullptr;    // not owned
    TStringList FFonts;
    bool FFontsRead = false;
};

TScreen& Screen();

} // namespace Platform
