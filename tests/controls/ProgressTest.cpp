// The progress bar: its layout, running bar, glide and colours as tables; on real windows the
// glide and the running bar on the frame clock, a bar destroyed while it moves, and what a screen
// reader reads.
#include <cmath>
#include <limits>
#include <optional>
#include "CountedWaits.h"
#include "FrameClock.h"
#include "Handles.h"
#include "ProgressCheckSupport.h"
#include "Quen.Progress.h"
#include "TestDriver.h"

using namespace Platform;
using namespace ControlsTest;
using namespace Quen::Progress;
using Quen::ThemeManager::QNDarkSetting;

namespace {

struct Bar {
    TOwnedPtr<TForm> Form;
    QNProgress* Progress;
};

// The wizard's bar: 423 x 20 on a shown form.
Bar ShownBar(int width = 423, int height = 20)
{
    Bar b;
    b.Form = ShownForm(width + 40, height + 40);
    b.Progress = new QNProgress(b.Form.get());
    b.Progress->SetBounds(17, 20, width, height);
    b.Progress->SetParent(b.Form.get());
    b.Progress->HandleNeeded();
    return b;
}

// The bar's right end once it shows value percent of the wizard's 423-pixel track.
int BarEnd(double value, int width = 423)
{
    return int(std::lround(value / 100 * (width - 1)));
}

void Theme(bool dark)
{
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(dark ? QNDarkSetting::ForceDark : QNDarkSetting::ForceLight);
}

} // namespace

TEST_F(ProgressCheck, TheBarAndTheTrackAreLaidOutAlongTheOrientation)
{
    using O = QNOrientation;
    struct Case {
        RECT client;
        O orientation;
        int active, line;
        double shown;
        bool intermediate;
        int offset, interSize;
        RECT filled, track;
    } cases[] = {
        {{0, 0, 200, 20}, O::Horizontal, 4, 2, 0, false, 0, 0, {0, 8, 0, 12}, {0, 9, 200, 11}},
        // The wizard's steps: one pixel short of the end, rounded.
        {{0, 0, 423, 20}, O::Horizontal, 4, 2, 33, false, 0, 0, {0, 8, 139, 12}, {0, 9, 423, 11}},
        {{0, 0, 423, 20}, O::Horizontal, 4, 2, 67, false, 0, 0, {0, 8, 283, 12}, {0, 9, 423, 11}},
        {{0, 0, 423, 20}, O::Horizontal, 4, 2, 100, false, 0, 0, {0, 8, 422, 12}, {0, 9, 423, 11}},
        {{0, 0, 200, 21}, O::Horizontal, 4, 2, 25, false, 0, 0, {0, 8, 50, 12}, {0, 9, 200, 11}},
        // Inner margins move the client rectangle.
        {{5, 3, 105, 23}, O::Horizontal, 6, 2, 100, false, 0, 0, {5, 10, 104, 16}, {5, 12, 105, 14}},
        // A vertical bar fills from the top.
        {{0, 0, 20, 200}, O::Vertical, 4, 2, 50, false, 0, 0, {8, 0, 12, 100}, {9, 0, 11, 200}},
        // The running bar: moved along by its offset, as long as the run says, also before the start.
        {{0, 0, 423, 20}, O::Horizontal, 4, 2, 80, true, 50, 141, {50, 8, 191, 12}, {0, 9, 423, 11}},
        {{0, 0, 423, 20}, O::Horizontal, 4, 2, 0, true, -193, 193, {-193, 8, 0, 12}, {0, 9, 423, 11}},
        {{0, 0, 20, 200}, O::Vertical, 4, 2, 0, true, 30, 67, {8, 30, 12, 97}, {9, 0, 11, 200}},
    };
    for (const Case& c : cases) {
        const QNProgressRects r =
            ProgressLayout(c.client, c.orientation, c.active, c.line, c.shown, c.intermediate, c.offset, c.interSize);
        EXPECT_EQ(RectText(r.Filled), RectText(c.filled)) << RectText(c.client) << " at " << c.shown;
        EXPECT_EQ(RectText(r.Line), RectText(c.track)) << RectText(c.client) << " at " << c.shown;
    }
}

