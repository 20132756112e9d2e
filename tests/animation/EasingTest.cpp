// The pure parts: the nine curves, the step plan, the delay segments and the step schedule.
#include <climits>
#include <gtest/gtest.h>
#include "Quen.Animation.Component.h"

using namespace Quen::Animation::Component;

namespace {
// Truncated values of each curve over 21 steps for a change of +300, at the steps named in
// Steps (step 0 is the start, 10 the middle, 20 the end). Worked out from the curves' formulas
// by hand (and checked with a calculator); a change of -300 must give the same values negated.
constexpr int CurveSteps[] = {0, 2, 5, 10, 15, 20};
struct CurveCase {
    const char* Name;
    QNAnimationKind Kind;
    int Values[6];
};
const CurveCase CurveCases[] = {
    {"Linear", QNAnimationKind::Linear, {0, 30, 75, 150, 225, 300}},
    {"Exponential", QNAnimationKind::Exponential, {0, 0, 3, 16, 71, 300}},         // 301^A - 1
    {"ReverseExpo", QNAnimationKind::ReverseExpo, {0, 130, 228, 283, 296, 300}},   // 300 - (301^(1-A) - 1)
    // A fifth back (to -60 at step 4), then toward the end, which it does not quite reach.
    {"Spring", QNAnimationKind::Spring, {0, -52, 45, 254, 292, 298}},
    {"Sinus", QNAnimationKind::Sinus, {0, 46, 114, 212, 277, 300}},
    {"SinusArc", QNAnimationKind::SinusArc, {0, 46, 106, 150, 193, 300}},
    {"Wobbly", QNAnimationKind::Wobbly, {0, 176, 300, 0, -300, 0}},               // back at the start
    {"Pulse", QNAnimationKind::Pulse, {0, 92, 212, 300, 212, 0}},                 // there and back
};
} // namespace

