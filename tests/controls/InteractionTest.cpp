// Interaction states, keys and the focus line, scaling and DPI, the stored picture list, high
// contrast, and the form's notifications passed down the tree, on real windows.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include "ControlsSupport.h"
#include "Quen.Graphics.h"
#include "Errors.h"
#include "Quen.Layouts.h"

using namespace Platform;
using namespace ControlsTest;
using Quen::Colors::QNControlState;
using Quen::Controls::QNFocusFlag;
using Quen::Controls::QNFocusFlags;
using Quen::Controls::QNPictureList;
using Quen::Controls::QNSideValues;

namespace {
// A and B are plain pointers to controls created with Form as their owner, so use them only while
// Form is alive.
struct Pair {
    TOwnedPtr<TForm> Form;
    TProbe* A;
    TProbe* B;
};

// The probes sit side by side without overlapping, A over x 10 to 90 and B over x 110 to 190, in
// different greys so that a pixel tells which one painted it. Only A has the automatic focus line
// switched on.
Pair TwoProbes()
{
    Pair p;
    p.Form = ShownForm(200, 100);
    p.A = new TProbe(p.Form.get(), 0xC0C0C0);
    p.A->SetBounds(10, 10, 80, 40);
    p.A->SetParent(p.Form.get());
    p.B = new TProbe(p.Form.get(), 0x808080);
    p.B->SetBounds(110, 10, 80, 40);
    p.B->SetParent(p.Form.get());
    p.A->SetAutoFocusLine(true);
    return p;
}

// The casts to short let negative coordinates survive the packing: -20 becomes the low word
// 0xFFEC, which a window procedure reads back as -20.
LPARAM At(int x, int y) { return MAKELPARAM(short(x), short(y)); }
}

