// The real uninstaller with measuring hooks (scripts/bench-wizard.sh runs it; not a test). It is
// the program itself, started against an install, plus:
//   --first-frame-event NAME   signals the named event once the Welcome page's first frame is on
//                              the screen (StartupBench waits for it)
//   --bench-slide              slides pages in the real window 6 times and prints the frames that
//                              reached the screen and the UI-thread work of each
//   --bench-idle SECONDS       prints the CPU time used while the Welcome page sits idle
//   --bench-menu               opens the language menu and prints the peak working set before
//                              and after
//   --bench-run                presses Uninstall, and prints the peak working set once the
//                              result page shows (the whole interactive run), and the longest
//                              time the window took to answer a message meanwhile (another
//                              thread asks every 5 ms)
// Each bench closes the window when it is done.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>
#include "Application.h"
#include "DllSearch.h"
#include "FrameClock.h"
#include "Handles.h"
#include "MainUnit.h"
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.Layouts.h"
#include "Quen.PopupMenu.h"
#include "Runtime.h"
#include "TestSupport.h"

// As in the program's own entry: before anything else runs, every library comes from System32.
namespace {
[[gnu::constructor(101)]] void LibrariesFromSystem32Only() { Platform::LoadLibrariesFromSystem32Only(); }
} // namespace

using namespace Platform;

