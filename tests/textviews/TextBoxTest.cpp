// The kit's text box: the size it takes for its text (a table, without windows), how it stays
// that size in an aligned layout, what its setters redraw, and what it paints.
#include "Description.h"
#include "Quen.Graphics.h"
#include "Quen.IconView.h"
#include "Quen.Layouts.h"
#include "Quen.TextBox.h"
#include "TextViewsSupport.h"

using namespace Platform;
using namespace ControlsTest;
using namespace TextViewsTest;
using Quen::TextBox::QNTextBox;
using Quen::Types::TLayout;

namespace {
// Long enough to need more than one line in a box 180 wide, which the wrapping checks depend on.
const std::wstring Sentence = L"The quick brown fox jumps over the lazy dog and runs far away";

// One row of the sizing table: the three kinds of space around the text, and the settings that
// decide which sides of the box may move.
struct AutoSizeCase {
    const char* Name;
    bool WordWrap;
    TAlign Align;
    int InnerMargin;     // the text's own inset
    int Padding;         // PaddingFill.Around
    int InnerFill;       // InnerMarginsFill.Around
    TLayout Horizontal, Vertical;
};
// Shows a failing row by its name instead of its bytes; it has to share the namespace of
// AutoSizeCase to be found.
void PrintTo(const AutoSizeCase& c, std::ostream* out) { *out << c.Name; }


// The three insets differ within most rows that use them, so one left out changes the sum.
// InsetAndMargins, for one, adds 2 * (3 + 4 + 5) = 24 to the width and to the height.
const AutoSizeCase AutoSizes[] = {
    {"Plain", false, TAlign::None, 0, 0, 0, TLayout::Beginning, TLayout::Center},
    {"InsetAndMargins", false, TAlign::None, 3, 4, 5, TLayout::Beginning, TLayout::Beginning},
    {"CentredKeepsItsCentre", false, TAlign::None, 2, 0, 0, TLayout::Center, TLayout::Center},
    {"EndAlignedKeepsItsEdges", false, TAlign::None, 0, 6, 0, TLayout::Ending, TLayout::Ending},
    {"TopAlignedKeepsItsWidth", false, TAlign::Top, 1, 2, 0, TLayout::Center, TLayout::Beginning},
    {"LeftAlignedKeepsItsHeight", false, TAlign::Left, 1, 2, 3, TLayout::Beginning, TLayout::Center},
    {"ClientAlignedKeepsItsSize", false, TAlign::Client, 5, 5, 5, TLayout::Center, TLayout::Center},
    {"WrappedKeepsItsWidth", true, TAlign::None, 0, 0, 0, TLayout::Beginning, TLayout::Beginning},
    {"WrappedWithInsetAndMargins", true, TAlign::None, 4, 3, 2, TLayout::Center, TLayout::Center},
    {"WrappedTopAligned", true, TAlign::Top, 2, 5, 0, TLayout::Beginning, TLayout::Ending},
    {"WrappedClientAligned", true, TAlign::Client, 2, 5, 1, TLayout::Beginning, TLayout::Beginning},
};

// TextViews is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TextBoxAutoSize : public TextViews, public ::testing::WithParamInterface<AutoSizeCase> {};

// The text measured the way the box is drawn: its font on a memory canvas.
struct Measure {
    // Must stay declared before Canvas: members are initialised in the order of declaration, and
    // Canvas refers to a part of this bitmap.
    TBitmap Bitmap;
    TCanvas& Canvas;
    explicit Measure(const TFont& font) : Canvas(Bitmap.Canvas()) { Canvas.Font().Assign(font); }
};

// Replaces the box's paint handler with one that counts through a reference, so the caller's
// variable goes on rising after this returns. The returned value is just the count at the time of
// the call.
int PaintsOf(QNTextBox& box, int& counter)
{
    box.OnPaintBuffer = [&counter](TObject*) { ++counter; };
    return counter;
}

// The rows of the buffer that hold text ink (pixels far from the background).
int InkRows(const TBitmap& bitmap, TColor background)
{
    // A row counts once however many ink pixels it has, which is why the inner loop stops at the
    // first. The tolerance of 40 leaves out pixels that differ only faintly from the background.
    int rows = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (!NearColor(BufferPixel(bitmap, x, y), background, 40)) {
                ++rows;
                break;
            }
    return rows;
}
} // namespace

