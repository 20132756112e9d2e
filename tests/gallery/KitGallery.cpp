// The kit gallery: a kit form with nested layouts, opaque and translucent kit controls, the
// custom title bar and a running animation, to look at and to measure; its controls page shows
// every kit control in every state, labelled.
//   kitgallery [--page kit|controls] [--no-animation] [--screenshot FILE]
//              [--first-frame-event NAME] [--bench-slide] [--bench-idle SECONDS]
// --screenshot saves the window as a PNG once it has painted, then ends. --first-frame-event
// signals a named event when the first frame is on the screen (the start-up benchmark waits for
// it). --bench-slide moves a page of controls across its container in 50 steps and prints the
// time of each frame's work; --bench-idle prints the CPU time used while nothing moves.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "Application.h"
#include "Errors.h"
#include "Forms.h"
#include "GallerySections.h"
#include "KitClasses.h"
#include "Quen.Animation.Component.h"
#include "Quen.Forms.h"
#include "Quen.Layouts.h"
#include "Quen.ThemeManager.h"
#include "Runtime.h"
#include "TestDriver.h"
#include "Timers.h"

using namespace Platform;
using namespace Gallery;

namespace {

struct Options {
    bool Trace = false;
    std::wstring Page = L"kit";
    bool Animation = true;
    std::wstring Screenshot;
    std::wstring FirstFrameEvent;
    bool BenchSlide = false;
    int BenchIdle = 0;
};

Options ReadOptions()
{
    Options o;
    for (int i = 1; i <= ParamCount(); ++i) {
        std::wstring p = ParamStr(i);
        auto next = [&] { return i < ParamCount() ? ParamStr(++i) : std::wstring(); };
        if (p == L"--no-animation") o.Animation = false;
        else if (p == L"--trace") o.Trace = true;
        else if (p == L"--page") o.Page = next();
        else if (p == L"--screenshot") o.Screenshot = next();
        else if (p == L"--first-frame-event") o.FirstFrameEvent = next();
        else if (p == L"--bench-slide") o.BenchSlide = true;
        else if (p == L"--bench-idle") o.BenchIdle = std::max(1, _wtoi(next().c_str()));
    }
    return o;
}

double NowMs()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / frequency;
}

// --trace: where start-up spends its time and memory.
void Trace(const Options& o, const char* what)
{
    if (!o.Trace) return;
    static const double start = NowMs();
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::fprintf(stderr, "%8.1f ms  %6.1f MB  %s\n", NowMs() - start, double(pmc.WorkingSetSize) / 1048576.0, what);
}

double CpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

class TGalleryForm : public Quen::Forms::QNForm {
public:
    TGalleryForm(TComponent* owner, const Options& options) : QNForm(owner), FOptions(options)
    {
        SetCaption(L"Kit gallery");
        SetBorderStyle(TFormBorderStyle::Single);
        SetBorderIcons(biSystemMenu | biMinimize);
        SetPosition(TPosition::ScreenCenter);
        // The controls page shows every control in every state: two wide columns.
        if (options.Page == L"controls") SetClientSize(1240, 770);
        else SetClientSize(940, 620);
        Root = new Quen::Layouts::QNLayout(this);
        Root->SetParent(this);
        Root->SetAlign(TAlign::Client);
        Root->MarginsFill()->SetAround(12);
        if (options.Page == L"controls") HasContent = BuildControlSections(*this, *Root);
        else BuildFoundationSection(*this, *Root, options.Animation);
    }

    bool HasContent = true;

    Quen::Layouts::QNLayout* Root;

protected:
    void Paint() override
    {
        QNForm::Paint();
        if (!FFirstFrameDone) {
            FFirstFrameDone = true;
            if (!FOptions.FirstFrameEvent.empty()) {
                // Signalled after the frame is drawn: the children paint themselves first.
                PostMessageW(Handle(), WM_APP + 7, 0, 0);
            }
        }
    }
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_APP + 7) {
            KernelHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, FOptions.FirstFrameEvent.c_str()));
            if (event) SetEvent(event.Get());
            return;
        }
        QNForm::WndProc(m);
    }

private:
    const Options& FOptions;
    bool FFirstFrameDone = false;
};