TEST_F(ProgressCheck, TheRunningBarAlternatesAShortSlowPassAndALongFastOne)
{
    struct Case {
        int length, steps;
        QNIndeterminateState after;
    } cases[] = {
        {423, 1, {14, 141, 0}},     // a third of the track, 1/30 of it per step
        {423, 30, {420, 141, 0}},
        {423, 31, {-193, 193, 1}},  // past the end: the long pass re-enters from before the start
        {423, 32, {-172, 193, 1}},  // 1/20 of the track per step
        {423, 61, {-141, 141, 0}},
        {200, 1, {6, 67, 0}},
        {200, 34, {-91, 91, 1}},
        {0, 1, {0, 0, 1}},          // no track: nothing to show, nothing breaks
    };
    for (const Case& c : cases) {
        QNIndeterminateState state;
        for (int i = 0; i < c.steps; ++i) IndeterminateStep(state, c.length);
        EXPECT_EQ(state.Offset, c.after.Offset) << c.length << " after " << c.steps;
        EXPECT_EQ(state.InterSize, c.after.InterSize) << c.length << " after " << c.steps;
        EXPECT_EQ(state.LengthState, c.after.LengthState) << c.length << " after " << c.steps;
    }
}

TEST_F(ProgressCheck, AGlideMovesLinearlyToItsTargetInAQuarterOfASecond)
{
    struct Case {
        float start;
        int64_t elapsedUs;
        float offset;
    } cases[] = {
        {-50, -5, -50}, {-50, 0, -50}, {-50, 125000, -25}, {-50, 249000, -0.2f}, {-50, 250000, 0}, {-50, 900000, 0},
        {30, 50000, 24}, {-33, 100000, -19.8f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GlideOffset(c.start, c.elapsedUs), c.offset, 1e-3) << c.start << " at " << c.elapsedUs;
}

TEST_F(ProgressCheck, ColoursFollowTheThemeTheKindAndTheCustomTables)
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    struct Case {
        bool dark, enabled, custom;
        TColor track, paused, error;
    } cases[] = {
        // The track contrasts with the window; paused yellow, error red, per theme.
        {false, true, false, 0x2B2B2B, 0x005D9D, 0x1C2BC4},
        {true, true, false, 0xFBFBFB, 0x00E1FC, 0xA499FF},
        // Disabled: the accent turns grey, the track keeps the theme's interior colour.
        {false, false, false, -1, 0x005D9D, 0x1C2BC4},
        {true, false, false, -1, 0x00E1FC, 0xA499FF},
        // Custom tables replace the theme's colours.
        {false, true, true, 0x101010, 0x202020, 0x303030},
        {true, true, true, 0x404040, 0x505050, 0x606060},
    };
    for (const Case& c : cases) {
        Theme(c.dark);
        QNProgress bar(nullptr);
        if (c.custom) {
            auto* colors = bar.CustomColors();
            colors->SetAccent(0x0A0B0C);
            colors->SetLightBackGroundInterior(0x101010);
            colors->SetDarkBackGroundInterior(0x404040);
            colors->SetEnabled(true);
            auto* other = bar.CustomOtherColors();
            other->SetLightForeGround(0x202020);
            other->SetLightBackGround(0x303030);
            other->SetDarkForeGround(0x505050);
            other->SetDarkBackGround(0x606060);
            other->SetEnabled(true);
        }
        bar.SetEnabled(c.enabled);
        bar.UpdateTheme(false);
        const TColor accent = c.custom ? 0x0A0B0C : manager.SystemColorSet->Accent();
        const TColor shownAccent = c.enabled ? accent : Quen::Colors::ColorToGrayScale(accent);
        const TColor track = c.track != -1 ? c.track
                             : c.dark      ? manager.SystemColorSet->DarkBackGroundInterior()
                                           : manager.SystemColorSet->LightBackGroundInterior();
        const std::string what = std::string(c.dark ? "dark" : "light") + (c.enabled ? "" : ", disabled") +
                                 (c.custom ? ", custom" : "");
        EXPECT_EQ(bar.DrawColors().BackGroundInterior(), track) << what;
        if (!c.custom) {
            EXPECT_EQ(bar.Background(), c.dark ? manager.SystemColorSet->DarkBackGround()
                                               : manager.SystemColorSet->LightBackGround()) << what;
        }
        const std::pair<QNProgressKind, TColor> kinds[] = {
            {QNProgressKind::Normal, shownAccent}, {QNProgressKind::Intermediate, shownAccent},
            {QNProgressKind::Paused, c.paused}, {QNProgressKind::Error, c.error}};
        for (const auto& [kind, colour] : kinds) {
            bar.SetProgressKind(kind);
            EXPECT_EQ(bar.BarColor(), colour) << what << ", kind " << int(kind);
        }
        bar.SetProgressKind(QNProgressKind::Normal);
    }
    // With high contrast the track takes the user's text colour, so it shows on the user's window.
    Quen::Colors::SetHighContrastSource([] { return true; });
    QNProgress contrast(nullptr);
    contrast.UpdateTheme(false);
    EXPECT_EQ(contrast.DrawColors().BackGroundInterior(), TColor(GetSysColor(COLOR_WINDOWTEXT)));
    EXPECT_EQ(contrast.Background(), TColor(GetSysColor(COLOR_WINDOW)));
    Quen::Colors::SetHighContrastSource({});
}