// Works out the expected bounds from the measured text, without the box's help, and compares them
// with what UpdateAutoSize does. The start is always 180 x 30 at (100, 50).
TEST_P(TextBoxAutoSize, TheBoxTakesItsTextSizeWithEverythingAroundItAndKeepsIt)
{
    const AutoSizeCase& c = GetParam();
    TOwnedPtr<QNTextBox> box(new QNTextBox(nullptr));
    // Off during the set-up, so the setters below leave the starting bounds as they are.
    box->SetAutoSize(false);
    box->SetBounds(100, 50, 180, 30);
    box->SetAlign(c.Align);
    box->SetWordWrap(c.WordWrap);
    box->SetInnerMargin(c.InnerMargin);
    box->PaddingFill()->SetAround(c.Padding);
    box->InnerMarginsFill()->SetAround(c.InnerFill);
    box->SetLayoutHorizontal(c.Horizontal);
    box->SetLayoutVertical(c.Vertical);
    box->SetText(Sentence);
    box->SetAutoSize(true);   // without a parent it is not ready: nothing is sized yet
    ASSERT_EQ(box->BoundsRect(), (RECT{100, 50, 280, 80}));

    Measure m(*box->TextFont());
    // Each inset lies on both sides of the text, hence the factor 2.
    const int around = 2 * (c.InnerMargin + c.Padding + c.InnerFill);
    int w, h;
    if (c.WordWrap) {
        // The measuring rectangle is the box less InnerFill; the inset goes in as a separate
        // argument, and the padding does not narrow the lines. With an InnerFill of 2 the
        // rectangle is {2, 2, 178, 28}.
        const RECT client{c.InnerFill, c.InnerFill, 180 - c.InnerFill, 30 - c.InnerFill};
        const RECT lines = Quen::Graphics::MeasureTextRect(m.Canvas, client, Sentence, box->TextFlags(), c.InnerMargin);
        ASSERT_GT(lines.bottom - lines.top, m.Canvas.TextHeight(Sentence));   // it does wrap
        w = 180;
        h = lines.bottom - lines.top + around;
    } else {
        // Unwrapped text is measured as one line, so both sides of the box follow from it.
        const SIZE text = m.Canvas.TextExtent(Sentence);
        w = text.cx + around;
        h = text.cy + around;
    }
    // The alignment overrules the text: it owns the width at the top and bottom, the height at the
    // left and right, and both for Client.
    if (c.Align == TAlign::Top || c.Align == TAlign::Bottom) w = 180;
    if (c.Align == TAlign::Left || c.Align == TAlign::Right) h = 30;
    if (c.Align == TAlign::Client) {
        w = 180;
        h = 30;
    }
    int left = 100, top = 50;
    // Growth is shared out according to the layout: centred text moves the edge by half of it, and
    // text at the end by all of it, which keeps the far edge in place. A width of 201 moves a
    // centred box left by 21 / 2 = 10, rounded towards zero. A side that the alignment keeps has
    // no difference, so it does not move.
    if (c.Horizontal == TLayout::Center) left -= (w - 180) / 2;
    if (c.Horizontal == TLayout::Ending) left -= w - 180;
    if (c.Vertical == TLayout::Center) top -= (h - 30) / 2;
    if (c.Vertical == TLayout::Ending) top -= h - 30;

    // The return value tells whether the size changed; the client-aligned rows expect false. The
    // direct call sizes the box even though it has no parent.
    EXPECT_EQ(box->UpdateAutoSize(), w != 180 || h != 30);
    EXPECT_EQ(box->BoundsRect(), (RECT{left, top, left + w, top + h}));
    // Sizing again finds the size it has: nothing grows or shrinks from pass to pass.
    EXPECT_FALSE(box->UpdateAutoSize());
    EXPECT_EQ(box->BoundsRect(), (RECT{left, top, left + w, top + h}));
}

