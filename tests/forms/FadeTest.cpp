// The kit form's fades with Windows' client-area animations on and off: the shade fading in and
// out, and the cross-fade of a theme change, which repaints each step without dispatching a
// message (a dispatched message could free the form inside its own update).
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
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

// The program's pointer to user32's SetLayeredWindowAttributes, through which every call of the
// program goes: its import entry, or the slot of the delay-load library that the call resolves on
// first use.
extern "C" void* __imp_SetLayeredWindowAttributes;

// Records every alpha this program gives a layered window, in order and with its time, on the
// thread that gives it: while it lives, the program's pointer to SetLayeredWindowAttributes leads
// to it. A watch from another thread would see only what it happens to look at.
class TAlphaRecorder {
public:
    explicit TAlphaRecorder(HWND window) : FWindow(window)
    {
        DWORD old = 0;
        VirtualProtect(&__imp_SetLayeredWindowAttributes, sizeof(void*), PAGE_READWRITE, &old);
        FSaved = __imp_SetLayeredWindowAttributes;
        Current() = this;
        __imp_SetLayeredWindowAttributes = reinterpret_cast<void*>(&Record);
    }
    TAlphaRecorder(const TAlphaRecorder&) = delete;
    TAlphaRecorder& operator=(const TAlphaRecorder&) = delete;
    ~TAlphaRecorder()
    {
        __imp_SetLayeredWindowAttributes = FSaved;
        Current() = nullptr;
    }
    std::vector<int> Values;
    std::vector<ULONGLONG> Times;

private:
    using TSetLayered = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    static TAlphaRecorder*& Current()
    {
        static TAlphaRecorder* current = nullptr;
        return current;
    }
    // The function itself: a slot not resolved yet holds the delay-load stub, which would write
    // the function over the recorder when called.
    static TSetLayered Real()
    {
        static const auto real = reinterpret_cast<TSetLayered>(
            reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"user32.dll"), "SetLayeredWindowAttributes")));
        return real;
    }
    static BOOL WINAPI Record(HWND window, COLORREF key, BYTE alpha, DWORD flags)
    {
        if (TAlphaRecorder* r = Current(); r && window == r->FWindow && (flags & LWA_ALPHA)) {
            r->Values.push_back(alpha);
            r->Times.push_back(GetTickCount64());
        }
        return Real()(window, key, alpha, flags);
    }
    HWND FWindow;
    void* FSaved = nullptr;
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

    // In: from low up to 150 through values between, within the fade's ten steps (a slower
    // fade would take more), each new.
    std::optional<TAlphaRecorder> in(std::in_place, shade->Handle());
    ULONGLONG start = GetTickCount64();
    form->SetSmokeEffect(true);
    const ULONGLONG fadeIn = GetTickCount64() - start;
    const std::vector<int> inValues = in->Values;
    in.reset();
    ASSERT_GE(inValues.size(), 3u);
    EXPECT_LT(inValues.front(), 50);
    EXPECT_EQ(inValues.back(), 150);
    EXPECT_TRUE(std::is_sorted(inValues.begin(), inValues.end()));
    EXPECT_LE(inValues.size(), 11u);
    EXPECT_GE(fadeIn, 80u);
    EXPECT_TRUE(IsWindowVisible(shade->Handle()));

    // Out: down to nothing before it hides, within thirty steps.
    std::optional<TAlphaRecorder> out(std::in_place, shade->Handle());
    start = GetTickCount64();
    form->SetSmokeEffect(false);
    const ULONGLONG fadeOut = GetTickCount64() - start;
    const std::vector<int> outValues = out->Values;
    out.reset();
    ASSERT_GE(outValues.size(), 3u);
    EXPECT_LT(outValues.front(), 150);
    EXPECT_TRUE(std::is_sorted(outValues.rbegin(), outValues.rend()));
    EXPECT_EQ(outValues.back(), 0);
    EXPECT_LE(outValues.size(), 30u);
    EXPECT_GE(fadeOut, 250u);
    EXPECT_FALSE(IsWindowVisible(shade->Handle()));
}

TEST(KitFormFade, WithAnimationsOffTheShadeJumpsToItsEnd)
{
    TClientAnimations animations(false);
    TOwnedPtr<TFadeForm> form = ShownForm();
    TForm* shade = form->Smoke();
    shade->HandleNeeded();
    {
        // No value between: from its start straight to 150.
        TAlphaRecorder jump(shade->Handle());
        form->SetSmokeEffect(true);
        ASSERT_FALSE(jump.Values.empty());
        EXPECT_EQ(jump.Values.back(), 150);
        EXPECT_TRUE(std::all_of(jump.Values.begin(), jump.Values.end() - 1, [](int v) { return v == 0; }))
            << jump.Values.size() << " values";
    }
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
    auto* part = new TKitCounter(hidden.get());
    hidden->SetAllowThemeChangeAnimation(true);
    hidden->HandleNeeded();
    UseTheme(true);
    EXPECT_EQ(hidden->Color(), TColor(0x202020));
    EXPECT_TRUE(hidden->Painted.empty());
    EXPECT_EQ(part->Updates, 1) << "one update, no steps";
}
