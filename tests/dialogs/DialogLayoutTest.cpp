// The message dialogs without windows: their size from fixed text metrics (8 pixels a character,
// lines 20 pixels high, wrapping by characters), where the buttons stand, and which buttons a
// modal dialog shows and what each answers, through the recording seam.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Quen.Dialogs.h"

using namespace Quen::Dialogs;
using Quen::Types::TLayout;

namespace {

class FixedMetrics : public QNDialogMetrics {
public:
    // The font is ignored, so a title and a text of the same length measure the same: "Hello" is
    // 40 x 20 in either.
    SIZE TextExtent(const Platform::TFont&, const std::wstring& text) override
    {
        return SIZE{LONG(text.size()) * 8, 20};
    }
    int WrappedLineCount(const Platform::TFont&, const std::wstring& text, int width) override
    {
        // Counts the measurements, which lets a test put a limit on how often the layout search
        // wraps a text.
        ++Wraps;
        const int w = int(text.size()) * 8;
        // Rounds up to whole lines: 600 characters are 4800 pixels, and at 580 wide (4800 + 579) /
        // 580 gives 9. An empty text would give 0 and is raised to 1. The width must not be 0.
        return std::max(1, (w + width - 1) / width);
    }
    int Wraps = 0;
};

// Gives the dialog its own FixedMetrics. With out, the test holds the same object as the dialog
// and can read Wraps after the layout has run.
template <typename D>
void UseFixedMetrics(D& dialog, std::shared_ptr<FixedMetrics>* out = nullptr)
{
    auto metrics = std::make_shared<FixedMetrics>();
    dialog.SetMetrics(metrics);
    if (out) *out = metrics;
}

// Compares all four edges; EqualRect returns a BOOL, hence the test against FALSE.
bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Records every request the dialogs make and answers with the next of Answers.
struct Recorder {
    // Kept in the order of the runs, so the size tells how many dialogs were shown and back() is
    // the latest one.
    std::vector<QNDialogRequest> Requests;
    // Button indexes, not modal results: 0 is the first button shown and -1 a close without a
    // button.
    std::vector<int> Answers;
    Recorder()
    {
        // The hook keeps a pointer to this Recorder, so the object must stay where it is and
        // outlive every run that it answers.
        DialogHooks().ShowDialog = [this](const QNDialogRequest& r) {
            Requests.push_back(r);
            // With no answers left the dialog counts as closed without a button, so a test that
            // doesn't care about the answer need not set one.
            const int answer = Answers.empty() ? -1 : Answers.front();
            if (!Answers.empty()) Answers.erase(Answers.begin());
            return answer;
        };
    }
    // Clears all the dialog hooks, not just ShowDialog; otherwise the next dialog would call into
    // a Recorder that is gone.
    ~Recorder() { DialogHooks() = {}; }
};

} // namespace