// The row names end up in the test names, so they are limited to letters, digits and underscores
// and must differ.
INSTANTIATE_TEST_SUITE_P(Table, TextBoxAutoSize, ::testing::ValuesIn(AutoSizes),
                         [](const auto& param) { return std::string(param.param.Name); });

// Only the horizontal layout is set here. That the top moves up by 5 as well shows that a new box
// is centred vertically.
TEST_F(TextViews, ACentredAutoSizedLabelThatGrowsByTenPixelsMovesLeftByFive)
{
    TOwnedPtr<QNTextBox> box(new QNTextBox(nullptr));
    box->SetLayoutHorizontal(TLayout::Center);
    box->SetText(L"Uninstalling...");
    // Called directly, because a box without a parent is not sized by its setters.
    box->UpdateAutoSize();
    const RECT before = box->BoundsRect();
    box->SetInnerMargin(5);   // 5 more on each side
    box->UpdateAutoSize();
    EXPECT_EQ(box->BoundsRect(), (RECT{before.left - 5, before.top - 5, before.right + 5, before.bottom + 5}));
}

// Three boxes are stacked in one layout: a wrapped one, a one-line one and one that takes the
// rest. A change in the first box's height therefore shows in the positions of the other two.
TEST_F(TextViews, AWrappedLabelInAnAlignedLayoutTakesTheHeightOfItsLinesAndTheNextFollowIt)
{
    auto form = ShownForm(300, 300);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 220, 300);
    layout->SetParent(form.get());
    auto* paragraph = new QNTextBox(form.get());
    // These starting values are not meant to last: the top alignment replaces the width of 100,
    // and the wrapped text replaces the height of 125.
    paragraph->SetBounds(0, 0, 100, 125);
    paragraph->SetWordWrap(true);
    paragraph->SetLayoutVertical(TLayout::Beginning);
    paragraph->PaddingFill()->SetAround(4);
    paragraph->SetText(Sentence);
    paragraph->SetParent(layout);
    paragraph->SetAlign(TAlign::Top);
    auto* next = new QNTextBox(form.get());
    next->SetText(L"Remove program settings and data");
    next->SetParent(layout);
    next->SetAlign(TAlign::Top);
    auto* rest = new QNTextBox(form.get());
    rest->SetParent(layout);
    rest->SetAlign(TAlign::Client);

    // Measures the sentence with the paragraph's own font and flags at a given width. The 8 added
    // is the padding of 4 above and below; the inset is 0.
    auto expectedHeight = [&](int width) {
        Measure m(*paragraph->TextFont());
        const RECT lines = Quen::Graphics::MeasureTextRect(m.Canvas, RECT{0, 0, width, 125}, Sentence,
                                                           paragraph->TextFlags(), 0);
        return int(lines.bottom - lines.top) + 8;
    };
    const int height = expectedHeight(220);
    EXPECT_EQ(paragraph->BoundsRect(), (RECT{0, 0, 220, height}));
    EXPECT_EQ(next->Top(), height);
    EXPECT_EQ(rest->Top(), next->Top() + next->Height());
    // The last box ends at the layout's bottom edge, so the three heights add up to 300.
    EXPECT_EQ(rest->Height(), 300 - rest->Top());

    // Narrower, it takes more lines; the others move down with it.
    layout->SetWidth(120);
    const int taller = expectedHeight(120);
    // Guards the checks below: if the sentence needed no more lines at 120, they would prove
    // nothing about moving down.
    EXPECT_GT(taller, height);
    EXPECT_EQ(paragraph->BoundsRect(), (RECT{0, 0, 120, taller}));
    EXPECT_EQ(next->Top(), taller);
    // A theme update or another sizing pass changes nothing.
    layout->UpdateTheme(true);
    EXPECT_FALSE(paragraph->UpdateAutoSize());
    EXPECT_EQ(paragraph->BoundsRect(), (RECT{0, 0, 120, taller}));
    EXPECT_EQ(next->Top(), taller);
}

