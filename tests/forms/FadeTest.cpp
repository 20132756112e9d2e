// The kit form's fades with Windows' client-area animations on and off: the shade fading in and
// out, and the cross-fade of a theme change, which repaints each step without dispatching a
// message (a dispatched message could free the form inside its own update).
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "Application.h"
#include "ClientAnimations.h"
#include "FormsSupport.h"
#include "Quen.Forms.h"
#include "TestEnvironment.h"

using namespace Platform;
using namespace Quen::Forms;
using FormsTest::PumpIdle;
using FormsTest::PumpUntil;
using FormsTest::UseTheme;
using Quen::ThemeManager::QNThemeType;
using TestSupport::TClientAnimations;

namespace {

// Watches a layered window's alpha from another thread while the UI thread is busy fading it.
class TAlphaWatch {
public:
    explicit TAlphaWatch(HWND window) : FWindow(window)
    {
        FThread = std::thread([this] {
            const ULONGLONG start = GetTickCount64();
            while (!FStop) {
                BYTE alpha = 0;
                DWORD flags = 0;
                if (GetLayeredWindowAttributes(FWindow, nullptr, &alpha, &flags) &&
                    (Values.empty() || Values.back() != alpha)) {
                    Values.push_back(alpha);
                    Times.push_back(GetTickCount64() - start);
                }
                Sleep(1);
            }
        });
    }
    TAlphaWatch(const TAlphaWatch&) = delete;
    TAlphaWatch& operator=(const TAlphaWatch&) = delete;
    ~TAlphaWatch() { Stop(); }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable()) FThread.join();
    }
    std::vector<int> Values;
    std::vector<ULONGLONG> Times;

private:
    HWND FWindow;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A kit form that records the colour of every paint and whether a posted message arrived.
class TFadeForm : public QNForm {
public:
    static constexpr UINT Probe = WM_APP + 0x55;
    explicit TFadeForm(TComponent* owner) : QNForm(owner)
    {
        OnThemeChange = [this](TObject*, QNThemeType kind) { Changes.push_back(kind); };
    }
    std::vector<TColor> Painted;
    std::vector<QNThemeType> Changes;
    bool ProbeArrived = false;

protected:
    void Paint() override
    {
        if (Painted.empty() || Painted.back() != Color()) Painted.push_back(Color());
        QNForm::Paint();
    }
    void WndProc(TMessage& m) override
    {
        if (m.Msg == Probe) ProbeArrived = true;
        QNForm::WndProc(m);
    }
};

class TKitCounter : public TComponent, public Quen::ThemeManager::IQNComponent {
public:
    explicit TKitCounter(TComponent* owner) : TComponent(owner) {}
    void UpdateTheme(bool) override { ++Updates; }
    int Updates = 0;
};

TOwnedPtr<TFadeForm> ShownForm()
{
    TOwnedPtr<TFadeForm> form(NewForm<TFadeForm>(nullptr));
    form->SetBounds(120, 100, 520, 360);
    form->Show();
    PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; });
    PumpIdle();
    return form;
}

struct ThemeScope {
    ~ThemeScope() { UseTheme(false); }
};

} // namespace