// The heights add up from the parts: the long text gives 28 for the title, 9 x 20 for the lines,
// 25 for the gap and 55 for the buttons, 288 in all. At the step before, 530 wide, it would need
// 10 lines, and 200 is more than a third of 530. The icon moves the left edge from 20 to 80 and
// makes the empty dialog 60 higher, 115 instead of 55.
TEST(DialogLayout, ContentSizeAndBoundsFollowTitleTextIconAndButtons)
{
    const std::wstring longTitle(200, L'T');
    struct Case {
        const char* What;
        std::wstring Title, Text;
        QNDialogKind Kind;   // None: a modal dialog; else an icon dialog
        SIZE Size;
        RECT Bounds;
    };
    // One button (110 + 2 x 10 = 130 wide, a row of 55) in every case.
    const Case cases[] = {
        {"no title or text: no text rows, no gap", L"", L"", QNDialogKind::None, {400, 55}, {20, 5, 420, 60}},
        // Title row 20 + 8, one text line 20, the gap 25.
        {"a short title and text", L"Hello", L"x", QNDialogKind::None, {400, 128}, {20, 5, 420, 133}},
        {"a very long title: 1000 at most", longTitle, L"x", QNDialogKind::None, {1000, 128}, {20, 5, 1020, 133}},
        // 600 characters: 50-pixel steps from 130 until nine lines fit a third of 580.
        {"a long text grows wider", L"T", std::wstring(600, L'w'), QNDialogKind::None, {580, 288}, {20, 5, 600, 293}},
        {"an icon adds its column", L"", L"", QNDialogKind::Error, {400, 115}, {80, 5, 480, 120}},
        {"every kind has the column", L"", L"", QNDialogKind::Star, {400, 115}, {80, 5, 480, 120}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QNHeaderedDialog> d;
        if (c.Kind == QNDialogKind::None) d = std::make_unique<QNModalDialog>();
        else {
            // The kind is set through the derived pointer before the dialog moves into d, which is
            // typed as the shared base.
            auto icon = std::make_unique<QNIconDialog>();
            icon->SetKind(c.Kind);
            d = std::move(icon);
        }
        // Must come before ContentSize, or the numbers would not follow the fixed 8 x 20
        // arithmetic that the table is worked out from.
        UseFixedMetrics(*d);
        d->SetTitle(c.Title);
        d->SetText(c.Text);
        d->AddButton(L"Ok", L"", true, 0);
        const SIZE s = d->ContentSize();
        EXPECT_EQ(s.cx, c.Size.cx) << c.What;
        EXPECT_EQ(s.cy, c.Size.cy) << c.What;
        // The bounds have the size just checked, placed at the content's left and top: {20, 5}
        // plus 400 x 55 gives {20, 5, 420, 60}.
        EXPECT_TRUE(SameRect(d->ContentBounds(), c.Bounds)) << c.What;
    }

    QNIconDialog none;
    UseFixedMetrics(none);
    // An icon dialog of kind None keeps no column for the icon: it measures the same 400 x 55 from
    // 20 as the modal dialog in the first case.
    none.SetKind(QNDialogKind::None);
    none.AddButton(L"Ok", L"", true, 0);
    EXPECT_EQ(none.ContentSize().cx, 400);
    EXPECT_EQ(none.ContentSize().cy, 55);
    EXPECT_TRUE(SameRect(none.ContentBounds(), RECT{20, 5, 420, 60}));
}

TEST(DialogLayout, AnEndlessTextStopsAtAThousandPixelsAfterFewMeasurements)
{
    QNModalDialog d;
    std::shared_ptr<FixedMetrics> metrics;
    UseFixedMetrics(d, &metrics);
    d.SetTitle(L"T");
    // 800000 pixels of text: even 1000 wide that is 800 lines, 16000 high, which never fits a
    // third of the width. Only the cap ends the search.
    d.SetText(std::wstring(100000, L'w'));
    d.AddButton(L"Ok", L"", true, 0);
    EXPECT_EQ(d.ContentSize().cx, 1000);
    // From 130 to past 1000 in 50-pixel steps: 18 widenings, one first and one last measure.
    EXPECT_LE(metrics->Wraps, 20);
}

TEST(DialogLayout, ButtonWidthsAndPlaces)
{
    QNIconDialog d;
    UseFixedMetrics(d);
    d.AddButton(L"Close", L"", true, 0);                   // 40 + 20: at least 110
    d.AddButton(L"Copy", L"\uE8C8", false, 0);             // 32 + 25 + 25: at least 110
    d.AddButton(L"A much longer caption", L"", false, 0);  // 168 + 20 = 188
    // Without dynamic sizing every button counts as 110, even the one whose caption needs 188.
    // There is a space of 10 before, between and after them: 330 + 40 = 370.
    EXPECT_EQ(d.TotalButtonWidth(), 3 * 110 + 4 * 10);
    // Now each button takes its own width, but never less than 110: "Close" needs only 60 and
    // "Copy" with its icon 82, so just the third one grows.
    d.SetButtonDynamicSizing(true);
    EXPECT_EQ(d.ButtonWidthOf(0), 110);
    EXPECT_EQ(d.ButtonWidthOf(1), 110);
    EXPECT_EQ(d.ButtonWidthOf(2), 188);
    EXPECT_EQ(d.TotalButtonWidth(), 110 + 10 + 110 + 10 + 188 + 10);
    // 438 for the button row is already past the usual 400, so here the buttons decide the width
    // and the icon's 60 comes on top.
    EXPECT_EQ(d.ContentSize().cx, 438 + 60) << "the buttons and the icon column";
    d.SetButtonDynamicSizing(false);
    // Leaves two buttons of the fixed width for the placing cases below.
    d.RemoveButton(2);

    struct Case {
        TLayout Alignment;
        std::vector<RECT> Rects;   // in the order added
    };
    // Two buttons of 110 on a panel 440 wide; the row is 10 from the top, 35 high.
    const Case cases[] = {
        {TLayout::Ending, {{320, 10, 430, 45}, {200, 10, 310, 45}}},        // the first one rightmost
        {TLayout::Beginning, {{10, 10, 120, 45}, {130, 10, 240, 45}}},      // the first one leftmost
        {TLayout::Center, {{225, 10, 335, 45}, {105, 10, 215, 45}}},        // 105 free on both sides
    };
    for (const Case& c : cases) {
        d.SetButtonAlignment(c.Alignment);
        const std::vector<RECT> rects = d.ButtonRects(440);
        // Stops here on a wrong count, because the loop below indexes both lists with the same i.
        ASSERT_EQ(rects.size(), c.Rects.size());
        for (size_t i = 0; i < rects.size(); ++i) EXPECT_TRUE(SameRect(rects[i], c.Rects[i])) << int(c.Alignment) << " " << i;
    }
}

TEST(DialogButtons, ModalDialogsShowTheirKindsInOrderAndAnswerWithTheirResults)
{
    using B = TDialogButton;
    struct Case {
        const char* What;
        TDialogButtons Set;
        std::vector<std::wstring> Captions;
        int Highlighted;   // index, -1 for none
        int Cancel;        // the button Esc presses, -1 for none
        int Chosen;        // what the "user" picks; -1 closes without a button
        int Result;
    };
    // Set is a combination of flags, so the order it is written in is lost: Retry | Cancel | Abort
    // still shows as Cancel, Abort, Retry. The indexes in Highlighted, Cancel and Chosen refer to
    // the shown order, so Chosen 2 in that case is Retry and gives 4.
    const Case cases[] = {
        {"yes", B::Yes | B::No, {L"Yes", L"No"}, 0, 1, 0, 6},
        {"no", B::Yes | B::No, {L"Yes", L"No"}, 0, 1, 1, 7},
        {"closed without a button", B::Yes | B::No, {L"Yes", L"No"}, 0, 1, -1, 0},
        {"ok", ButtonSet(B::OK), {L"Ok"}, 0, -1, 0, 1},
        {"no buttons: OK all the same", 0, {L"Ok"}, 0, -1, 0, 1},
        {"cancel", B::OK | B::Cancel, {L"Ok", L"Cancel"}, 0, 1, 1, 2},
        {"retry", B::Retry | B::Cancel | B::Abort, {L"Cancel", L"Abort", L"Retry"}, 2, 0, 2, 4},
        {"no beats close for Esc", B::No | B::Close, {L"No", L"Close"}, -1, 0, 1, 8},
        {"help", ButtonSet(B::Help), {L"Help"}, -1, -1, 0, 9},
        {"all three to all", B::All | B::NoToAll | B::YesToAll, {L"All", L"No to All", L"Yes to All"}, 0, -1, 2, 14},
    };
    for (const Case& c : cases) {
        Recorder rec;
        rec.Answers = {c.Chosen};
        QNModalDialog d;
        d.SetTitle(L"Title");
        d.SetText(L"Text");
        d.SetButtons(c.Set);
        EXPECT_EQ(d.Execute(), c.Result) << c.What;
        ASSERT_EQ(rec.Requests.size(), 1u) << c.What;
        EXPECT_EQ(rec.Requests[0].Buttons, c.Captions) << c.What;
        EXPECT_EQ(rec.Requests[0].Title, L"Title");
        // The dialog asks as a question exactly when Yes is among its buttons.
        EXPECT_EQ(rec.Requests[0].Question, HasButton(c.Set, B::Yes)) << c.What;
        if (c.Set) {
            int highlighted = -1;
            // Goes from the last button to the first, so that if several were highlighted the
            // lowest index would be the one compared.
            for (int i = d.ButtonCount() - 1; i >= 0; --i)
                if (d.Buttons(i).Highlight) highlighted = i;
            EXPECT_EQ(highlighted, c.Highlighted) << c.What;
            EXPECT_EQ(d.ButtonCancel(), c.Cancel) << c.What;
        } else {
            // With an empty set Ok is only added for the run. It was in the request above but is
            // gone from the dialog afterwards, so a later SetButtons doesn't find it there.
            EXPECT_EQ(d.ButtonCount(), 0) << "the implicit OK is not kept";
        }
    }
}

TEST(DialogButtons, EveryRunStartsWithNoButtonChosen)
{
    Recorder rec;
    // Yes, then a close without a button: the second run must not answer Yes again (a halt
    // question dismissed with Alt+F4 would halt).
    rec.Answers = {0, -1};
    QNModalDialog modal;
    modal.SetButtons(TDialogButton::Yes | TDialogButton::No);
    EXPECT_EQ(modal.Execute(), 6);
    EXPECT_EQ(modal.Execute(), 0);
    // The index is back at -1 as well, not just the result at 0, so code that reads ClickedButton
    // can't see the Yes of the first run.
    EXPECT_EQ(modal.ClickedButton(), -1);

    rec.Answers = {2, -1};
    QNIconDialog icon;
    icon.SetKind(QNDialogKind::Error);
    for (const wchar_t* caption : {L"Close", L"Copy", L"Halt"}) icon.AddButton(caption, L"", false, 0);
    // An icon dialog answers with the index of the button itself, here 2 for Halt, and with -1 for
    // a close. A modal dialog translates the same answers to results such as 6 and 0.
    EXPECT_EQ(icon.Execute(), 2);
    EXPECT_EQ(icon.Execute(), -1);
    EXPECT_EQ(rec.Requests.back().Kind, QNDialogKind::Error);
    EXPECT_EQ(rec.Requests.back().Buttons, (std::vector<std::wstring>{L"Close", L"Copy", L"Halt"}));
}

TEST(DialogButtons, ResultsCaptionsAndIcons)
{
    // Listed in the order of TDialogButton, which is not the order of the results: Help and Close
    // come last with 9 and 8. A new kind in the middle of the enum shifts this table.
    const int results[DialogButtonCount] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8};
    for (int kind = 0; kind < DialogButtonCount; ++kind) EXPECT_EQ(ModalResultOf(TDialogButton(kind)), results[kind]);
    // 12 is the first index past the last kind. Values outside give 0, the same as a dialog closed
    // without a button.
    for (int outside : {-1, 12, 99}) EXPECT_EQ(ModalResultOf(outside), 0) << outside;

    // A dialog copies the captions when it is made.
    const auto saved = DialogButtonCaptions;
    DialogButtonCaptions[size_t(TDialogButton::Yes)] = L"Ja";
    DialogButtonCaptions[size_t(TDialogButton::No)] = L"Nein";
    QNModalDialog german;
    // The captions are put back before the dialog runs, so Ja and Nein can only come from the copy
    // taken at its construction. It also keeps them from leaking into other tests.
    DialogButtonCaptions = saved;
    Recorder rec;
    german.SetButtons(TDialogButton::Yes | TDialogButton::No);
    german.Execute();
    EXPECT_EQ(rec.Requests.at(0).Buttons, (std::vector<std::wstring>{L"Ja", L"Nein"}));

    using Quen::Types::QNStandardIconType;
    struct Kind {
        QNDialogKind Kind;
        QNStandardIconType Icon;
        const wchar_t* Name;
        UINT Sound;
    };
    // Sounds are shared: Information, Success and Star all play MB_ICONASTERISK, so the sound
    // alone doesn't tell the kind. Success is also the one whose icon has another name, Checkmark.
    const Kind kinds[] = {
        {QNDialogKind::None, QNStandardIconType::None, L"", 0},
        {QNDialogKind::Information, QNStandardIconType::Information, L"Information", MB_ICONASTERISK},
        {QNDialogKind::Error, QNStandardIconType::Error, L"Error", MB_ICONHAND},
        {QNDialogKind::Question, QNStandardIconType::Question, L"Question", MB_ICONQUESTION},
        {QNDialogKind::Success, QNStandardIconType::Checkmark, L"Success", MB_ICONASTERISK},
        {QNDialogKind::Warning, QNStandardIconType::Warning, L"Warning", MB_ICONEXCLAMATION},
        {QNDialogKind::Star, QNStandardIconType::Star, L"Star", MB_ICONASTERISK},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(IconOfKind(k.Kind), k.Icon);
        EXPECT_STREQ(KindName(k.Kind), k.Name);
        EXPECT_EQ(SoundOfKind(k.Kind), k.Sound);
    }
}