// A label of one line that does not size itself widens for a longer text as far as its row
// leaves room beside the other labels, and takes its given width back for a shorter one.
TEST_F(TextViews, AutoWidthWidensALabelForItsTextWithinItsRow)
{
    auto form = ShownForm(500, 100);
    auto* row = new Quen::Layouts::QNLayout(form.get());
    row->SetBounds(0, 0, 400, 23);
    row->SetParent(form.get());
    std::vector<QNTextBox*> labels;
    for (int i = 0; i < 3; ++i) {
        auto* label = new QNTextBox(form.get());
        label->SetAutoSize(false);
        label->SetBounds(0, 0, 90, 23);
        label->SetText(L"Step");
        label->SetAutoWidth(true);
        label->SetParent(row);
        label->SetAlign(TAlign::Left);
        labels.push_back(label);
    }
    auto width = [&](const std::wstring& text) {
        Measure m(*labels[0]->TextFont());
        return m.Canvas.TextWidth(text);
    };
    const std::wstring longer = L"Supprimer les fichiers";
    ASSERT_GT(width(longer), 90);
    labels[1]->SetText(longer);
    EXPECT_EQ(labels[1]->Width(), width(longer));
    EXPECT_EQ(labels[2]->Left(), 90 + width(longer));
    // No more than the row leaves beside the others.
    labels[2]->SetText(longer + L" " + longer);
    EXPECT_EQ(labels[2]->Width(), 400 - 90 - width(longer));
    labels[1]->SetText(L"Step");
    EXPECT_EQ(labels[1]->Width(), 90);
    // A label that sizes itself is left to its own size.
    labels[0]->SetAutoSize(true);
    EXPECT_EQ(labels[0]->Width(), width(L"Step"));
}

// The paint count is read straight after each setter, with no messages pumped, so a change has to
// redraw the box within the call.
TEST_F(TextViews, TextBoxSettersRedrawOnlyForChangesAndTheMouseRedrawsNothing)
{
    auto form = ShownForm(300, 120);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 300, 120);
    layout->SetParent(form.get());
    auto* box = new QNTextBox(form.get());
    box->SetText(Sentence);
    box->SetParent(layout);
    box->SetAlign(TAlign::Client);   // auto-sized, but its size is the layout's
    int paints = 0;
    // Installed after the box has been placed, so the paints of the set-up are not counted.
    PaintsOf(*box, paints);

    // Both values are the ones the box already has, so neither call may paint.
    box->SetText(Sentence);
    box->SetWordWrap(false);
    EXPECT_EQ(paints, 0);
    // Ink is judged against the colour the box itself uses for its background.
    const TColor background = box->DrawColors().BackGround();
    const int oneLine = InkRows(box->FrontBuffer(), background);
    ASSERT_GT(oneLine, 0);

    // The size stays, and still the text is wrapped and drawn again.
    box->SetWordWrap(true);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(box->BoundsRect(), (RECT{0, 0, 300, 120}));
    // A second line of text adds far more than 5 rows of ink, so the margin separates real
    // wrapping from small differences in drawing.
    EXPECT_GT(InkRows(box->FrontBuffer(), background), oneLine + 5);
    box->SetInnerMargin(4);
    EXPECT_EQ(paints, 2);
    box->SetLayoutHorizontal(TLayout::Ending);
    EXPECT_EQ(paints, 3);

    // The messages go straight to the box without a real mouse. It is a label: neither hovering
    // nor a click changes its look, and the Tab key passes it by.
    box->Perform(CM_MOUSEENTER);
    box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    box->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(paints, 3);
    EXPECT_FALSE(box->TabStop());
}