namespace {
struct Options {
    std::wstring FirstFrameEvent;
    bool Slide = false, Run = false, Menu = false;
    int Idle = 0;
};

Options ReadOptions()
{
    Options o;
    for (int i = 1; i <= ParamCount(); ++i) {
        const std::wstring p = ParamStr(i);
        auto next = [&] { return i < ParamCount() ? ParamStr(++i) : std::wstring(); };
        if (p == L"--first-frame-event") o.FirstFrameEvent = next();
        else if (p == L"--bench-slide") o.Slide = true;
        else if (p == L"--bench-run") o.Run = true;
        else if (p == L"--bench-menu") o.Menu = true;
        else if (p == L"--bench-idle") o.Idle = std::max(1, _wtoi(next().c_str()));
    }
    return o;
}

double NowMs() { return double(MonotonicMicroseconds()) / 1000.0; }

double CpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

// Runs the loop until done() holds, waking every 50 ms at the most when no message comes: few
// wakeups of its own, so the idle figures are the wizard's.
void PumpUntil(const std::function<bool()>& done)
{
    TestSupport::PumpUntil(done, INFINITE, 50);
}

TControl* Page(MainUnit::TUninstaller& w, int tag)
{
    for (int i = 0; i < w.Panels_Container->ControlCount(); ++i)
        if (w.Panels_Container->Controls(i)->Tag() == tag) return w.Panels_Container->Controls(i);
    return nullptr;
}

// One frame: the clock calls the first subscription before the slide's step and the second
// after it; the second paints what the step changed, so the frame is on the screen when it returns.
void BenchSlide(MainUnit::TUninstaller& w)
{
    std::printf("page slide in the wizard (0.5 s, ReverseExpo), 6 slides\n");
    TControl* pages[2] = {Page(w, 1), Page(w, 4)};
    for (int slide = 0; slide < 6; ++slide) {
        TControl* in = pages[(slide + 1) % 2];
        TControl* out = pages[slide % 2];
        std::vector<double> work;
        double frameStart = 0, first = 0, last = 0;
        int lastLeft = -1;
        auto before = FrameClock().Subscribe([&](int64_t) { frameStart = NowMs(); });
        w.SlideInPage(in, out);
        auto after = FrameClock().Subscribe([&](int64_t) {
            if (in->Left() == lastLeft) return;
            lastLeft = in->Left();
            RedrawWindow(w.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            const double end = NowMs();
            if (work.empty()) first = frameStart;
            last = end;
            work.push_back(end - frameStart);
        });
        PumpUntil([&] { return !w.PanelAnimate->Running(); });
        after.Reset();
        before.Reset();
        const double mean = work.empty() ? 0 : [&] { double s = 0; for (double x : work) s += x; return s / double(work.size()); }();
        const double worst = work.empty() ? 0 : *std::max_element(work.begin(), work.end());
        const double seconds = (last - first) / 1000.0;
        std::printf("  slide %d: %zu frames on screen in %.0f ms = %.0f frames/s; UI work per frame mean %.2f ms, max %.2f ms\n",
                    slide + 1, work.size(), last - first, seconds > 0 ? double(work.size()) / seconds : 0.0, mean, worst);
    }
    std::fflush(stdout);
}

void BenchIdle(int seconds)
{
    const double cpu = CpuMs(), start = NowMs();
    PumpUntil([&] { return NowMs() - start >= seconds * 1000.0; });
    const double used = CpuMs() - cpu, wall = NowMs() - start;
    std::printf("idle Welcome page for %d s: %.1f ms CPU = %.2f %% of one core\n", seconds, used, used * 100.0 / wall);
    std::fflush(stdout);
}

double PeakMb()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return double(pmc.PeakWorkingSetSize) / 1048576.0;
}

void BenchMenu(MainUnit::TUninstaller& w)
{
    const double before = PeakMb();
    const RECT r = w.QNButton2->BoundsRect();
    POINT below{r.left, r.bottom};
    ClientToScreen(w.QNButton2->Parent()->Handle(), &below);
    w.PickLang->Popup(below.x, below.y);
    const double start = NowMs();
    PumpUntil([&] { return NowMs() - start >= 1500; });
    const double open = PeakMb();
    w.PickLang->CloseMenu(true);
    PumpUntil([&] { return NowMs() - start >= 2000; });
    std::printf("language menu: peak working set %.1f MB before it opened, %.1f MB with it open (+%.1f MB)\n", before,
                open, open - before);
    std::fflush(stdout);
}

void BenchRun(MainUnit::TUninstaller& w)
{
    std::atomic<bool> done{false}, ended{false};
    std::atomic<int> answers{0};
    double longest = 0;
    const HWND window = w.Handle();
    std::thread pinger([&] {
        while (!done) {
            const double start = NowMs();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
            longest = std::max(longest, NowMs() - start);
            ++answers;
            Sleep(5);
        }
        ended = true;
    });
    w.GoNext();
    PumpUntil([] { return MainUnit::RunState.CurrentPage == 4 || MainUnit::RunState.CurrentPage == 5; });
    done = true;
    // The last question may be waiting for this thread to take messages.
    PumpUntil([&] { return ended.load(); });
    pinger.join();
    std::printf("longest time the window took to answer during the removal: %.0f ms (%d answers)\n", longest, answers.load());
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("whole interactive run (Welcome, Uninstall, %s): peak working set %.1f MB\n",
                MainUnit::RunState.CurrentPage == 4 ? "Success" : "Error", double(pmc.PeakWorkingSetSize) / 1048576.0);
    std::fflush(stdout);
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    static const Options options = ReadOptions();
    MainUnit::WizardHooks().FirstFrame = [](HWND) {
        if (!options.FirstFrameEvent.empty()) {
            KernelHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, options.FirstFrameEvent.c_str()));
            if (event) SetEvent(event.Get());
        }
        MainUnit::TUninstaller* w = MainUnit::Uninstaller();
        if (!w || !(options.Slide || options.Idle || options.Run || options.Menu)) return;
        // The first frame comes before the controls' windows, which are made right after it: the
        // benches start from the window as a person finds it, every control there and painted.
        PumpUntil([&] { return w->Navigation_Next->HandleAllocated(); });
        RedrawWindow(w->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Application().ProcessMessages();
        if (options.Menu) BenchMenu(*w);
        if (options.Idle) BenchIdle(options.Idle);
        if (options.Slide) BenchSlide(*w);
        if (options.Run) BenchRun(*w);
        w->Close();
    };
    return MainUnit::Run();
}
