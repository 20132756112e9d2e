/*
 * Answers questions about the display by asking Windows, and keeps a list of the program's forms.
 * Font families are cached after the first full read until ResetFonts, whereas monitors are
 * enumerated afresh on each call, so a changed display setup shows at once. The monitor lookups
 * get a handle from Windows and then pick the matching description out of that fresh list. Both
 * enumerations hand their result vector to a callback through the LPARAM.
 */
#include "Screen.h"
#include <algorithm>
#include "Graphics.h"
#include "Handles.h"
#include "Strings.h"

namespace Platform {

TScreen& Screen()
{
    static TScreen screen;
    return screen;
}

void TScreen::AddForm(TForm* form)
{
    if (std::find(FForms.begin(), FForms.end(), form) == FForms.end()) FForms.push_back(form);
}

void TScreen::RemoveForm(TForm* form) noexcept
{
    // Clearing FActiveForm along with the list entry keeps ActiveForm from returning a form that
    // has left the list.
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    if (FActiveForm == form) FActiveForm = nullptr;
}

namespace {
// Enumeration callbacks are called by Windows: a failed push_back stops the enumeration
// instead of unwinding through it, and the caller sees a shorter list.
int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM l)
{
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(l);
    try {
        if (lf->lfFaceName[0] != L'@') names->push_back(lf->lfFaceName);
    } catch (...) {
        return 0;
    }
    return 1;
}
} // namespace

bool TScreen::HasFont(const std::wstring& family)
{
    if (FFontsRead) return FFonts.IndexOf(family) >= 0;
    // A face name longer than LOGFONT holds cannot name an installed family, and a cut one
    // could name another.
    if (family.empty() || family.size() >= LF_FACESIZE) return false;
    std::vector<std::wstring> names;
    {
        WindowDC dc(nullptr);
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        // At most 31 characters are copied into the zeroed array, so the name stays terminated. A
        // filled face name limits the enumeration to that family.
        family.copy(lf.lfFaceName, LF_FACESIZE - 1);
        EnumFontFamiliesExW(dc.Get(), &lf, CollectFamily, reinterpret_cast<LPARAM>(&names), 0);
    }
    return std::find(names.begin(), names.end(), family) != names.end();
}

const TStringList& TScreen::Fonts()
{
    if (!FFontsRead) {
        std::vector<std::wstring> names;
        {
            WindowDC dc(nullptr);
            LOGFONTW lf{};
            // With an empty face name and DEFAULT_CHARSET, Windows reports each family once per
            // character set, hence the duplicates removed below.
            lf.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(dc.Get(), &lf, CollectFamily, reinterpret_cast<LPARAM>(&names), 0);
        }
        // std::unique drops only neighbouring duplicates, so the sort has to come first.
        std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
            return AsciiLower(a) < AsciiLower(b);
        });
        names.erase(std::unique(names.begin(), names.end(),
                                [](const std::wstring& a, const std::wstring& b) { return SameText(a, b); }),
                    names.end());
        FFonts.Clear();
        for (auto& n : names) FFonts.Add(n);
        // Set last: if an allocation throws earlier, the next call reads the list again, and the
        // Clear above drops what was half filled.
        FFontsRead = true;
    }
    return FFonts;
}

namespace {
TMonitor Describe(HMONITOR h, int index)
{
    TMonitor m;
    m.Handle = h;
    m.MonitorNum = index;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(h, &info)) {
        m.BoundsRect = info.rcMonitor;
        m.WorkareaRect = info.rcWork;
        m.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    }
    m.PixelsPerInch = ScreenPixelsPerInch();
    return m;
}

BOOL CALLBACK CollectMonitor(HMONITOR h, HDC, LPRECT, LPARAM l)
{
    auto* list = reinterpret_cast<std::vector<TMonitor>*>(l);
    try {
        // The size before the push is the index, so MonitorNum runs 0, 1, 2 in enumeration order.
        list->push_back(Describe(h, int(list->size())));
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}
} // namespace

std::vector<TMonitor> TScreen::ReadMonitors()
{
    std::vector<TMonitor> list;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

int TScreen::MonitorCount()
{
    return int(ReadMonitors().size());
}

TMonitor TScreen::Monitors(int index)
{
    auto list = ReadMonitors();
    // A negative index turns into a huge size_t, so at() throws for it as it does for one past the
    // end.
    return list.at(size_t(index));
}

namespace {
TMonitor Find(std::vector<TMonitor> list, HMONITOR h)
{
    for (auto& m : list)
        if (m.Handle == h) return m;
    // With no match the first monitor stands in; an empty list gives a default TMonitor with a
    // null handle.
    return list.empty() ? TMonitor{} : list.front();
}
} // namespace

TMonitor TScreen::MonitorFromWindow(HWND window)
{
    return Find(ReadMonitors(), ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

TMonitor TScreen::MonitorFromPoint(POINT point)
{
    return Find(ReadMonitors(), ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST));
}

TMonitor TScreen::PrimaryMonitor()
{
    // The primary monitor's top left corner is the origin of the desktop coordinates.
    return Find(ReadMonitors(), ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

int TScreen::PixelsPerInch() const
{
    return ScreenPixelsPerInch();
}

RECT TScreen::WorkAreaRect() const
{
    // The whole screen is the answer that remains if the call fails.
    RECT r{0, 0, Width(), Height()};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

RECT TScreen::DesktopRect() const
{
    // The origin can be negative: with a 1920 wide monitor left of an equal primary, x is -1920,
    // the width 3840 and the right edge 1920.
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

} // namespace Platform
