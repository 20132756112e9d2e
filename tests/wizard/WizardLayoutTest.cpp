// Every text the program shows has its room, in each of its languages and at 96 and 144 dpi:
// each page of the wizard, its language menu and the kit dialogs the program shows are made in
// this process, painted once more while every text they draw is recorded (TextRoom), and judged:
// no text cut at the top, the bottom or the side, none shortened by an ellipsis, no empty first
// line; and no control reaching outside its page or its window.
//
// One case per window, language and size. A size other than the screen's is a process of its
// own: the program sets the prefix's LogPixels and runs itself again for the cases of that size
// (the DPI is fixed when a process starts), so ctest runs the program once per size. With
// --photos=DIR each case leaves a picture of its window there as well.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "Application.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "Graphics.h"
#include "Handles.h"
#include "InstallerShared.h"
#include "MainUnit.h"
#include "Quen.Button.h"
#include "Quen.CheckBox.h"
#include "Quen.Controls.h"
#include "Quen.Dialogs.h"
#include "Quen.DrawList.h"
#include "Quen.Layouts.h"
#include "Quen.PopupMenu.h"
#include "Quen.TextBox.h"
#include "Quen.ThemeManager.h"
#include "Strings.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "TextRoom.h"
#include "Varn.Languages.AppLocalizations.Global.h"
#include "Varn.Languages.AppLocalizations.h"
#include "Varn.Languages.h"

using namespace MainUnit;
using Quen::Controls::QNWindowsControl;
using Varn::Languages::TLanguageISO639;