class Curves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Curves, GiveTheirValuesAtStartMiddleAndEndForBothDirections)
{
    const CurveCase& c = GetParam();
    for (int sign : {1, -1}) {
        for (size_t i = 0; i < std::size(CurveSteps); ++i) {
            SCOPED_TRACE("sign " + std::to_string(sign) + " step " + std::to_string(CurveSteps[i]));
            EXPECT_EQ(EasedValue(c.Kind, CurveSteps[i], 21, 1000, sign * 300), 1000 + sign * c.Values[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Curves, ::testing::ValuesIn(CurveCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(Curves, SpringMirrorsForANegativeChangeAtEveryStep)
{
    for (int n : {2, 3, 7, 50, 200})
        for (int s = 0; s < n; ++s) {
            SCOPED_TRACE(std::to_string(n) + " steps, step " + std::to_string(s));
            EXPECT_DOUBLE_EQ(Easing(QNAnimationKind::Spring, s, n, -300), -Easing(QNAnimationKind::Spring, s, n, 300));
        }
    // The swing goes against the direction of travel, whichever it is.
    EXPECT_GT(EasedValue(QNAnimationKind::Spring, 4, 21, 0, -300), 0);
    EXPECT_LT(EasedValue(QNAnimationKind::Spring, 4, 21, 0, 300), 0);
}

TEST(Curves, ReachTheirOwnEndAndNoChangeStaysPut)
{
    // ReverseExpo from 0 to 300 over 50 steps ends on 300; SinusArc's end is not cut short by
    // rounding noise; Wobbly and Pulse come back to the start.
    EXPECT_EQ(EasedValue(QNAnimationKind::ReverseExpo, 49, 50, 0, 300), 300);
    for (int n : {2, 3, 4, 50, 101, 200}) {
        EXPECT_EQ(EasedValue(QNAnimationKind::SinusArc, n - 1, n, 0, 300), 300) << n;
        EXPECT_EQ(EasedValue(QNAnimationKind::SinusArc, n - 1, n, 0, 1000000), 1000000) << n;
        EXPECT_EQ(EasedValue(QNAnimationKind::Wobbly, n - 1, n, 7, 300), 7) << n;
        EXPECT_EQ(EasedValue(QNAnimationKind::Pulse, n - 1, n, 7, -300), 7) << n;
    }
    for (QNAnimationKind k : {QNAnimationKind::Linear, QNAnimationKind::Exponential, QNAnimationKind::ReverseExpo,
                              QNAnimationKind::Random, QNAnimationKind::Spring, QNAnimationKind::Sinus,
                              QNAnimationKind::SinusArc, QNAnimationKind::Wobbly, QNAnimationKind::Pulse})
        for (int s = 0; s < 10; ++s) EXPECT_EQ(EasedValue(k, s, 10, 42, 0, s), 42);
}

TEST(Curves, RandomStaysBetweenStartAndEnd)
{
    EXPECT_EQ(EasedValue(QNAnimationKind::Random, 3, 10, 0, 300, 0), 0);
    EXPECT_EQ(EasedValue(QNAnimationKind::Random, 3, 10, 0, 300, 9), 270);    // 9 / 10 x 300
    EXPECT_EQ(EasedValue(QNAnimationKind::Random, 3, 10, 0, -300, 5), -150);
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        const int r = RandomStep(10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        low |= r == 0;
        high |= r == 9;
    }
    EXPECT_TRUE(low && high);
}

TEST(Curves, TheChangeOfTheWholeIntegerRangeDoesNotOverflow)
{
    // End - Start of INT_MIN and INT_MAX does not fit an Integer.
    EXPECT_EQ(EasedValue(QNAnimationKind::Linear, 0, 3, INT_MIN, int64_t(INT_MAX) - INT_MIN), INT_MIN);
    EXPECT_EQ(EasedValue(QNAnimationKind::Linear, 1, 3, INT_MIN, int64_t(INT_MAX) - INT_MIN), -1);
    EXPECT_EQ(EasedValue(QNAnimationKind::Linear, 2, 3, INT_MIN, int64_t(INT_MAX) - INT_MIN), INT_MAX);
    EXPECT_EQ(EasedValue(QNAnimationKind::Linear, 2, 3, INT_MAX, int64_t(INT_MIN) - INT_MAX), INT_MIN);
    // A swing past the end of the range stays inside it.
    EXPECT_EQ(EasedValue(QNAnimationKind::Spring, 4, 21, INT_MIN, int64_t(INT_MAX) - INT_MIN), INT_MIN);
}

TEST(Curves, TruncationGoesTowardZeroExceptForRoundingNoise)
{
    EXPECT_EQ(TruncChange(2.9), 2);
    EXPECT_EQ(TruncChange(-2.9), -2);
    EXPECT_EQ(TruncChange(299.99999999999997), 300);
    EXPECT_EQ(TruncChange(-299.99999999999997), -300);
    EXPECT_EQ(TruncChange(299.999), 299);
    EXPECT_EQ(TruncChange(-7.3e-14), 0);
}

namespace {
struct PlanCase {
    double Duration;
    int Steps;
    QNStepPlan Plan;
};
const PlanCase PlanCases[] = {
    {2.0, 0, {200, 10}},   // the default
    {0.5, 0, {50, 10}},    // the page slide
    {0.0, 0, {2, 1}},      // no duration: two steps a millisecond apart
    {0.004, 0, {2, 10}},   // at least two steps
    {0.126, 0, {13, 10}},  // rounded, not truncated
    {0.5, 1, {2, 250}},    // one step asked gives two
    {0.1, 4, {4, 25}},     // the form's cross-fade
    {1.0, 3, {3, 333}},    // the interval is truncated
    {0.0, 5, {5, 1}},      // at least a millisecond apart
    {0.001, 20, {20, 1}},
};
} // namespace

TEST(StepPlan, FollowsTheTable)
{
    for (const PlanCase& c : PlanCases) {
        SCOPED_TRACE(std::to_string(c.Duration) + " s, " + std::to_string(c.Steps) + " steps");
        const QNStepPlan plan = MakeStepPlan(float(c.Duration), c.Steps);   // durations are stored as singles
        EXPECT_EQ(plan.Steps, c.Plan.Steps);
        EXPECT_EQ(plan.Interval, c.Plan.Interval);
    }
}

TEST(StepPlan, DelaysAreCutIntoTheLargestSegmentsThatDivideThem)
{
    struct {
        double Delay;
        int Ms;
        QNDelaySegments Segments;
    } const cases[] = {
        {0.25, 250, {10, 25}}, {0.3, 300, {100, 3}}, {0.255, 255, {1, 255}},
        {0.0, 0, {100, 0}},    {1.0, 1000, {100, 10}}, {0.02, 20, {10, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Delay));
        EXPECT_EQ(DelayMilliseconds(float(c.Delay)), c.Ms);
        EXPECT_EQ(MakeDelaySegments(c.Ms), c.Segments);
    }
    EXPECT_EQ(DelayMilliseconds(-1), 0);
}

TEST(StepPlan, TheScheduleSkipsOnlyWhenAllowedAndNeverPastTheLastStep)
{
    struct {
        int Last, Due, Steps;
        bool CanSkip;
        int Next;
    } const cases[] = {
        {-1, 0, 10, true, 0},  {0, 0, 10, true, 1},   // not late: the next step
        {0, 1, 10, true, 1},   {0, 1, 10, false, 1},
        {2, 6, 10, true, 6},   {2, 6, 10, false, 3},  // late: straight to the step that is due
        {2, 9, 10, true, 9},   {8, 9, 10, true, 9},   {9, 9, 10, true, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Last) + " " + std::to_string(c.Due) + " " + std::to_string(c.CanSkip));
        EXPECT_EQ(NextStep(c.Last, c.Due, c.Steps, c.CanSkip), c.Next);
    }
    EXPECT_EQ(DueStep(0, 10, 50), 0);
    EXPECT_EQ(DueStep(9999, 10, 50), 0);
    EXPECT_EQ(DueStep(10000, 10, 50), 1);
    EXPECT_EQ(DueStep(10'000'000, 10, 50), 49);
    EXPECT_EQ(DueStep(-5, 10, 50), -1);
}