TEST(KitFormFade, TheShadeFadesInOverATenthAndOutOverThreeTenthsOfASecond)
{
    TClientAnimations animations(true);
    TOwnedPtr<TFadeForm> form = ShownForm();
    TForm* shade = form->Smoke();
    shade->HandleNeeded();

    TAlphaWatch in(shade->Handle());
    ULONGLONG start = GetTickCount64();
    form->SetSmokeEffect(true);
    const ULONGLONG fadeIn = GetTickCount64() - start;
    Sleep(5);
    in.Stop();
    // The watch may first see the shade's resting value; the fade itself starts low.
    auto low = std::find_if(in.Values.begin(), in.Values.end(), [](int v) { return v < 50; });
    ASSERT_NE(low, in.Values.end());
    EXPECT_GE(in.Values.end() - low, 3);
    EXPECT_EQ(in.Values.back(), 150);
    EXPECT_TRUE(std::is_sorted(low, in.Values.end()));
    EXPECT_GE(fadeIn, 80u);
    EXPECT_LT(fadeIn, 400u);
    EXPECT_TRUE(IsWindowVisible(shade->Handle()));

    TAlphaWatch out(shade->Handle());
    start = GetTickCount64();
    form->SetSmokeEffect(false);
    const ULONGLONG fadeOut = GetTickCount64() - start;
    Sleep(5);
    out.Stop();
    ASSERT_GE(out.Values.size(), 3u);
    EXPECT_EQ(out.Values.front(), 150);
    EXPECT_TRUE(std::is_sorted(out.Values.rbegin(), out.Values.rend()));
    EXPECT_EQ(out.Values.back(), 0);   // down to nothing before it hides
    EXPECT_GE(fadeOut, 250u);
    EXPECT_LT(fadeOut, 800u);
    EXPECT_FALSE(IsWindowVisible(shade->Handle()));
}

TEST(KitFormFade, WithAnimationsOffTheShadeJumpsToItsEnd)
{
    TClientAnimations animations(false);
    TOwnedPtr<TFadeForm> form = ShownForm();
    TForm* shade = form->Smoke();
    const ULONGLONG start = GetTickCount64();
    form->SetSmokeEffect(true);
    EXPECT_LT(GetTickCount64() - start, 60u);
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(shade->Handle(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 150);
    form->SetSmokeEffect(false);
    EXPECT_FALSE(IsWindowVisible(shade->Handle()));
}

TEST(KitFormFade, TheCrossFadePaintsItsStepsWithoutDispatchingAMessage)
{
    TClientAnimations animations(true);
    ThemeScope restore;
    TOwnedPtr<TFadeForm> form = ShownForm();
    auto* part = new TKitCounter(form.get());
    form->SetAllowThemeChangeAnimation(true);
    form->Painted.clear();
    form->Changes.clear();
    PostMessageW(form->Handle(), TFadeForm::Probe, 0, 0);

    UseTheme(true);
    // Nothing was dispatched during the update: the posted message still waits.
    EXPECT_FALSE(form->ProbeArrived);
    EXPECT_EQ(form->Color(), TColor(0x202020));
    EXPECT_EQ(form->CustomTitleBar()->BackgroundColor(), TColor(0x202020));
    ASSERT_EQ(form->Changes.size(), 1u);
    EXPECT_EQ(form->Changes[0], QNThemeType::AppTheme);
    // It painted on the way: a colour between the two and the new one last.
    ASSERT_GE(form->Painted.size(), 2u);
    EXPECT_EQ(form->Painted.back(), TColor(0x202020));
    const auto between = std::count_if(form->Painted.begin(), form->Painted.end(), [](TColor c) {
        return (c & 0xFF) < 0xF3 && (c & 0xFF) > 0x20;
    });
    EXPECT_GE(between, 1);
    EXPECT_GE(part->Updates, 2);   // the children follow each step
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 0);
    PumpUntil([&] { return form->ProbeArrived; }, 2000);
    EXPECT_TRUE(form->ProbeArrived);
}

TEST(KitFormFade, AHiddenFormOrAnAnimationOffChangesAtOnce)
{
    ThemeScope restore;
    TClientAnimations animations(true);
    TOwnedPtr<TFadeForm> hidden(NewForm<TFadeForm>(nullptr));
    hidden->SetAllowThemeChangeAnimation(true);
    hidden->HandleNeeded();
    const ULONGLONG start = GetTickCount64();
    UseTheme(true);
    EXPECT_LT(GetTickCount64() - start, 80u);
    EXPECT_EQ(hidden->Color(), TColor(0x202020));
    EXPECT_TRUE(hidden->Painted.empty());
}