TEST_F(ProgressCheck, ValuesOutsideTheRangeOrNotFiniteAreRefused)
{
    QNProgress bar(nullptr);
    bar.SetAnimations(false);
    bar.SetValue(40);
    for (float v : {100.5f, -1.0f, -0.001f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        bar.SetValue(v);
        EXPECT_EQ(bar.Value(), 40) << v;
    }
    bar.SetValue(0);
    EXPECT_EQ(bar.Value(), 0);
    bar.SetValue(100);
    EXPECT_EQ(bar.Value(), 100);
}

TEST_F(ProgressCheck, AGlideReachesItsTargetOnTheFrameClockAndThenNothingTicks)
{
    TClientAnimations animations(true);
    Bar b = ShownBar();
    std::vector<float> shown;
    b.Progress->OnPaintBuffer = [&](TObject*) { shown.push_back(b.Progress->GlideValueOffset()); };
    const int64_t start = MonotonicMicroseconds();
    b.Progress->SetValue(50);
    // The bar starts where the value was and glides from there.
    EXPECT_TRUE(b.Progress->Gliding());
    EXPECT_FLOAT_EQ(b.Progress->GlideValueOffset(), -50);
    EXPECT_EQ(b.Progress->BarRect().right, 0);
    EXPECT_EQ(FrameClock().SubscriberCount(), 1u);
    std::optional<TestSupport::TFrameCounter> frames(std::in_place);
    ASSERT_TRUE(PumpUntil([&] { return !b.Progress->Gliding(); }, 10000));
    const int glideFrames = frames->Frames();
    frames.reset();
    EXPECT_GE(MonotonicMicroseconds() - start, int64_t(GlideMs) * 1000);
    EXPECT_EQ(b.Progress->BarRect().right, BarEnd(50));
    EXPECT_FLOAT_EQ(b.Progress->GlideValueOffset(), 0);
    // It moved toward the target, never back, a step in each frame: many small steps when the
    // frames come as often as the clock ticks, fewer on a machine that gives it fewer.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_GE(shown.size() + 1, size_t(std::min(glideFrames, 6))) << glideFrames << " frames";
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << i;
    EXPECT_EQ(shown.back(), 0);
    // Nothing moves, so nothing ticks.
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    EXPECT_FALSE(FrameClock().TimerRunning());

    // A new value in mid-glide: the bar shows the previous target and glides on from there.
    b.Progress->SetValue(100);
    ASSERT_TRUE(PumpUntil([&] { return b.Progress->GlideValueOffset() > -25; }, 3000));
    ASSERT_TRUE(b.Progress->Gliding());
    b.Progress->SetValue(20);
    EXPECT_FLOAT_EQ(b.Progress->GlideValueOffset(), 80);
    EXPECT_EQ(b.Progress->BarRect().right, BarEnd(100));
    ASSERT_TRUE(PumpUntil([&] { return !b.Progress->Gliding(); }, 3000));
    EXPECT_EQ(b.Progress->BarRect().right, BarEnd(20));
}

TEST_F(ProgressCheck, AValueShowsAtOnceWithoutAnimations)
{
    for (bool windowsAnimates : {false, true}) {
        TClientAnimations animations(windowsAnimates);
        Bar b = ShownBar();
        // Windows' setting off, or the bar's own Animations off.
        b.Progress->SetAnimations(!windowsAnimates);
        b.Progress->SetValue(67);
        EXPECT_FALSE(b.Progress->Gliding()) << windowsAnimates;
        EXPECT_EQ(b.Progress->BarRect().right, BarEnd(67)) << windowsAnimates;
        EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
        // The front buffer shows it too: the accent up to the end, the track after it.
        const TColor accent = Quen::ThemeManager::ThemeManager().SystemColorSet->Accent();
        EXPECT_TRUE(NearColor(BufferPixel(b.Progress->FrontBuffer(), BarEnd(67) - 4, 10), accent));
        EXPECT_TRUE(NearColor(BufferPixel(b.Progress->FrontBuffer(), BarEnd(67) + 20, 10), 0x2B2B2B));
    }
}

TEST_F(ProgressCheck, ResetEndsARunningGlideAndShowsNothing)
{
    TClientAnimations animations(true);
    Bar b = ShownBar();
    b.Progress->SetValue(100);
    ASSERT_TRUE(b.Progress->Gliding());
    Pump(40);
    b.Progress->Reset();
    EXPECT_FALSE(b.Progress->Gliding());
    EXPECT_EQ(b.Progress->Value(), 0);
    EXPECT_EQ(b.Progress->GlideValueOffset(), 0);
    EXPECT_EQ(b.Progress->BarRect().right, 0);
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    ASSERT_TRUE(TestSupport::PumpFrames(6));
    EXPECT_EQ(b.Progress->BarRect().right, 0);   // no frame brings the old glide back
}

TEST_F(ProgressCheck, ABarDestroyedWhileItMovesIsLeftAlone)
{
    TClientAnimations animations(true);
    for (int round = 0; round < 48; ++round) {
        Bar b = ShownBar();
        const bool running = round % 2 == 1;
        if (running) b.Progress->SetProgressKind(QNProgressKind::Intermediate);
        else b.Progress->SetValue(100);   // the last step: the window may close right after it
        // Destroyed at once, or some frames into the motion (a glide may have ended by then on a
        // busy machine, whose late frames take bigger steps); alone, or with its window.
        for (int frame = 0; frame < round % 6 - 1 && FrameClock().SubscriberCount() == 1; ++frame) {
            ASSERT_TRUE(TestSupport::DispatchNextFrame());
        }
        if (running || round % 6 < 2) {
            ASSERT_EQ(FrameClock().SubscriberCount(), 1u) << round;
        }
        if (round % 4 < 2) b.Progress->Free();
        else b.Form.reset();
        EXPECT_EQ(FrameClock().SubscriberCount(), 0u) << round;
        Pump(25);
    }
}

TEST_F(ProgressCheck, TheRunningBarMovesUntilTheKindChangesAndStopsAtOnce)
{
    // Windows' setting off: the running bar has no end to jump to, and it keeps telling that
    // something goes on.
    for (bool windowsAnimates : {true, false}) {
        TClientAnimations animations(windowsAnimates);
        Bar b = ShownBar();
        b.Progress->SetAnimations(false);
        b.Progress->SetValue(50);
        b.Progress->SetProgressKind(QNProgressKind::Intermediate);
        EXPECT_TRUE(b.Progress->Running());
        const int step = 423 / 30;
        ASSERT_TRUE(PumpUntil([&] { return b.Progress->RunState().Offset >= 3 * step; }, 10000)) << windowsAnimates;
        EXPECT_EQ(b.Progress->RunState().Offset % step, 0);
        EXPECT_EQ(b.Progress->BarRect().left, b.Progress->RunState().Offset);
        EXPECT_EQ(b.Progress->BarRect().right - b.Progress->BarRect().left, 141);
        // No track while it runs.
        const TColor window = b.Progress->Background();
        EXPECT_TRUE(NearColor(BufferPixel(b.Progress->FrontBuffer(), 422, 10), window));

        // Switching the run off holds the window for no frame of it.
        const uint64_t before = FrameClock().FrameCount();
        b.Progress->SetProgressKind(QNProgressKind::Paused);
        EXPECT_EQ(FrameClock().FrameCount(), before);
        EXPECT_FALSE(b.Progress->Running());
        EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
        // The track again, and the bar at the value in the paused colour.
        EXPECT_EQ(b.Progress->BarRect().left, 0);
        EXPECT_EQ(b.Progress->BarRect().right, BarEnd(50));
        EXPECT_TRUE(NearColor(BufferPixel(b.Progress->FrontBuffer(), 100, 10), 0x005D9D));
        EXPECT_TRUE(NearColor(BufferPixel(b.Progress->FrontBuffer(), 400, 10), 0x2B2B2B));
    }
}

TEST_F(ProgressCheck, ChangingTheOrientationSwapsTheSizeAtTheSameCorner)
{
    TClientAnimations animations(false);
    Bar b = ShownBar(200, 20);
    b.Progress->SetValue(50);
    b.Progress->SetOrientation(QNOrientation::Vertical);
    EXPECT_EQ(RectText(b.Progress->BoundsRect()), RectText(RECT{17, 20, 37, 220}));
    EXPECT_EQ(RectText(b.Progress->BarRect()), RectText(RECT{8, 0, 12, 100}));
    EXPECT_EQ(RectText(b.Progress->TrackRect()), RectText(RECT{9, 0, 11, 200}));
    b.Progress->SetOrientation(QNOrientation::Horizontal);
    EXPECT_EQ(RectText(b.Progress->BoundsRect()), RectText(RECT{17, 20, 217, 40}));
}

TEST_F(ProgressCheck, AScreenReaderReadsAPercentageAndHearsOfEachNewValueOnce)
{
    TClientAnimations animations(true);
    Bar b = ShownBar();
    Driver::Element bar = Driver::Element::FromWindow(b.Progress->Handle());
    EXPECT_EQ(bar.Role(), ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_EQ(bar.Value(), L"0%");
    EXPECT_TRUE(bar.Has(STATE_SYSTEM_READONLY));
    EXPECT_FALSE(bar.State() & STATE_SYSTEM_FOCUSABLE);

    TWinEvents values(b.Progress->Handle(), EVENT_OBJECT_VALUECHANGE);
    b.Progress->SetValue(33);
    EXPECT_EQ(bar.Value(), L"33%");   // the target, not the glide's frame
    ASSERT_TRUE(PumpUntil([&] { return !b.Progress->Gliding(); }, 10000));
    EXPECT_EQ(values.Delivered(), 1);
    b.Progress->SetValue(66.6f);
    b.Progress->SetValue(100);
    ASSERT_TRUE(PumpUntil([&] { return !b.Progress->Gliding(); }, 10000));
    EXPECT_EQ(values.Delivered(), 3);
    EXPECT_EQ(bar.Value(), L"100%");
    b.Progress->SetValue(100.5f);   // refused: no news
    EXPECT_EQ(values.Delivered(), 3);

    // A running bar shows no amount.
    b.Progress->SetProgressKind(QNProgressKind::Intermediate);
    EXPECT_EQ(bar.Value(), L"");
    b.Progress->SetProgressKind(QNProgressKind::Error);
    EXPECT_EQ(bar.Value(), L"100%");
    EXPECT_EQ(values.Delivered(), 5);
}
