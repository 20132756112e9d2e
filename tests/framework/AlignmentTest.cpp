#include <gtest/gtest.h>
#include "Forms.h"
#include "FrameworkSupport.h"
#include "StdControls.h"

using namespace Platform;

namespace {
struct Box {
    int X, Y, W, H;
    bool operator==(const Box&) const = default;
};
// Lets a failed EXPECT_EQ print both boxes as position and size instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.X << "," << b.Y << " " << b.W << "x" << b.H << ")";
}

// W and H are the size before alignment. A docked child keeps only its thickness, so a Top child
// of 50x40 in a 200-wide form ends as 200x40. Expected is in the form's client coordinates and is
// not looked at when Visible is false.
struct ChildSpec {
    TAlign Align;
    int W, H;
    bool WithMargins;
    int ML, MT, MR, MB;
    bool Visible;
    Box Expected;
};

struct LayoutCase {
    const char* Name;
    std::vector<ChildSpec> Children;
};

// Where the real window of a control is, in its parent's client coordinates.
Box WindowBox(TControl& c)
{
    RECT r;
    GetWindowRect(c.Handle(), &r);
    // A null source window means screen coordinates. The count of 2 treats the RECT as two points,
    // so both corners are converted in one call.
    MapWindowPoints(nullptr, c.Parent()->Handle(), reinterpret_cast<POINT*>(&r), 2);
    return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// With no border, bounds of 200x150 give a client area of 200x150, which the expected boxes rely
// on. HandleNeeded creates the window that WindowBox later measures against.
TOwnedPtr<TForm> HiddenForm(int w, int h)
{
    TOwnedPtr<TForm> form(new TForm(nullptr));
    form->SetBorderStyle(TFormBorderStyle::None);
    form->SetBounds(0, 0, w, h);
    form->HandleNeeded();
    return form;
}

// EverySideWithMargins, traced in 200x150: Top uses 6+20+8=34 rows and Bottom 2+10+4=16, leaving
// rows 34 to 134. Left uses 2+30+2=34 columns and Right, whose margins are switched off, 25,
// leaving columns 34 to 175. Client then loses 3 on each side, which gives 37,37 and 135x94.
const LayoutCase Layouts[] = {
    {"TopThenClient", {
        {TAlign::Top, 50, 40, false, 0, 0, 0, 0, true, {0, 0, 200, 40}},
        {TAlign::Client, 10, 10, false, 0, 0, 0, 0, true, {0, 40, 200, 110}}}},
    {"EverySideWithMargins", {
        {TAlign::Top, 50, 20, true, 5, 6, 7, 8, true, {5, 6, 188, 20}},
        {TAlign::Bottom, 50, 10, true, 1, 2, 3, 4, true, {1, 136, 196, 10}},
        {TAlign::Left, 30, 10, true, 2, 2, 2, 2, true, {2, 36, 30, 96}},
        {TAlign::Right, 25, 10, false, 9, 9, 9, 9, true, {175, 34, 25, 100}},
        {TAlign::Client, 10, 10, true, 3, 3, 3, 3, true, {37, 37, 135, 94}}}},
    {"TwoTopsStackInOrder", {
        {TAlign::Top, 50, 10, false, 0, 0, 0, 0, true, {0, 0, 200, 10}},
        {TAlign::Top, 50, 20, false, 0, 0, 0, 0, true, {0, 10, 200, 20}},
        {TAlign::Bottom, 50, 5, false, 0, 0, 0, 0, true, {0, 145, 200, 5}},
        {TAlign::Bottom, 50, 7, false, 0, 0, 0, 0, true, {0, 138, 200, 7}}}},
    {"MarginsIgnoredWithoutAlignWithMargins", {
        {TAlign::Client, 10, 10, false, 9, 9, 9, 9, true, {0, 0, 200, 150}}}},
    {"HiddenControlTakesNoRoom", {
        {TAlign::Top, 50, 30, false, 0, 0, 0, 0, false, {0, 0, 0, 0}},
        {TAlign::Client, 10, 10, false, 0, 0, 0, 0, true, {0, 0, 200, 150}}}},
    {"OversizedMarginsGiveAnEmptyControl", {
        {TAlign::Client, 10, 10, true, 150, 150, 150, 150, true, {150, 150, 0, 0}}}},
    {"UnalignedKeepsItsBounds", {
        {TAlign::None, 33, 44, true, 5, 5, 5, 5, true, {0, 0, 33, 44}},
        {TAlign::Left, 20, 10, false, 0, 0, 0, 0, true, {0, 0, 20, 150}}}},
};
} // namespace

class AlignmentLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AlignmentLayouts, WindowsEndWhereTheTableSays)
{
    const LayoutCase& c = GetParam();
    auto form = HiddenForm(200, 150);
    std::vector<TPanel*> panels;
    for (const ChildSpec& s : c.Children) {
        // The form owns the panel, so the raw pointers stay valid until the form goes out of
        // scope.
        auto* p = new TPanel(form.get());
        p->SetBounds(0, 0, s.W, s.H);
        p->SetVisible(s.Visible);
        p->Margins()->SetBounds(s.ML, s.MT, s.MR, s.MB);
        p->SetAlignWithMargins(s.WithMargins);
        p->SetParent(form.get());
        p->SetAlign(s.Align);
        panels.push_back(p);
    }
    for (size_t i = 0; i < panels.size(); ++i) {
        // A hidden child is judged through its siblings: the Client panel beside it must still get
        // the full 200x150.
        if (!c.Children[i].Visible) continue;
        SCOPED_TRACE(i);
        // Fields and window are compared separately, so a layout that updates one without the
        // other fails.
        Box fields{panels[i]->Left(), panels[i]->Top(), panels[i]->Width(), panels[i]->Height()};
        EXPECT_EQ(fields, c.Children[i].Expected);
        EXPECT_EQ(WindowBox(*panels[i]), c.Children[i].Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AlignmentLayouts, ::testing::ValuesIn(Layouts),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(Alignment, ResizingTheParentAndChangingMarginsRealign)
{
    auto form = HiddenForm(200, 150);
    auto* top = new TPanel(form.get());
    top->SetParent(form.get());
    top->SetHeight(30);
    top->SetAlign(TAlign::Top);
    auto* body = new TPanel(form.get());
    body->SetParent(form.get());
    body->SetAlign(TAlign::Client);
    body->SetPadding(10);
    auto* inner = new TPanel(form.get());
    inner->SetParent(body);
    inner->SetAlign(TAlign::Client);
    EXPECT_EQ(WindowBox(*inner), (Box{11, 11, 178, 98}));      // padding 10 plus the 1-pixel bevel

    form->SetBounds(0, 0, 300, 250);
    EXPECT_EQ(WindowBox(*top), (Box{0, 0, 300, 30}));
    EXPECT_EQ(WindowBox(*body), (Box{0, 30, 300, 220}));
    EXPECT_EQ(WindowBox(*inner), (Box{11, 11, 278, 198}));

    top->SetAlignWithMargins(true);
    // The flag is already on, so this edit itself has to trigger a realign. Top then takes
    // 4+30+4=38 rows and body keeps 250-38=212.
    top->Margins()->SetBounds(4, 4, 4, 4);
    EXPECT_EQ(WindowBox(*top), (Box{4, 4, 292, 30}));
    EXPECT_EQ(WindowBox(*body), (Box{0, 38, 300, 212}));

    top->SetHeight(50);                  // an aligned control's own change moves the others
    EXPECT_EQ(WindowBox(*body), (Box{0, 58, 300, 192}));
    top->Hide();
    EXPECT_EQ(WindowBox(*body), (Box{0, 0, 300, 250}));
}

namespace {
// A panel that settles on its own height whenever it is resized, as a label that fits its text.
class TFittingPanel : public TPanel {
public:
    TFittingPanel(TComponent* owner, int height) : TPanel(owner), FitHeight(height) {}
    // Assigning this moves nothing by itself; it counts from the next Resize.
    int FitHeight;

protected:
    void Resize() override
    {
        TPanel::Resize();
        // SetBounds changes the size again from inside Resize, and the height test ends that
        // recursion once FitHeight is reached. The extra 7 pixels leave the panel off its place,
        // so the expected boxes match only if the layout positions it a second time.
        if (Height() != FitHeight) SetBounds(Left(), Top() + 7, Width(), FitHeight);
    }
};
} // namespace

TEST(Alignment, AControlThatSettlesOnItsOwnSizeWhilePlacedIsPlacedAgainAndTheNextFollowIt)
{
    auto form = HiddenForm(200, 150);
    auto add = [&](auto* p, TAlign align) {
        p->SetParent(form.get());
        p->SetAlign(align);
        return p;
    };
    auto* header = add(new TFittingPanel(form.get(), 25), TAlign::Top);
    auto* next = add(new TPanel(form.get()), TAlign::Top);
    next->SetHeight(10);
    auto* footer = add(new TFittingPanel(form.get(), 15), TAlign::Bottom);
    auto* body = add(new TPanel(form.get()), TAlign::Client);
    EXPECT_EQ(WindowBox(*header), (Box{0, 0, 200, 25}));
    EXPECT_EQ(WindowBox(*next), (Box{0, 25, 200, 10}));
    EXPECT_EQ(WindowBox(*footer), (Box{0, 135, 200, 15}));
    EXPECT_EQ(WindowBox(*body), (Box{0, 35, 200, 100}));

    // Narrower, the first one takes more lines: it settles while the form lays it out.
    header->FitHeight = 40;
    footer->FitHeight = 20;
    form->DisableAlign();   // one pass of the layout, as a parent that lays out once
    form->SetBounds(0, 0, 150, 150);
    form->EnableAlign();
    // The top pair now takes 40+10=50 rows and the footer 20, so body gets 150-50-20=80.
    EXPECT_EQ(WindowBox(*header), (Box{0, 0, 150, 40}));
    EXPECT_EQ(WindowBox(*next), (Box{0, 40, 150, 10}));
    EXPECT_EQ(WindowBox(*footer), (Box{0, 130, 150, 20}));
    EXPECT_EQ(WindowBox(*body), (Box{0, 50, 150, 80}));
}

TEST(Alignment, ChildrenKeepZOrderAndBringToFrontMovesTheWindow)
{
    auto form = HiddenForm(100, 100);
    auto* a = new TPanel(form.get());
    auto* b = new TPanel(form.get());
    a->SetParent(form.get());
    b->SetParent(form.get());
    // GW_CHILD gives the top-most child: the last one added.
    EXPECT_EQ(GetWindow(form->Handle(), GW_CHILD), b->Handle());
    // Controls runs from back to front, with the top-most child at the last index, so each move
    // has to change both the list and the window order.
    a->BringToFront();
    EXPECT_EQ(form->Controls(1), a);
    EXPECT_EQ(GetWindow(form->Handle(), GW_CHILD), a->Handle());
    a->SendToBack();
    EXPECT_EQ(form->Controls(0), a);
    EXPECT_EQ(GetWindow(form->Handle(), GW_CHILD), b->Handle());
}

// The widest a control may grow to where its parent places it: beside the other controls aligned
// to a side (and their margins), up to the parent's right edge when not aligned, and its own
// width when the alignment gives it one.
TEST(Alignment, TheRoomForAWidthIsWhatTheParentLeavesBesideTheSides)
{
    struct Case {
        const char* Name;
        TAlign Align;
        int Left;
        bool OthersShown;
        int Room;
    };
    // A 300 wide form; a left panel of 50 with margins of 5 on both sides, a right one of 60.
    const Case cases[] = {
        {"left, beside both", TAlign::Left, 0, true, 300 - 60 - 60 - 4},
        {"right, beside both", TAlign::Right, 0, true, 300 - 60 - 60 - 4},
        {"left, the others hidden", TAlign::Left, 0, false, 300 - 4},
        {"not aligned, to the right edge", TAlign::None, 120, true, 300 - 120},
        {"top: the alignment decides", TAlign::Top, 0, true, 0},
        {"client: the alignment decides", TAlign::Client, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto form = HiddenForm(300, 100);
        auto add = [&](TAlign align, int width) {
            auto* p = new TPanel(form.get());
            p->SetParent(form.get());
            p->SetWidth(width);
            p->SetAlign(align);
            return p;
        };
        auto* left = add(TAlign::Left, 50);
        left->SetAlignWithMargins(true);
        left->Margins()->SetBounds(5, 0, 5, 0);
        add(TAlign::Right, 60)->SetVisible(c.OthersShown);
        left->SetVisible(c.OthersShown);
        auto* tested = add(c.Align, 40);
        tested->SetAlignWithMargins(true);
        tested->Margins()->SetBounds(2, 0, 2, 0);
        if (c.Align == TAlign::None) tested->SetLeft(c.Left);
        const int expected = c.Align == TAlign::Top || c.Align == TAlign::Client ? tested->Width() : c.Room;
        EXPECT_EQ(tested->WidthRoomInParent(), expected);
    }
}