// The slide of the wizard's page change, measured: 50 frames of layout, redraw and presenting
// of a page of about 20 kit controls moving across its container.
void BenchSlide(TGalleryForm& form)
{
    TControl* container = nullptr;
    Quen::Controls::QNWindowsControl* page = BuildSlidePage(form, *form.Root, container);
    Application().ProcessMessages();
    std::vector<double> frames, moves;
    const int width = container->Width();
    for (int step = 0; step < 50; ++step) {
        const double start = NowMs();
        // ReverseExpo from the right edge to 0, as the wizard's page animation moves it.
        const int left = int(std::lround(width - Quen::Animation::Component::Easing(
                                                         Quen::Types::QNAnimationKind::ReverseExpo, step, 50, width)));
        page->SetLeft(left);
        const double moved = NowMs();
        UpdateWindow(form.Handle());
        frames.push_back(NowMs() - start);
        moves.push_back(moved - start);
        Application().ProcessMessages();
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double f : frames) total += f;
    std::printf("slide: %zu frames, %d controls, mean %.2f ms, median %.2f ms, max %.2f ms per frame\n", frames.size(),
                CountControls(*page), total / double(frames.size()), sorted[sorted.size() / 2], sorted.back());
    double moving = 0;
    for (double m : moves) moving += m;
    std::printf("slide: of which %.2f ms moving and redrawing, the rest painting the windows\n", moving / double(moves.size()));
    std::printf("slide: %.0f frames/s of UI-thread work at the mean\n", 1000.0 / (total / double(frames.size())));
}

void BenchIdle(TGalleryForm&, int seconds)
{
    // Let start-up settle, then measure a stretch where nothing moves.
    const double settle = NowMs() + 1000;
    while (NowMs() < settle) Application().HandleMessage();
    const double cpu0 = CpuMs(), wall0 = NowMs();
    TTimer stop(nullptr);
    bool done = false;
    stop.SetInterval(unsigned(seconds) * 1000);
    stop.SetOnTimer([&](TObject*) { done = true; });
    while (!done) Application().HandleMessage();
    const double cpu = CpuMs() - cpu0, wall = NowMs() - wall0;
    std::printf("idle: %.0f ms CPU over %.0f ms (%.2f %%)\n", cpu, wall, 100.0 * cpu / wall);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Options options = ReadOptions();
    Trace(options, "entry");
    Quen::ThemeManager::CreateThemeManager();
    Trace(options, "theme manager");
    Application().Initialize();
    Trace(options, "application");
    Quen::RegisterKitClasses();
    // The program's own icon font, as the uninstaller registers it at start.
    std::vector<uint8_t> font = LoadResourceBytes(L"font_segoe");
    DWORD fonts = 0;
    FontResource iconFont(AddFontMemResourceEx(font.data(), DWORD(font.size()), nullptr, &fonts));
    if (iconFont) Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
    Trace(options, "icon font");
    int code = 0;
    try {
        auto* form = Application().CreateForm<TGalleryForm>(nullptr, options);
        if (!form->HasContent) return 2;   // a page with nothing on it yet
        Trace(options, "form made");
        // A photograph shows the states the page puts its controls in, not one the pointer
        // happens to give a control it rests on.
        if (!options.Screenshot.empty()) SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        form->Show();
        Trace(options, "form shown");
        if (options.Trace) {
            Application().ProcessMessages();
            Trace(options, "first frame");
            Halt(0);
        }
        if (options.BenchSlide) {
            BenchSlide(*form);
            Halt(0);
        }
        if (options.BenchIdle) {
            BenchIdle(*form, options.BenchIdle);
            Halt(0);
        }
        if (!options.Screenshot.empty()) {
            // Long enough for the first frames of the animation and the controls to settle.
            const double until = NowMs() + 600;
            while (NowMs() < until) {
                Application().ProcessMessages();
                Sleep(5);
            }
            SetForegroundWindow(form->Handle());
            Application().ProcessMessages();
            Driver::Screenshot(form->Handle(), options.Screenshot);
            Halt(0);
        }
        Application().Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kitgallery: %s\n", e.what());
        code = 1;
    }
    return code;
}
