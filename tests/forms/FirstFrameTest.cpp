// A form that shows its first frame before the windows of its controls exist: the frame holds
// every control (windowed ones and the graphic ones on them), the windows come right after it
// and show the same pixels, and a form with a control that needs its window shows as usual.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "Application.h"
#include "Controls.h"
#include "Forms.h"
#include "FormsSupport.h"
#include "WindowPixels.h"

using namespace Platform;
using FormsTest::PumpIdle;
using FormsTest::PumpUntil;
using TestSupport::WindowPixels;

namespace {

// A block of one colour with a frame of another; it counts the paints it made with and without
// its window.
class TBlock : public TCustomControl {
public:
    TBlock(TComponent* owner, TColor fill, bool paintsWithoutWindow = true)
        : TCustomControl(owner), Fill(fill), FWithoutWindow(paintsWithoutWindow)
    {
    }
    bool PaintsWithoutWindow() const noexcept override { return FWithoutWindow; }
    TColor Fill;
    int PaintsBeforeWindow = 0, PaintsInWindow = 0;

protected:
    void Paint() override
    {
        ++(HandleAllocated() ? PaintsInWindow : PaintsBeforeWindow);
        Canvas().Brush().SetStyle(TBrushStyle::Solid);
        Canvas().Brush().SetColor(clBlack);
        Canvas().FillRect(RECT{0, 0, Width(), Height()});
        Canvas().Brush().SetColor(Fill);
        Canvas().FillRect(RECT{2, 2, Width() - 2, Height() - 2});
    }

private:
    bool FWithoutWindow;
};

class TDot : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint(TCanvas& canvas) override
    {
        canvas.Brush().SetStyle(TBrushStyle::Solid);
        canvas.Brush().SetColor(TColor(0x00FF00));
        canvas.FillRect(RECT{0, 0, Width(), Height()});
    }
};

// Keeps what its first paint left on the screen, and whether the controls had windows then.
class TFirstFrameForm : public TForm {
public:
    using TForm::TForm;
    std::vector<uint32_t> FirstFrame;
    std::vector<TControl*> Watched;
    std::vector<bool> HadWindowsAtFirstFrame;

protected:
    void WndProc(TMessage& m) override
    {
        TForm::WndProc(m);
        if (m.Msg != WM_PAINT || !FirstFrame.empty()) return;
        FirstFrame = WindowPixels(Handle());
        for (TControl* c : Watched) HadWindowsAtFirstFrame.push_back(c->HandleAllocated());
    }
};

struct TScene {
    TOwnedPtr<TFirstFrameForm> Form;
    TBlock* Outer = nullptr;
    TBlock* Inner = nullptr;
    TBlock* Side = nullptr;
    TDot* Dot = nullptr;
};

// A form with a block holding a block and a graphic dot, and a block beside it that overlaps
// the first (the later one is above).
TScene MakeScene(bool sidePaintsWithoutWindow)
{
    TScene s;
    s.Form.reset(NewForm<TFirstFrameForm>(nullptr));
    s.Form->SetBorderStyle(TFormBorderStyle::Single);
    s.Form->SetClientSize(300, 200);
    s.Form->SetColor(TColor(0xE0E0E0));
    s.Form->SetFirstFrameBeforeControls(true);
    s.Outer = new TBlock(s.Form.get(), TColor(0x0000FF));
    s.Outer->SetParent(s.Form.get());
    s.Outer->SetBounds(20, 20, 160, 120);
    s.Inner = new TBlock(s.Form.get(), TColor(0xFF0000));
    s.Inner->SetParent(s.Outer);
    s.Inner->SetBounds(30, 30, 60, 50);
    s.Dot = new TDot(s.Form.get());
    s.Dot->SetParent(s.Outer);
    s.Dot->SetBounds(100, 10, 20, 20);
    s.Side = new TBlock(s.Form.get(), TColor(0x00FFFF), sidePaintsWithoutWindow);
    s.Side->SetParent(s.Form.get());
    s.Side->SetBounds(150, 60, 120, 100);
    s.Form->Watched = {s.Outer, s.Inner, s.Side};
    return s;
}

bool AllHaveWindows(const TScene& s)
{
    return s.Outer->HandleAllocated() && s.Inner->HandleAllocated() && s.Side->HandleAllocated();
}

// Shows the form and runs the loop until its first paint has been seen.
bool ShowUntilFirstFrame(const TScene& s)
{
    s.Form->Show();
    return PumpUntil([&] { return !s.Form->FirstFrame.empty(); });
}

} // namespace

TEST(FirstFrame, HoldsEveryControlBeforeTheirWindowsAndTheWindowsShowTheSamePixels)
{
    TScene s = MakeScene(true);
    ASSERT_TRUE(ShowUntilFirstFrame(s));
    EXPECT_EQ(s.Form->HadWindowsAtFirstFrame, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(s.Outer->PaintsBeforeWindow, 1);
    // The windows come right after that frame, and each paints itself then.
    ASSERT_TRUE(PumpUntil([&] { return AllHaveWindows(s); }));
    PumpIdle();
    EXPECT_GT(s.Inner->PaintsInWindow, 0);
    EXPECT_GT(s.Side->PaintsInWindow, 0);
    const std::vector<uint32_t> later = WindowPixels(s.Form->Handle());
    ASSERT_EQ(later.size(), s.Form->FirstFrame.size());
    EXPECT_TRUE(later == s.Form->FirstFrame);
    // Spot checks of the frame: the inner block, the dot on the outer one, the side block over
    // the outer one, the form around them.
    const int width = s.Form->ClientRect().right;
    auto at = [&](int x, int y) { return s.Form->FirstFrame[size_t(y) * size_t(width) + size_t(x)]; };
    EXPECT_EQ(at(20 + 30 + 10, 20 + 30 + 10), 0x0000FFu);   // blue, read as 0x00RRGGBB
    EXPECT_EQ(at(20 + 100 + 5, 20 + 10 + 5), 0x00FF00u);
    EXPECT_EQ(at(160, 100), 0xFFFF00u);
    EXPECT_EQ(at(5, 5), 0xE0E0E0u);
}

TEST(FirstFrame, AControlThatNeedsItsWindowShowsTheFormWithEveryWindowMade)
{
    TScene s = MakeScene(false);
    ASSERT_TRUE(ShowUntilFirstFrame(s));
    EXPECT_EQ(s.Form->HadWindowsAtFirstFrame, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(s.Outer->PaintsBeforeWindow, 0);
}

TEST(FirstFrame, AControlAskedForItsWindowEarlyHasItAndTheFocusWaitsForTheWindows)
{
    TScene s = MakeScene(true);
    s.Side->SetTabStop(true);
    s.Form->SetActiveControl(s.Side);
    s.Form->OnShow = [&](TObject*) { s.Inner->HandleNeeded(); };
    ASSERT_TRUE(ShowUntilFirstFrame(s));
    // Asking for the inner block's window made its parent's too; the side block waited.
    EXPECT_EQ(s.Form->HadWindowsAtFirstFrame, (std::vector<bool>{true, true, false}));
    ASSERT_TRUE(PumpUntil([&] { return AllHaveWindows(s); }));
    PumpIdle();
    EXPECT_EQ(GetFocus(), s.Side->Handle());
}