// Looks at where the ink lies and what colour it has, and reads the box's buffer rather than the
// screen.
TEST_F(TextViews, ATextBoxPaintsItsTextInTheThemesTextOrAccentColourWhereItsLayoutPutsIt)
{
    auto form = ShownForm(300, 60);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 300, 60);
    layout->SetParent(form.get());
    auto* box = new QNTextBox(form.get());
    // The box must stay 300 wide, so that the layout settings move the text inside it; an
    // auto-sized box would shrink around the word.
    box->SetAutoSize(false);
    box->SetBounds(0, 0, 300, 60);
    box->TextFont()->SetHeight(-20);
    box->SetText(L"Welcome");
    box->SetParent(layout);

    auto inkBounds = [&] {
        return GraphicsTest::InkBounds(box->FrontBuffer(), COLORREF(box->DrawColors().BackGround()));
    };
    const RECT left = inkBounds();
    // Text at the beginning stays in the left half of the 300 pixels, and further down text at the
    // end must start in the right half.
    EXPECT_LT(left.right, 150);
    // Smoothed edges blend into the background, so the count takes pixels within 8 of the pure
    // colour and asks for no more than 20 of them.
    EXPECT_GT(CountColor(box->FrontBuffer(), box->AbsoluteRect(), box->DrawColors().ForeGround(), 8), 20);
    box->SetLayoutHorizontal(TLayout::Ending);
    EXPECT_GT(inkBounds().left, 150);
    box->SetLayoutVertical(TLayout::Beginning);
    EXPECT_LT(inkBounds().top, left.top);

    box->SetUseAccentAsForeground(true);
    EXPECT_GT(CountColor(box->FrontBuffer(), box->AbsoluteRect(), box->DrawColors().Accent(), 8), 20);
    // The accent replaces the text colour altogether, so not one pixel of the earlier colour may
    // remain.
    EXPECT_EQ(CountColor(box->FrontBuffer(), box->AbsoluteRect(), box->DrawColors().ForeGround(), 8), 0);

    // Dark: the text is light on the dark background.
    UseTheme(true);
    // The layout is told to take up the theme that was switched just before.
    layout->UpdateTheme(true);
    // Back to the theme's text colour, which the last check expects to be white.
    box->SetUseAccentAsForeground(false);
    // The text is now at the top right, so this corner shows bare background.
    EXPECT_EQ(BufferPixel(box->FrontBuffer(), 1, 1), 0x202020);
    EXPECT_GT(CountColor(box->FrontBuffer(), box->AbsoluteRect(), 0xFFFFFF, 8), 20);
}