namespace {

int Dpi = 96;   // the size of the cases of this run (--size=144), set before the cases are made
// With --photos=DIR every case also photographs its window (scripts/wizard-screenshots.sh
// --languages): DIR\<size>-<window>-<language>.png.
std::wstring PhotoFolder;

enum class TWindowKind { WelcomeWithData, Welcome, Processes, Progress, Success, Error, LanguageMenu, Help, Report, Halt, AnotherRemoval };
struct TKindName {
    TWindowKind Kind;
    const char* Name;
};
constexpr TKindName Kinds[] = {
    {TWindowKind::WelcomeWithData, "WelcomeWithData"}, {TWindowKind::Welcome, "Welcome"},
    {TWindowKind::Processes, "Processes"},             {TWindowKind::Progress, "Progress"},
    {TWindowKind::Success, "Success"},                 {TWindowKind::Error, "Error"},
    {TWindowKind::LanguageMenu, "LanguageMenu"},       {TWindowKind::Help, "Help"},
    {TWindowKind::Report, "ErrorReport"},              {TWindowKind::Halt, "HaltQuestion"},
    {TWindowKind::AnotherRemoval, "AnotherRemoval"},
};
const TLanguageISO639 Languages[] = {TLanguageISO639::ISO_de, TLanguageISO639::ISO_en, TLanguageISO639::ISO_es,
                                     TLanguageISO639::ISO_fr, TLanguageISO639::ISO_ja, TLanguageISO639::ISO_pt,
                                     TLanguageISO639::ISO_ro, TLanguageISO639::ISO_zh};

struct TCase {
    TWindowKind Kind;
    const char* KindName;
    TLanguageISO639 Language;
    int Dpi;
};

std::vector<TCase> Cases()
{
    std::vector<TCase> out;
    for (const TKindName& k : Kinds)
        for (TLanguageISO639 language : Languages) out.push_back(TCase{k.Kind, k.Name, language, Dpi});
    return out;
}

std::string CaseName(const testing::TestParamInfo<TCase>& info)
{
    return std::string(info.param.KindName) + "_" +
           Platform::ToUtf8(Varn::Languages::LanguageCodeText(info.param.Language)) + "_" +
           std::to_string(info.param.Dpi);
}

// The screen's pixels of area as a PNG file.
void PhotographScreen(const RECT& area, const std::wstring& path)
{
    EXPECT_TRUE(TestSupport::SavePng(*TestSupport::CaptureScreen(area), path)) << Platform::ToUtf8(path);
}

using TestSupport::PumpUntil;

// Where a control lies in the client coordinates of an ancestor.
RECT RectIn(const Platform::TControl& control, const Platform::TControl* ancestor)
{
    RECT r = control.BoundsRect();
    for (const Platform::TControl* p = control.Parent(); p && p != ancestor; p = p->Parent())
        OffsetRect(&r, p->Left(), p->Top());
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::wstring NameOf(const Platform::TControl& c)
{
    return c.Name().empty() ? std::wstring(L"(unnamed)") : c.Name();
}

// The kit controls under root that show, parents first.
void ShownKitControls(const Platform::TControl& root, std::vector<QNWindowsControl*>& out)
{
    for (Platform::TControl* c : root.ControlList()) {
        if (!c->Visible()) continue;
        if (auto* k = dynamic_cast<QNWindowsControl*>(c)) out.push_back(k);
        ShownKitControls(*c, out);
    }
}

class TextsFit : public testing::TestWithParam<TCase> {
protected:
    static void SetUpTestSuite()
    {
        Quen::ThemeManager::CreateThemeManager();
        Platform::Application().Initialize();
        // The icon font, as the program has it: the glyphs are in the pictures.
        RegisterIconFont();
    }

    void SetUp() override
    {
        using namespace Varn::Languages::AppLocalizations;
        auto reader = std::make_unique<TLanguageManagerResourceReader>(L"localizations");
        RunState.AvailableLanguages = reader->GetLanguages();
        RunState.CurrentLanguage = GetParam().Language;
        Global::InitLanguageManager(RunState.CurrentLanguage, TLanguageISO639::ISO_en, std::move(reader));
        for (int i = 0; i < Quen::Dialogs::DialogButtonCount; ++i)
            Quen::Dialogs::DialogButtonCaptions[size_t(i)] =
                Varn::Languages::AppLocalizations::Global::LangStr(Quen::Dialogs::DialogButtonKeys[size_t(i)], L"DIALOGS");
        // The pointer away from every window: no hover.
        SetCursorPos(0, 0);
    }

    void TearDown() override
    {
        Quen::Dialogs::DialogHooks() = {};
        if (Window) {
            RunState.Finishing = true;   // closing must not end the test program
            delete Window;
            Window = nullptr;
            RunState.Finishing = false;
        }
    }

    // The wizard on a page, shown, with the windows of its controls made, at the case's size.
    void OpenWizard(int page, bool dataBox)
    {
        MakeWizard(page, dataBox);
        ASSERT_EQ(Window->PixelsPerInch(), GetParam().Dpi);
    }
    // The same at the screen's size, with the data box.
    void OpenWizardAt96(int page)
    {
        ASSERT_EQ(Platform::ScreenPixelsPerInch(), 96);
        MakeWizard(page, true);
    }
    void MakeWizard(int page, bool dataBox)
    {
        RunState.AppInfo = TAppInfo();
        RunState.AppInfo.AppName = L"Varn's Orbitune";
        // A folder that exists offers the data box; the name of no program: nothing runs.
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        RunState.AppInfo.AppDataPath = dataBox ? std::wstring(temp) : L"C:\\no-such-folder-of-the-layout-test";
        RunState.AppInfo.ExeLocation = L"C:\\no-such-folder-of-the-layout-test\\Orbitune.exe";
        MainUnit::RunState.StartPage = page;
        RunState.CurrentPage = 0;
        RunState.StepIndex = 0;
        Window = new TUninstaller(nullptr);
        Window->AfterConstruction();
        // The removal page shows, but removes nothing.
        Window->UninstallTick->SetEnabled(false);
        if (page == 2) Window->Process_Names->Items()->SetText(L"Orbitune.exe");
        Window->Show();
        ASSERT_TRUE(PumpUntil([&] { return Window->Panels_Container->HandleAllocated(); }));
    }

    // Draws every kit control under root once more into its buffer, recording its texts.
    void RecordControls(const Platform::TControl& root)
    {
        std::vector<QNWindowsControl*> controls;
        ShownKitControls(root, controls);
        for (QNWindowsControl* c : controls) {
            Room.SetOwner(NameOf(*c));
            c->Redraw(Quen::Types::QNRedrawFlags{Quen::Types::QNRedrawFlag::RedrawBuffer, Quen::Types::QNRedrawFlag::Force});
        }
    }

    // Every control that shows under area's owner lies inside it.
    void ExpectInside(const Platform::TControl& owner, const RECT& area, const std::wstring& what)
    {
        std::vector<QNWindowsControl*> controls;
        ShownKitControls(owner, controls);
        for (QNWindowsControl* c : controls) {
            const RECT r = RectIn(*c, &owner);
            EXPECT_TRUE(r.right <= r.left || r.bottom <= r.top || Inside(r, area))
                << Platform::ToUtf8(NameOf(*c)) << " " << TestSupport::TextRoom::Describe(r) << " reaches outside "
                << Platform::ToUtf8(what) << " " << TestSupport::TextRoom::Describe(area);
        }
    }

    // With --photos, the windows' area of the screen (their client areas together), named for
    // the case and what it shows.
    void Photo(std::initializer_list<HWND> windows, const std::wstring& what = {})
    {
        if (PhotoFolder.empty()) return;
        // The last paints on the screen (a menu that has just opened still takes its shape).
        PumpUntil([] { return false; }, 400);
        RECT area{};
        for (HWND w : windows) {
            RECT r{};
            GetClientRect(w, &r);
            MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
            if (IsRectEmpty(&area)) area = r;
            else UnionRect(&area, &area, &r);
        }
        const TCase& c = GetParam();
        PhotographScreen(area, PhotoFolder + L"\\" + std::to_wstring(c.Dpi) + L"-" + Platform::FromUtf8(c.KindName) + L"-" +
                                   Varn::Languages::LanguageCodeText(c.Language) + what + L".png");
    }

    void ExpectNoFaults()
    {
        EXPECT_FALSE(Room.Drawn().empty()) << "no text was drawn";
        for (const std::string& fault : Room.Faults()) ADD_FAILURE() << fault;
    }

    // The page and the window: every text of the controls that show, the caption in the title bar.
    void CheckWizard(const std::wstring& photo = {})
    {
        Platform::TControl* page = nullptr;
        for (Platform::TControl* c : Window->Panels_Container->ControlList())
            if (c->Visible() && c->Tag() == RunState.CurrentPage) page = c;
        ASSERT_NE(page, nullptr);
        Room.Clear();
        RecordControls(*Window);
        Room.SetOwner(L"title bar");
        Platform::TBitmap caption(Window->ClientWidth(), Window->CustomTitleBar()->CurrentHeight());
        Window->CustomTitleBar()->Paint(caption.Canvas());
        ExpectNoFaults();
        ExpectInside(*page, RECT{0, 0, page->Width(), page->Height()}, L"its page");
        ExpectInside(*Window, RECT{0, 0, Window->ClientWidth(), Window->ClientHeight()}, L"the window");
        Photo({Window->Handle()}, photo);
    }

    // The dialogs the program shows from now on: the texts and the controls of each, then the
    // button of index presses[n] of the n-th is clicked.
    void CheckDialogs(std::vector<int> presses)
    {
        Presses = std::move(presses);
        Quen::Dialogs::DialogHooks().Shown = [this](Quen::Dialogs::QNDialogComponentForm& form) {
            const size_t seen = size_t(DialogsSeen++);
            EXPECT_EQ(form.PixelsPerInch(), GetParam().Dpi);
            Room.Clear();
            RecordControls(form);
            ExpectNoFaults();
            ExpectInside(form, RECT{0, 0, form.ClientWidth(), form.ClientHeight()}, L"the dialog");
            // The last dialog of the case is its picture.
            if (seen + 1 == Presses.size()) Photo({form.Handle()});
            Room.Clear();
            auto* dialog = dynamic_cast<Quen::Dialogs::QNButtonedDialog*>(form.Dialog());
            const int press = seen < Presses.size() ? Presses[seen] : 0;
            if (dialog && press < int(dialog->ButtonControls().size())) dialog->ButtonControls()[size_t(press)]->Click();
            else form.SetModalResult(Platform::mrCancel);
        };
    }

    TUninstaller* Window = nullptr;
    TestSupport::TextRoom Room;
    std::vector<int> Presses;
    int DialogsSeen = 0;
};

} // namespace

TEST_P(TextsFit, EveryTextHasItsRoomAndEveryControlStaysInside)
{
    const TCase& c = GetParam();
    ASSERT_EQ(Platform::ScreenPixelsPerInch(), c.Dpi);
    switch (c.Kind) {
    case TWindowKind::WelcomeWithData:
    case TWindowKind::Welcome:
        OpenWizard(1, c.Kind == TWindowKind::WelcomeWithData);
        ASSERT_EQ(Window->Option_RemoveProgramData->Visible(), c.Kind == TWindowKind::WelcomeWithData);
        CheckWizard();
        break;
    case TWindowKind::Processes:
        OpenWizard(2, true);
        CheckWizard();
        break;
    case TWindowKind::Progress:
        // The heading has two texts: the removal's and the wait for the program to end.
        OpenWizard(3, true);
        for (const wchar_t* key : {L"installing_title", L"installing_waitingforexit"}) {
            Window->QNTextBox2->SetText(Varn::Languages::AppLocalizations::Global::LangStr(key, L"mainui"));
            CheckWizard(std::wstring(key) == L"installing_title" ? L"" : L"-waiting");
            Room.Clear();
        }
        break;
    case TWindowKind::Success:
        OpenWizard(4, true);
        CheckWizard();
        break;
    case TWindowKind::Error:
        OpenWizard(5, true);
        CheckWizard();
        break;
    case TWindowKind::LanguageMenu: {
        OpenWizard(1, true);
        // The menu stays open while its window chain is the active one: the wizard is first.
        SetForegroundWindow(Window->Handle());
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == Window->Handle(); }));
        const RECT button = Window->QNButton2->BoundsRect();
        const POINT below = Window->QNButton2->ClientToScreen(POINT{0, button.bottom - button.top + 5});
        Window->PickLang->Popup(below.x, below.y);
        Platform::TForm* menu = Window->PickLang->Window();
        // Open: it grows to its whole height as it opens.
        ASSERT_TRUE(menu && PumpUntil([&] {
            return menu->HandleAllocated() && IsWindowVisible(menu->Handle()) &&
                   menu->Height() >= Window->PickLang->NormalHeight();
        }));
        // The menu draws its entries on the surface that fills its window.
        Room.Clear();
        RecordControls(*menu);
        ExpectNoFaults();
        ExpectInside(*menu, RECT{0, 0, menu->ClientWidth(), menu->ClientHeight()}, L"the menu");
        EXPECT_EQ(Room.Drawn().size(), RunState.AvailableLanguages.size());
        Photo({Window->Handle(), menu->Handle()});
        Window->PickLang->CloseMenu(false);
        break;
    }
    case TWindowKind::Help:
        CheckDialogs({0});
        InstallerShared::ShowMessageDialog(L"Help", HelpText, Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        EXPECT_EQ(DialogsSeen, 1);
        break;
    case TWindowKind::Report:
        CheckDialogs({0});
        Quen::ThemeManager::ThemeManager().ShowException(
            std::make_exception_ptr(Platform::EInvalidOperation(L"Cannot open the install folder's record")));
        EXPECT_EQ(DialogsSeen, 1);
        break;
    case TWindowKind::AnotherRemoval:
        // What a second wizard says while a silent removal runs.
        CheckDialogs({0});
        InstallerShared::ShowMessageDialog(Varn::Languages::AppLocalizations::Global::LangStr(L"error", L"DIALOGS"),
                                           Platform::ReplaceText(Varn::Languages::AppLocalizations::Global::LangStr(
                                                                     L"another_removal_text", L"DIALOGS"),
                                                                 L"%s", L"Varn's Orbitune", true),
                                           Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        EXPECT_EQ(DialogsSeen, 1);
        break;
    case TWindowKind::Halt:
        // The report's Halt asks first; No keeps the program.
        CheckDialogs({2, 1});
        Quen::ThemeManager::ThemeManager().ShowException(
            std::make_exception_ptr(Platform::EInvalidOperation(L"Cannot open the install folder's record")));
        EXPECT_EQ(DialogsSeen, 2);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TextsFit, testing::ValuesIn(Cases()), CaseName);

namespace {
// What a page shows: each control with its bounds in its parent and how many shown siblings
// come before it there, and each text it draws.
struct TShownControl {
    std::wstring Name;
    RECT Bounds;
    int Before;   // shown siblings placed before it
    int Depth;    // parents up to the window
};
struct TShown {
    std::vector<TShownControl> Controls;
    std::vector<TestSupport::TDrawnText> Texts;
};

class OneFactor : public TextsFit {
protected:
    TShown Record()
    {
        TShown shown;
        std::vector<QNWindowsControl*> controls;
        ShownKitControls(*Window, controls);
        for (QNWindowsControl* c : controls) {
            int before = 0;
            for (Platform::TControl* s : c->Parent()->ControlList()) {
                if (s == c) break;
                before += s->Visible();
            }
            int depth = 0;
            for (const Platform::TControl* p = c->Parent(); p && p != Window; p = p->Parent()) ++depth;
            shown.Controls.push_back(TShownControl{NameOf(*c), c->BoundsRect(), before, depth});
        }
        Room.Clear();
        RecordControls(*Window);
        shown.Texts = Room.Drawn();
        return shown;
    }
};

std::vector<TCase> OneFactorCases()
{
    std::vector<TCase> out;
    if (Dpi != 96) return out;   // one run is enough: it makes both sizes
    for (TWindowKind kind : {TWindowKind::WelcomeWithData, TWindowKind::Processes, TWindowKind::Progress,
                             TWindowKind::Success, TWindowKind::Error})
        for (const TKindName& k : Kinds)
            if (k.Kind == kind) out.push_back(TCase{kind, k.Name, TLanguageISO639::ISO_en, 144});
    return out;
}

// Each control's texts in the order drawn: its lines, one after the other.
std::vector<std::pair<std::wstring, std::vector<TestSupport::TDrawnText>>> ByOwner(const std::vector<TestSupport::TDrawnText>& texts)
{
    std::vector<std::pair<std::wstring, std::vector<TestSupport::TDrawnText>>> out;
    for (const auto& t : texts) {
        if (out.empty() || out.back().first != t.Owner) out.emplace_back(t.Owner, std::vector<TestSupport::TDrawnText>{});
        out.back().second.push_back(t);
    }
    return out;
}
} // namespace

// Sizes and fonts take one factor: the window made at 96 dpi and moved to 144 shows every
// control one and a half times as large and as far from its parent's edge, every font one and a
// half times as high, every text as far inside its control and one and a half times as wide,
// each within rounding: a size rounds once, a place once more for each control placed before it,
// a font takes the smaller of two sizes, and a text's width rounds once per character (the font
// fits its glyphs to the pixels). So what fits at 100 % fits at 150 %.
TEST_P(OneFactor, EveryControlAndEveryTextIsOneAndAHalfTimesItsSize)
{
    // The page of each window kind of the wizard.
    static const int pages[] = {1, 1, 2, 3, 4, 5};
    OpenWizardAt96(pages[int(GetParam().Kind)]);
    const TShown small = Record();
    Window->ScaleToPixelsPerInch(144, true);
    // What the new size posted (layouts, paints) has been handled once nothing waits any more.
    ASSERT_TRUE(PumpUntil([] { return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0; }));
    const TShown large = Record();
    ASSERT_EQ(large.Controls.size(), small.Controls.size());
    for (size_t i = 0; i < small.Controls.size(); ++i) {
        const TShownControl& c = small.Controls[i];
        const RECT a = c.Bounds, b = large.Controls[i].Bounds;
        const std::string name = Platform::ToUtf8(c.Name);
        // A size given by the alignment comes from the parent's, which rounded too.
        const double size = 1 + c.Depth, place = size + c.Before;
        EXPECT_NEAR(b.right - b.left, 1.5 * (a.right - a.left), size) << name;
        EXPECT_NEAR(b.bottom - b.top, 1.5 * (a.bottom - a.top), size) << name;
        EXPECT_NEAR(b.left, 1.5 * a.left, place) << name;
        EXPECT_NEAR(b.top, 1.5 * a.top, place) << name;
    }
    const auto smallTexts = ByOwner(small.Texts), largeTexts = ByOwner(large.Texts);
    ASSERT_EQ(largeTexts.size(), smallTexts.size());
    for (size_t i = 0; i < smallTexts.size(); ++i) {
        const auto &a = smallTexts[i].second, &b = largeTexts[i].second;
        std::wstring text;
        for (const auto& line : a) text += line.Text;
        const std::string what = Platform::ToUtf8(smallTexts[i].first + L": " + text);
        EXPECT_EQ(largeTexts[i].first, smallTexts[i].first) << what;
        EXPECT_GT(1.5 * std::abs(a[0].Font.lfHeight) + 0.01, std::abs(b[0].Font.lfHeight)) << what;
        EXPECT_LT(1.5 * std::abs(a[0].Font.lfHeight) - 1, std::abs(b[0].Font.lfHeight)) << what;
        EXPECT_NEAR(b[0].Extent.cy, 1.5 * a[0].Extent.cy, 1.5) << what;
        // The first line's place in its control: its insets (rounded once), the right edge with
        // the control's width; a line placed by its own width (beside a centred icon) also half
        // what that width rounds.
        const double rounding = 0.5 * double(text.size());
        const double byWidth = a[0].Rect.right - a[0].Rect.left <= a[0].Extent.cx + 1 ? rounding / 2 : 0;
        EXPECT_NEAR(b[0].Rect.left, 1.5 * a[0].Rect.left, 1.5 + byWidth) << what;
        EXPECT_NEAR(b[0].Rect.right, 1.5 * a[0].Rect.right, 2.5 + byWidth) << what;
        EXPECT_NEAR(b[0].Rect.top, 1.5 * a[0].Rect.top, 2) << what;
        EXPECT_NEAR(TestSupport::TextRoom::TextWidth(b[0].Font, text), 1.5 * TestSupport::TextRoom::TextWidth(a[0].Font, text),
                    2 + rounding)
            << what;
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OneFactor);
INSTANTIATE_TEST_SUITE_P(English, OneFactor, testing::ValuesIn(OneFactorCases()), CaseName);

namespace {

// This program once more, in a process that starts at dpi, with the same arguments and output.
int RunAgainAt(int dpi)
{
    const TestSupport::ScopedLogPixels pixels{DWORD(dpi)};
    std::wstring command = GetCommandLineW();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        if (HANDLE h = GetStdHandle(which); h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        fprintf(stderr, "cannot run the cases at %d dpi (error %lu)\n", dpi, GetLastError());
        return 1;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size=", 0) == 0) Dpi = std::atoi(argv[i] + 7);
        if (arg.rfind("--photos=", 0) == 0) PhotoFolder = Platform::FromUtf8(arg.substr(9));
    }
    // Listing the cases needs no window and no DPI of its own.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::string(argv[i]) == "--gtest_list_tests";
    if (!listing && Platform::ScreenPixelsPerInch() != Dpi) return RunAgainAt(Dpi);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