// SendMessageW returns only after the window has handled the message, so each state can be checked
// at once without pumping. The real mouse pointer is not moved.
TEST_F(KitControls, PressAndReleaseOutsideLeaveTheControlNotHovered)
{
    Pair p = TwoProbes();
    HWND a = p.A->Handle();
    SendMessageW(a, WM_MOUSEMOVE, 0, At(5, 5));
    EXPECT_EQ(p.A->InteractionState(), QNControlState::Hover);
    SendMessageW(a, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    EXPECT_EQ(p.A->InteractionState(), QNControlState::Press);
    EXPECT_EQ(p.A->PreviousInteractionState(), QNControlState::Hover);
    SendMessageW(a, WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(p.A->InteractionState(), QNControlState::Hover);
    SendMessageW(a, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // A is 80 by 40, so this point is outside it on both axes. The release still goes to A, as it
    // would while A holds the capture, and the position has to decide between Hover and None.
    SendMessageW(a, WM_LBUTTONUP, 0, At(-20, 60));   // dragged off and released there
    EXPECT_EQ(p.A->InteractionState(), QNControlState::None);
    // A press that loses the capture (a window took it) ends too.
    SendMessageW(a, WM_MOUSEMOVE, 0, At(5, 5));
    SendMessageW(a, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // Windows tells the window that it has lost the capture, and no button-up message follows. The
    // check rules out Press alone, so either Hover or None passes.
    ReleaseCapture();
    EXPECT_NE(p.A->InteractionState(), QNControlState::Press);
    // Disabling ends every state.
    SendMessageW(a, WM_MOUSEMOVE, 0, At(5, 5));
    // The mouse move before this puts A back into Hover, so that disabling it has a state to end.
    p.A->SetEnabled(false);
    EXPECT_EQ(p.A->InteractionState(), QNControlState::None);
}

TEST_F(KitControls, FocusFromTheKeyboardShowsTheFocusLineAndAClickRemovesIt)
{
    Pair p = TwoProbes();
    p.B->SetFocus();
    p.Form->SelectNext(p.B, true);   // Tab from B goes round to A
    ASSERT_TRUE(p.A->Focused());
    EXPECT_TRUE(p.A->EnteredByKeyboard());
    Pump(20);
    // The line: 2 pixels in the theme's text colour along the client rectangle's left edge.
    const TColor line = Quen::Colors::ResolveColor(Quen::ThemeManager::ThemeManager().SystemColor->ForeGround());
    EXPECT_TRUE(NearColor(ScreenPixel(p.A->Handle(), 0, 20), line, 40)) << std::hex << ScreenPixel(p.A->Handle(), 0, 20);
    EXPECT_TRUE(NearColor(ScreenPixel(p.A->Handle(), 40, 20), 0xC0C0C0));   // inside: the control's own colour
    EXPECT_TRUE(NearColor(ScreenPixel(p.A->Handle(), 79, 20), line, 40)) << "and along the right edge";
    // What it asks of GDI+: a pen of 2 pixels whose middle runs one pixel inside the client area,
    // anti-aliased and moved half a pixel, so that it covers whole pixels (crisp where Windows'
    // GDI+ smooths).
    std::vector<Quen::Graphics::QNShapeCall> calls;
    Quen::Graphics::GraphicsHooks().ShapeDrawn = [&](const Quen::Graphics::QNShapeCall& c) { calls.push_back(c); };
    p.A->Invalidate();
    Quen::Graphics::GraphicsHooks().ShapeDrawn = nullptr;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Kind, Quen::Graphics::QNShapeCall::TKind::Stroke);
    EXPECT_EQ(calls[0].PixelOffsetMode, 3);   // PixelOffsetModeNone: centres on whole coordinates
    EXPECT_EQ(calls[0].ShiftX, -0.5f);
    EXPECT_EQ(calls[0].PenWidth, 2.0f);
    EXPECT_EQ(calls[0].Left, 1.0f);
    EXPECT_EQ(calls[0].Top, 1.0f);
    EXPECT_EQ(calls[0].Right, 79.0f);
    EXPECT_EQ(calls[0].Bottom, 39.0f);
    SendMessageW(p.A->Handle(), WM_MOUSEMOVE, 0, At(5, 5));
    SendMessageW(p.A->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    SendMessageW(p.A->Handle(), WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_FALSE(p.A->EnteredByKeyboard());
    Pump(20);
    EXPECT_TRUE(NearColor(ScreenPixel(p.A->Handle(), 0, 20), 0xC0C0C0)) << std::hex << ScreenPixel(p.A->Handle(), 0, 20);
}

TEST_F(KitControls, FocusFlagsKeepTheirKeys)
{
    Pair p = TwoProbes();
    p.A->SetFocus();
    // Perform returns 1 in both halves of this test, so the result alone cannot tell a moved focus
    // from a kept key; the Focused check after each call does.
    EXPECT_EQ(p.A->Perform(CN_KEYDOWN, VK_TAB), 1);   // the form moves the focus on
    EXPECT_TRUE(p.B->Focused());
    p.A->SetFocus();
    p.A->SetFocusFlags(QNFocusFlags{QNFocusFlag::CatchTab});
    EXPECT_EQ(p.A->Perform(CN_KEYDOWN, VK_TAB), 1);   // kept, and not passed on
    EXPECT_TRUE(p.A->Focused());
}

TEST_F(KitControls, SideValuesScaledUpAndBackComeBackExactly)
{
    for (int value = 0; value <= 40; ++value) {
        QNSideValues v;
        v.SetTop(value);
        v.SetAround(value);
        // The same object goes through all the factors in turn, so an error left by one round trip
        // would carry into the next.
        for (double factor : {1.25, 1.5, 1.75, 2.0, 3.0}) {
            v.ScaleChanged(factor);
            EXPECT_EQ(v.Top(), std::lround(value * factor)) << value << " x " << factor;
            v.ScaleChanged(1.0 / factor);
            EXPECT_EQ(v.Top(), value) << value << " x " << factor << " and back";
            EXPECT_EQ(v.Around(), value);
        }
    }
    QNSideValues three;
    three.SetLeft(3);
    three.ScaleChanged(1.5);
    EXPECT_EQ(three.Left(), 5);   // rounded, never truncated
    // 5 x 2/3 = 3.33, which rounds to 3.
    three.ScaleChanged(2.0 / 3.0);
    EXPECT_EQ(three.Left(), 3);
}

TEST_F(KitControls, AControlAndItsChildrenScaleWithTheDpiAndBack)
{
    Pair p = TwoProbes();
    auto* layout = new Quen::Layouts::QNLayout(p.Form.get());
    layout->SetBounds(20, 50, 103, 33);
    layout->SetParent(p.Form.get());
    auto* inner = new TProbe(p.Form.get());
    inner->SetAlign(TAlign::Client);
    inner->MarginsFill()->SetAround(3);
    inner->TextFont()->SetHeight(-13);
    inner->SetParent(layout);
    layout->InnerMarginsFill()->SetLeft(7);
    p.Form->ScaleToPixelsPerInch(144);
    EXPECT_EQ(layout->Width(), 155);          // 103 x 1.5 = 154.5, rounded
    EXPECT_EQ(layout->Left(), 30);
    EXPECT_EQ(layout->InnerMarginsFill()->Left(), 11);   // 10.5, rounded
    EXPECT_EQ(inner->MarginsFill()->Around(), 5);        // 4.5
    EXPECT_EQ(inner->Margins()->Left(), 5);
    EXPECT_EQ(inner->TextFont()->Height(), -19);         // -19.5: a font takes the smaller size
    p.Form->ScaleToPixelsPerInch(96);
    EXPECT_EQ(layout->Width(), 103);
    EXPECT_EQ(layout->Height(), 33);
    EXPECT_EQ(layout->Left(), 20);
    EXPECT_EQ(layout->InnerMarginsFill()->Left(), 7);
    EXPECT_EQ(inner->MarginsFill()->Around(), 3);
    EXPECT_EQ(inner->TextFont()->Height(), -13);
    EXPECT_EQ(inner->Width(), 103 - 7 - 6);
}

TEST_F(KitControls, AMoveToAMonitorOfAnotherDpiRescalesAndTakesTheSuggestedRectangle)
{
    Pair p = TwoProbes();
    // The sizes expected below assume a start at 96, so another value stops the test.
    ASSERT_EQ(p.Form->PixelsPerInch(), 96);
    RECT suggested{40, 30, 340, 180};
    // Built as Windows sends it: the new DPI for both axes in wParam and a pointer to the
    // suggested rectangle in lParam. Perform is handled before it returns, so a local rectangle is
    // enough.
    p.Form->Perform(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(p.Form->PixelsPerInch(), 144);
    EXPECT_EQ(p.A->PixelsPerInch(), 144);
    // A's bounds scale by 1.5 (80 to 120, 10 to 15), while the form takes its place and size from
    // the rectangle: left 40, width 340 - 40 = 300.
    EXPECT_EQ(p.A->Width(), 120);
    EXPECT_EQ(p.A->Left(), 15);
    EXPECT_EQ(p.Form->BoundsRect().left, 40);
    EXPECT_EQ(p.Form->Width(), 300);
    // The control painted itself at its new size.
    EXPECT_EQ(p.A->FrontBuffer().Width(), 120);
}

TEST_F(KitControls, AStoredPictureListIsReadOnlyWhenItsBytesHoldTogether)
{
    QNPictureList list;
    // A 1x1 PNG.
    const std::vector<uint8_t> png = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
        0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    TPicture picture;
    picture.LoadFromBuffer(png.data(), png.size());
    list.AddNew(picture);
    // An empty picture is stored as well, to show that it keeps its place in the list when read
    // back.
    list.AddNew(TPicture());
    const std::vector<uint8_t> stored = list.WriteData();
    QNPictureList back;
    back.ReadData(stored);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Pictures(0)->Width(), 1);
    EXPECT_TRUE(back.Pictures(1)->Empty());

    // Overwrites the picture count, which is the first 4 bytes of the stored data.
    auto withCount = [&](uint32_t count) {
        std::vector<uint8_t> b = stored;
        std::memcpy(b.data(), &count, 4);
        return b;
    };
    // Overwrites the first picture's byte size, the 8 bytes right after the count.
    auto withFirstSize = [&](uint64_t size) {
        std::vector<uint8_t> b = stored;
        std::memcpy(b.data() + 4, &size, 8);
        return b;
    };
    std::vector<uint8_t> trailing = stored;
    trailing.push_back(0);
    // In order: no bytes, too few for the count, one picture more than stored, a huge count, a
    // size far past the end, a size that would wrap round when added to an offset, a cut-off end,
    // and one byte too many.
    const std::vector<std::vector<uint8_t>> damaged = {
        {}, {1, 0}, withCount(3), withCount(0xFFFFFFFF), withFirstSize(1u << 30), withFirstSize(~0ull),
        std::vector<uint8_t>(stored.begin(), stored.end() - 3), trailing,
    };
    for (const auto& bytes : damaged) {
        EXPECT_THROW(back.ReadData(bytes), Exception) << bytes.size();
        EXPECT_EQ(back.Count(), 2);   // parsed before anything changed
    }
}

TEST_F(KitControls, HighContrastReplacesEveryTableWithTheUsersColours)
{
    Pair p = TwoProbes();
    auto* layout = new Quen::Layouts::QNLayout(p.Form.get());
    layout->SetBounds(0, 60, 50, 30);
    layout->SetParent(p.Form.get());
    // Light and dark get the same colour, so the result does not depend on which of them the theme
    // is using.
    layout->CustomColors()->SetLightBackGround(0x123456);
    layout->CustomColors()->SetDarkBackGround(0x123456);
    layout->CustomColors()->SetEnabled(true);
    layout->UpdateTheme(false);
    EXPECT_EQ(layout->DrawColors().BackGround(), 0x123456);
    // Stands in for the system setting, so the test does not depend on the machine. The layout
    // picks the change up at its next UpdateTheme.
    Quen::Colors::SetHighContrastSource([] { return true; });
    layout->UpdateTheme(false);
    EXPECT_EQ(layout->DrawColors().BackGround(), TColor(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(layout->DrawColors().ForeGround(), TColor(GetSysColor(COLOR_WINDOWTEXT)));
    EXPECT_EQ(layout->DrawColors().Accent(), TColor(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(layout->DrawColors().BackGroundInterior(), TColor(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Quen::Colors::DisabledTextColor(), TColor(GetSysColor(COLOR_GRAYTEXT)));
    // The source outlives this test's objects, so it has to be cleared here or later tests would
    // still see high contrast. The checks above are EXPECT, not ASSERT, so a failed one does not
    // skip this line.
    Quen::Colors::SetHighContrastSource({});
    layout->UpdateTheme(false);
    EXPECT_EQ(layout->DrawColors().BackGround(), 0x123456);
}

TEST_F(KitControls, TheIconDrawsWhatItsKindSelects)
{
    using Quen::Controls::QNIconSelect;
    using Quen::Types::QNIconType;
    // Makes an 8x8 picture of one colour as bitmap file bytes, the form LoadFromBuffer reads.
    // Colours are 0x00BBGGRR, so 0x0000FF is red.
    auto solid = [](TColor color) {
        TBitmap b(8, 8);
        b.Canvas().Brush().SetColor(color);
        b.Canvas().FillRect(RECT{0, 0, 8, 8});
        return std::vector<uint8_t>(BitmapFileBytes(b));
    };
    const std::vector<uint8_t> redBytes = solid(0x0000FF), greenBytes = solid(0x00FF00);
    QNIconSelect icon;
    icon.SelectPicture()->LoadFromBuffer(greenBytes.data(), greenBytes.size());
    TPicture red;
    red.LoadFromBuffer(redBytes.data(), redBytes.size());
    icon.SelectBitmap()->Assign(red);
    Quen::Controls::QNImageList list(nullptr);
    // Red is at index 0 and green at index 1. Selecting 1 means that an ignored index would show
    // up as red.
    list.Pictures()->AddNew(red);
    list.Pictures()->AddNew(*icon.SelectPicture());
    icon.SetSelectImageList(&list);
    icon.SetSelectImageIndex(1);
    // Image and ImageList both give green, the bitmap gives red, and None must leave the white
    // background untouched.
    struct Case { QNIconType type; TColor centre; } cases[] = {
        {QNIconType::Image, 0x00FF00}, {QNIconType::BitMap, 0x0000FF}, {QNIconType::ImageList, 0x00FF00},
        {QNIconType::None, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // A fresh white target for each case, so nothing drawn by the previous one can pass for a
        // result.
        TBitmap target(32, 32);
        target.Canvas().Brush().SetColor(0xFFFFFF);
        target.Canvas().FillRect(RECT{0, 0, 32, 32});
        icon.SetIconType(c.type);
        icon.DrawIcon(target.Canvas(), RECT{0, 0, 32, 32});
        // The centre is covered whether the 8x8 picture is stretched over the area or centred in
        // it, where it would span 12 to 19.
        EXPECT_EQ(BufferPixel(target, 16, 16), c.centre) << int(c.type);
    }
    icon.SetIconType(QNIconType::ImageList);
    icon.SetSelectImageIndex(7);   // out of the list: nothing, no error
    TBitmap target(32, 32);
    // Checks only that no exception is thrown; the target's pixels are not looked at.
    EXPECT_NO_THROW(icon.DrawIcon(target.Canvas(), RECT{0, 0, 32, 32}));
}

namespace {
// A form notification of the kind a program may add to the form's range.
constexpr UINT ProgramNotification = WM_FORM_NOTIFY_FIRST + 0x100;

// A probe that logs the form notifications it receives by its id and, on the first one, frees the
// control it was given (as a handler that closes a page would).
class TNotified : public TProbe {
public:
    TNotified(TComponent* owner, std::vector<int>& log, int id) : TProbe(owner), Log(log), Id(id) {}
    std::vector<int>& Log;
    const int Id;
    TControl* FreeOnNotification = nullptr;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg == ProgramNotification) {
            Log.push_back(Id);
            if (TControl* doomed = std::exchange(FreeOnNotification, nullptr)) doomed->Free();
        }
        TProbe::WndProc(m);
    }
};
} // namespace

TEST_F(KitControls, AFormNotificationReachesEveryControlBelowAndSkipsOneFreedOnTheWay)
{
    // Four children of a kit control (ids 0 to 3), the last with a child of its own (30). One of
    // them frees a sibling when the notification reaches it: a sibling not reached yet never
    // gets it (nor does what it held), one reached already got it once.
    struct Case {
        const char* What;
        int Freer, Freed;
        std::vector<int> Reached;
    } cases[] = {
        {"the next sibling", 0, 1, {0, 2, 3, 30}},
        {"the last sibling, with its child", 1, 3, {0, 1, 2}},
        {"a sibling reached already", 2, 0, {0, 1, 2, 3, 30}},
        {"no one", -1, -1, {0, 1, 2, 3, 30}},
    };
    for (const Case& c : cases) {
        auto form = ShownForm(200, 100);
        auto* parent = new TProbe(form.get(), 0xEEEEEE);
        parent->SetBounds(0, 0, 200, 100);
        parent->SetParent(form.get());
        std::vector<int> log;
        std::vector<TNotified*> children;
        for (int id = 0; id < 4; ++id) {
            children.push_back(new TNotified(form.get(), log, id));
            children.back()->SetBounds(10 + 45 * id, 10, 40, 40);
            children.back()->SetParent(parent);
        }
        auto* grandchild = new TNotified(children[3], log, 30);   // goes with its parent
        grandchild->SetBounds(5, 5, 20, 20);
        grandchild->SetParent(children[3]);
        if (c.Freer >= 0) children[size_t(c.Freer)]->FreeOnNotification = children[size_t(c.Freed)];

        parent->Perform(ProgramNotification, 0, 0);
        EXPECT_EQ(log, c.Reached) << c.What;
        EXPECT_EQ(parent->ControlCount(), c.Freed >= 0 ? 3 : 4) << c.What;
    }
}