// Reads a page with nested layouts and checks both that the properties arrive and that the
// alignment works on the result.
TEST_F(TextViews, AWizardPageOfTextBoxesAndIconsReadsFromADescription)
{
    auto form = ShownForm(458, 200);
    ReadDescription(*form,
                    L"object F: TForm\n"
                    L"  object Page_Error: QNLayout\n"
                    L"    Align = Client\n"
                    L"    object QNLayout7: QNLayout\n"
                    L"      Align = Top\n"
                    L"      Height = 50\n"
                    L"      object QNIconView1: QNIconView\n"
                    L"        Align = Left\n"
                    L"        Width = 45\n"
                    L"        Height = 50\n"
                    L"        Image.SelectSegoe = \"\\uEA39\"\n"
                    L"      end\n"
                    L"      object QNTextBox1: QNTextBox\n"
                    L"        Align = Client\n"
                    L"        Text = \"[[mainui@error_title]]\"\n"
                    L"        AutoSize = True\n"
                    L"        Elipsis = False\n"
                    L"        InnerMargin = 0\n"
                    L"        Font.Name = \"Segoe UI Semibold\"\n"
                    L"        Font.Height = 24\n"
                    L"      end\n"
                    L"    end\n"
                    L"    object QNTextBox14: QNTextBox\n"
                    L"      Align = Top\n"
                    L"      Height = 69\n"
                    L"      MarginsFill.Top = 5\n"
                    L"      Text = \"Try checking if any of the files are open and close them if they are.\"\n"
                    L"      WordWrap = True\n"
                    L"      LayoutVertical = Beginning\n"
                    L"      AutoSize = True\n"
                    L"      Elipsis = False\n"
                    L"      InnerMargin = 0\n"
                    L"    end\n"
                    L"    object Badge: QNStandardIcon\n"
                    L"      Left = 300\n"
                    L"      Top = 120\n"
                    L"      SelectedIcon = Warning\n"
                    L"      PenWidth = 10\n"
                    L"    end\n"
                    L"  end\n"
                    L"end\n",
                    TMethodTable());
    // A null here means that the name is missing or the class is another; the assertion below
    // catches both.
    auto* view = dynamic_cast<Quen::IconView::QNIconView*>(form->FindComponent(L"QNIconView1"));
    auto* title = dynamic_cast<QNTextBox*>(form->FindComponent(L"QNTextBox1"));
    auto* text = dynamic_cast<QNTextBox*>(form->FindComponent(L"QNTextBox14"));
    auto* badge = dynamic_cast<Quen::IconView::QNStandardIcon*>(form->FindComponent(L"Badge"));
    ASSERT_TRUE(view && title && text && badge);
    // The description holds a backslash, a "u" and four hex digits, because the C++ string doubles
    // the backslash. The reader turns them into one character.
    EXPECT_EQ(view->Image()->SelectSegoe(), L"\uEA39");
    EXPECT_EQ(view->BoundsRect(), (RECT{0, 0, 45, 50}));
    // The icon gets the largest centred square: 45 x 45 in a box of 45 x 50, with (50 - 45) / 2 =
    // 2 above it after rounding down.
    EXPECT_EQ(view->IconRect(), (RECT{0, 2, 45, 47}));
    EXPECT_EQ(title->Text(), L"[[mainui@error_title]]");   // drawn as it stands; the window translates it
    EXPECT_EQ(title->Caption(), title->Text());
    // The left-aligned icon view takes 45 of the 458 pixels, and the title gets the rest.
    EXPECT_EQ(title->BoundsRect(), (RECT{45, 0, 458, 50}));   // client-aligned: never sized to its text
    EXPECT_EQ(title->TextFont()->Height(), 24);
    EXPECT_TRUE(text->WordWrap());
    // The row above is 50 high, and MarginsFill.Top adds 5.
    EXPECT_EQ(text->Top(), 55);
    EXPECT_EQ(text->Width(), 458);
    EXPECT_LT(text->Height(), 69);   // sized to its two lines
    EXPECT_EQ(badge->SelectedIcon(), Quen::Types::QNStandardIconType::Warning);
    // The description gives no size, so the badge keeps the 60 x 60 it starts with. The
    // client-aligned page begins at the form's corner.
    EXPECT_EQ(badge->BoundsRect(), (RECT{300, 120, 360, 180}));
    EXPECT_GT(CountColor(view->FrontBuffer(), view->IconRect(), view->DrawColors().ForeGround(), 8), 50);
}

// The inset is worked out from the design value of 3 at 96 pixels per inch: 3 * 144 / 96 = 4.5 and
// 3 * 120 / 96 = 3.75. As rounded results are not the starting point for the next scaling, errors
// do not add up, and going back to 96 gives 3 again.
TEST_F(TextViews, ATextBoxScalesItsInsetFromItsDesignValue)
{
    TOwnedPtr<QNTextBox> box(new QNTextBox(nullptr));
    box->SetInnerMargin(3);
    box->ScaleToPixelsPerInch(144);
    EXPECT_EQ(box->InnerMargin(), 5);   // 4.5, rounded
    box->ScaleToPixelsPerInch(120);
    EXPECT_EQ(box->InnerMargin(), 4);   // 3.75
    box->ScaleToPixelsPerInch(96);
    EXPECT_EQ(box->InnerMargin(), 3);
}
