// The popup menu on real windows in this process: a drop-down button opens it below itself and
// it is measured afresh at every opening; the keys step over separators and disabled or hidden
// entries; Right, Left and Esc with a submenu; the mouse hovers, opens submenus and executes;
// a click outside or the focus moving to another window closes the whole chain; a closed window
// is freed later, a menu freed while it opens leaves nothing behind; a handler may free its entry
// or the whole menu; scrolling near the screen's bottom; what a screen reader reads and hears;
// photographs in light and dark.
#include <memory>
#include <string>
#include <vector>
#include "Application.h"
#include "ClientAnimations.h"
#include "ControlsSupport.h"
#include "CountedWaits.h"
#include "FrameClock.h"
#include "Quen.BlurMaterial.h"
#include "Quen.Button.h"
#include "Quen.PopupMenu.h"
#include "Quen.ThemeManager.h"
#include "Screen.h"
#include "TestDriver.h"
#include "Varn.Windows.h"
#include "WindowPixels.h"

using namespace Platform;
using namespace ControlsTest;
using Quen::Button::QNButton;
using Quen::PopupMenu::QNPopupComponent;
using Quen::PopupMenu::QNPopupItem;
using Quen::PopupMenu::QNPopupMenu;
using Quen::Types::QNButtonKind;

namespace {

LPARAM At(int x, int y) { return MAKELPARAM(short(x), short(y)); }

QNPopupItem* Add(QNPopupComponent& menu, const std::wstring& text, std::vector<std::wstring>* log = nullptr)
{
    QNPopupItem* item = menu.Items()->AddNew();
    item->SetText(text);
    if (log) item->OnClick = [log](TObject* s) { log->push_back(static_cast<QNPopupItem*>(s)->Text()); };
    return item;
}

HWND WindowOf(const QNPopupComponent& menu) { return menu.Window() ? menu.Window()->Handle() : nullptr; }
HWND SurfaceOf(const QNPopupComponent& menu) { return menu.Window()->Controls(0)->Handle(); }

// A key as the program's message loop gets it.
void Key(const QNPopupComponent& menu, WORD key)
{
    PostMessageW(WindowOf(menu), WM_KEYDOWN, key, 0);
    Application().ProcessMessages();
}

bool Opened(const QNPopupComponent& menu)
{
    return PumpUntil([&] {
        return menu.IsMenuOpen() && menu.Window()->Height() == menu.NormalHeight() &&
               menu.Window()->Width() == menu.NormalWidth();
    }, 10000);
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void MouseTo(const QNPopupComponent& menu, const QNPopupItem& item)
{
    const POINT p = Centre(item.Bounds());
    SendMessageW(SurfaceOf(menu), WM_MOUSEMOVE, 0, At(p.x, p.y));
}

void ClickOn(const QNPopupComponent& menu, const QNPopupItem& item)
{
    const POINT p = Centre(item.Bounds());
    HWND h = SurfaceOf(menu);
    SendMessageW(h, WM_MOUSEMOVE, 0, At(p.x, p.y));
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));
    SendMessageW(h, WM_LBUTTONUP, 0, At(p.x, p.y));
}

class MenuWindow : public KitControls {
protected:
    void SetUp() override
    {
        Form = ShownForm(640, 480);
        // The real mouse rests away from where the menus open.
        SetCursorPos(630, 470);
        Application().ProcessMessages();
        Menu.reset(new QNPopupMenu(nullptr));
    }
    void TearDown() override
    {
        Menu.reset();
        Application().ProcessMessages();
        FreeReleasedComponents();
    }
    TOwnedPtr<TForm> Form;
    TOwnedPtr<QNPopupMenu> Menu;
    std::vector<std::wstring> Log;
};

} // namespace

TEST_F(MenuWindow, ADropDownButtonOpensItsMenuBelowItselfMeasuredAtEveryOpening)
{
    auto* button = new QNButton(Form.get());
    button->SetButtonKind(QNButtonKind::Dropdown);
    button->SetBounds(40, 40, 260, 35);
    button->SetParent(Form.get());
    button->SetDropDown(Menu.get());
    // Rebuilt before every opening, as the language picker does: one entry more each time.
    int openings = 0;
    Menu->OnBeforePopup = [&](TObject*, bool&, POINT) {
        ++openings;
        Menu->Items()->Clear();
        for (int i = 0; i < openings + 1; ++i) Add(*Menu, std::wstring(size_t(5 * openings), L'W') + std::to_wstring(i));
        Menu->Items()->GetItem(0)->SetChecked(true);
    };
    int popups = 0;
    Menu->OnPopup = [&](TObject*) { ++popups; };

    SendMessageW(button->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(button->Handle(), WM_KEYUP, VK_SPACE, 0);
    Application().ProcessMessages();
    if (!Menu->IsMenuOpen()) {
        SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
        SendMessageW(button->Handle(), WM_LBUTTONUP, 0, At(10, 10));
    }
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(popups, 1);
    const POINT below = button->ClientToScreen(POINT{0, 35 + 5});
    EXPECT_EQ(Menu->Window()->Left(), below.x);
    EXPECT_EQ(Menu->Window()->Top(), below.y);
    // At least as wide as the button; two rows.
    EXPECT_EQ(Menu->NormalWidth(), 260);
    EXPECT_EQ(Menu->NormalHeight(), 10 + 2 * 35);
    Key(*Menu, VK_ESCAPE);
    EXPECT_FALSE(Menu->IsMenuOpen());

    button->SetBounds(40, 40, 100, 35);
    Menu->Popup(below.x, below.y);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(Menu->NormalHeight(), 10 + 3 * 35);
    EXPECT_EQ(Menu->Window()->Height(), 10 + 3 * 35);
    const int second = Menu->NormalWidth();
    Menu->CloseMenu(false);
    Menu->Popup(below.x, below.y);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(Menu->NormalHeight(), 10 + 4 * 35);
    EXPECT_GT(Menu->NormalWidth(), second);   // the texts grew
}

TEST_F(MenuWindow, KeysStepOverSeparatorsAndEntriesThatCannotRunAndEnterRunsOnlyWhatCan)
{
    // 0 A, 1 -, 2 B disabled, 3 C hidden, 4 D, 5 E disabled
    Add(*Menu, L"A", &Log);
    Add(*Menu, L"-");
    Add(*Menu, L"B", &Log)->SetEnabled(false);
    Add(*Menu, L"C", &Log)->SetVisible(false);
    Add(*Menu, L"D", &Log);
    Add(*Menu, L"E", &Log)->SetEnabled(false);
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(Menu->HoverIndex(), 0);   // the first popup highlights the first entry
    struct Step {
        WORD key;
        int hover;
    };
    for (const Step& s : std::vector<Step>{{VK_DOWN, 4}, {VK_DOWN, 4}, {VK_UP, 0}, {VK_UP, 0}, {VK_END, 4},
                                           {VK_HOME, 0}, {VK_DOWN, 4}}) {
        Key(*Menu, s.key);
        EXPECT_EQ(Menu->HoverIndex(), s.hover) << "key " << s.key;
    }
    Key(*Menu, VK_RETURN);
    EXPECT_EQ(Log, std::vector<std::wstring>{L"D"});
    EXPECT_FALSE(Menu->IsMenuOpen());

    // The remembered entry cannot run any more: the next opening moves to the nearest one.
    Menu->Items()->GetItem(4)->SetEnabled(false);
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(Menu->HoverIndex(), 0);
    // Execution from code or a screen reader refuses what the keys cannot reach.
    for (int index : {1, 2, 3, 5, 17, -1}) Menu->ExecuteItem(index);
    EXPECT_EQ(Log, std::vector<std::wstring>{L"D"});
    EXPECT_TRUE(Menu->IsMenuOpen());
}

TEST_F(MenuWindow, RightOpensASubmenuLeftAndEscCloseOnlyItAndEnterThereClosesTheChain)
{
    QNPopupItem* file = Add(*Menu, L"File");
    Add(*file, L"-");
    Add(*file, L"New", &Log);
    Add(*file, L"Open", &Log);
    Add(*Menu, L"Edit", &Log);
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    ASSERT_EQ(Menu->HoverIndex(), 0);

    Key(*Menu, VK_RIGHT);
    ASSERT_TRUE(Opened(*file));
    EXPECT_EQ(Menu->OpenSubmenuIndex(), 0);
    EXPECT_EQ(file->HoverIndex(), 1);                             // past the separator
    EXPECT_EQ(file->Window()->Left(), Menu->Window()->Left() + Menu->Window()->Width() - 10);
    EXPECT_EQ(file->Window()->Top(), Menu->Window()->Top() + file->Bounds().top);

    Key(*file, VK_ESCAPE);
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_TRUE(Menu->IsMenuOpen());
    Key(*Menu, VK_RIGHT);
    ASSERT_TRUE(Opened(*file));
    Key(*file, VK_LEFT);
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_TRUE(Menu->IsMenuOpen());
    Key(*Menu, VK_LEFT);                                        // the root stays
    EXPECT_TRUE(Menu->IsMenuOpen());

    Key(*Menu, VK_RIGHT);
    ASSERT_TRUE(Opened(*file));
    Key(*file, VK_DOWN);
    Key(*file, VK_RETURN);
    EXPECT_EQ(Log, std::vector<std::wstring>{L"Open"});
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_FALSE(Menu->IsMenuOpen());
}

TEST_F(MenuWindow, TheMouseHoversOpensSubmenusAndExecutes)
{
    QNPopupItem* more = Add(*Menu, L"More");
    Add(*more, L"One", &Log);
    QNPopupItem* disabled = Add(*Menu, L"Disabled", &Log);
    disabled->SetEnabled(false);
    QNPopupItem* check = Add(*Menu, L"Check");
    check->SetAutoCheck(true);
    QNPopupItem* go = Add(*Menu, L"Go", &Log);
    std::vector<std::wstring> hovers;
    go->OnHover = [&](TObject*) { hovers.push_back(L"Go"); };
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));

    MouseTo(*Menu, *more);
    ASSERT_TRUE(Opened(*more));
    MouseTo(*Menu, *disabled);
    EXPECT_EQ(Menu->HoverIndex(), -1);                           // cannot be hovered
    MouseTo(*Menu, *go);
    EXPECT_EQ(Menu->HoverIndex(), 3);
    EXPECT_FALSE(more->IsMenuOpen());                            // another entry closed it
    EXPECT_EQ(hovers, std::vector<std::wstring>{L"Go"});
    // Under a mouse that stands still (a move reported at the same place) the keys' entry stays.
    Key(*Menu, VK_UP);
    EXPECT_EQ(Menu->HoverIndex(), 2);
    MouseTo(*Menu, *go);
    EXPECT_EQ(Menu->HoverIndex(), 2);
    // A check entry without a handler stays open (CloseOnCheck is off) and toggles.
    ClickOn(*Menu, *check);
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(Menu->IsMenuOpen());
    ClickOn(*Menu, *go);
    EXPECT_EQ(Log, std::vector<std::wstring>{L"Go"});
    EXPECT_FALSE(Menu->IsMenuOpen());
}

TEST_F(MenuWindow, AClickOutsideOrTheFocusElsewhereClosesTheWholeChain)
{
    QNPopupItem* more = Add(*Menu, L"More");
    Add(*more, L"One");
    Add(*Menu, L"Two");
    auto openChain = [&] {
        Menu->Popup(100, 100);
        ASSERT_TRUE(Opened(*Menu));
        Key(*Menu, VK_RIGHT);
        ASSERT_TRUE(Opened(*more));
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == WindowOf(*more); }));
        Application().ProcessMessages();
        ASSERT_TRUE(Menu->IsMenuOpen());                         // a submenu taking the focus is no loss
    };

    openChain();
    Driver::ClickAt(Form->Handle(), POINT{500, 400});
    EXPECT_TRUE(PumpUntil([&] { return !Menu->IsMenuOpen() && !more->IsMenuOpen(); }));

    openChain();
    TOwnedPtr<TForm> other = ShownForm(200, 100, 0x00C0C0C0);
    other->SetBounds(300, 300, 200, 100);
    SetForegroundWindow(other->Handle());
    EXPECT_TRUE(PumpUntil([&] { return !Menu->IsMenuOpen() && !more->IsMenuOpen(); }));
}

TEST_F(MenuWindow, ClosingFreesTheWindowLaterAndAMenuFreedWhileOpeningLeavesNothing)
{
    Add(*Menu, L"One");
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    HWND window = WindowOf(*Menu);
    Menu->CloseMenu(true);
    EXPECT_EQ(Menu->Window(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window));                        // closed at once
    EXPECT_TRUE(IsWindow(window));                                // freed on the next turn
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    Menu->Popup(100, 100);                                        // a new window
    ASSERT_TRUE(Opened(*Menu));
    PostMessageW(WindowOf(*Menu), WM_CLOSE, 0, 0);                // Alt+F4 closes it as Esc does
    EXPECT_TRUE(PumpUntil([&] { return !Menu->IsMenuOpen(); }));
    EXPECT_NE(Menu->Window(), nullptr);

    // Freed in the middle of its opening animation, after its first step: its animation went
    // with it, nothing is left on the frame clock, and the frames that follow call nothing of it.
    TestSupport::TClientAnimations animations(true);
    Menu->Popup(100, 100);
    ASSERT_TRUE(TestSupport::DispatchNextFrame());
    window = WindowOf(*Menu);
    ASSERT_TRUE(IsWindowVisible(window));
    ASSERT_GT(FrameClock().SubscriberCount(), 0u) << "the opening runs";
    Menu.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    EXPECT_TRUE(TestSupport::PumpFrames(20));                     // more than the opening's 15 steps
}

TEST_F(MenuWindow, AHandlerMayFreeItsEntryOrTheWholeMenuAndTheMenuGoesOn)
{
    // OnItemClick frees the entry it is told of: the entry's own OnClick has no entry left to be
    // sent by, so it does not run.
    bool goneClicked = false;
    Add(*Menu, L"Keep", &Log);
    QNPopupItem* gone = Add(*Menu, L"Gone");
    gone->OnClick = [&](TObject*) { goneClicked = true; };
    Menu->OnItemClick = [&](TObject*, QNPopupComponent* item, int index) {
        if (static_cast<QNPopupItem*>(item) == gone) Menu->Items()->Delete(index, true);
    };
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    ClickOn(*Menu, *gone);
    EXPECT_FALSE(goneClicked);
    EXPECT_FALSE(Menu->IsMenuOpen());
    ASSERT_EQ(Menu->GetMenuItemCount(), 1);

    // A check entry whose OnCheck frees it: the menu stays open with what is left.
    QNPopupItem* check = Add(*Menu, L"Check");
    check->SetAutoCheck(true);
    check->OnCheck = [&](TObject*) { Menu->Items()->Delete(Menu->Items()->IndexOfItem(check), true); };
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    ClickOn(*Menu, *check);
    ASSERT_EQ(Menu->GetMenuItemCount(), 1);
    EXPECT_TRUE(Menu->IsMenuOpen());
    // An OnClick that frees its own entry.
    QNPopupItem* once = Add(*Menu, L"Once");
    once->OnClick = [&](TObject* sender) { static_cast<QNPopupItem*>(sender)->Free(); };
    Menu->ExecuteItem(Menu->Items()->IndexOfItem(once));
    EXPECT_EQ(Menu->GetMenuItemCount(), 1);
    EXPECT_FALSE(Menu->IsMenuOpen());

    // The menu goes on: it opens again with the entry that is left, which runs.
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(Menu->NormalHeight(), 10 + 35);
    Key(*Menu, VK_HOME);
    Key(*Menu, VK_RETURN);
    EXPECT_EQ(Log, std::vector<std::wstring>{L"Keep"});

    // A click in a submenu whose handler frees the whole menu: its windows go on a later turn of
    // the loop, not under the click that is still being handled.
    QNPopupItem* more = Add(*Menu, L"More");
    QNPopupItem* last = Add(*more, L"Last");
    last->OnClick = [&](TObject*) { Menu.reset(); };
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    MouseTo(*Menu, *more);
    ASSERT_TRUE(Opened(*more));
    const HWND root = WindowOf(*Menu), sub = WindowOf(*more);
    ClickOn(*more, *last);
    EXPECT_EQ(Menu, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(root) && !IsWindow(sub); }));

    // And by the keys, from the root window's own key message.
    Menu.reset(new QNPopupMenu(nullptr));
    Add(*Menu, L"Quit")->OnClick = [&](TObject*) { Menu.reset(); };
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    const HWND window = WindowOf(*Menu);
    Key(*Menu, VK_RETURN);
    EXPECT_EQ(Menu, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

TEST_F(MenuWindow, NearTheBottomManyEntriesScrollByWheelAndKeys)
{
    for (int i = 0; i < 30; ++i) Add(*Menu, L"Entry " + std::to_wstring(i));
    const RECT work = Screen().MonitorFromPoint(POINT{100, 100}).WorkareaRect;
    // Room for five rows below the point, far more above: the menu opens upward and fits there.
    Menu->Popup(100, work.bottom - 200);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_LE(Menu->Window()->Top() + Menu->Window()->Height(), work.bottom);
    EXPECT_GE(Menu->Window()->Top(), work.top);
    Menu->CloseMenu(false);

    // Drop at the top of a work area too short for all: it scrolls below the point.
    Menu->Popup(100, work.top + 10);
    ASSERT_TRUE(Opened(*Menu));
    ASSERT_TRUE(Menu->ScrollVisible());
    const int shown = Menu->MaxVisibleItems();
    EXPECT_EQ(shown, (work.bottom - work.top - 10 - 10) / 35);
    EXPECT_EQ(Menu->NormalHeight(), 10 + shown * 35);
    SendMessageW(WindowOf(*Menu), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
    EXPECT_EQ(Menu->ScrollOffset(), 1);
    SendMessageW(WindowOf(*Menu), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(Menu->ScrollOffset(), 0);
    Key(*Menu, VK_END);
    EXPECT_EQ(Menu->HoverIndex(), 29);
    EXPECT_EQ(Menu->ScrollOffset(), 30 - shown);
    EXPECT_FALSE(IsRectEmpty(&Menu->Items()->GetItem(29)->Bounds()));
    Key(*Menu, VK_HOME);
    EXPECT_EQ(Menu->ScrollOffset(), 0);
}

TEST_F(MenuWindow, TheBackdropIsTakenBeforeTheMenuShows)
{
    Form = ShownForm(640, 480, 0x0000C000);
    Quen::BlurMaterial::ReleasePictures();
    for (int i = 0; i < 6; ++i) Add(*Menu, L"Entry " + std::to_wstring(i));
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    const auto& shot = Quen::BlurMaterial::ScreenshotPicture();
    ASSERT_TRUE(shot.Exists());
    // Under the menu's middle the picture holds the window behind it (green), not the menu.
    const RECT w = Menu->Window()->BoundsRect();
    const POINT c = Centre(w);
    const TColor seen = shot.Bitmap->Canvas().Pixel((c.x - shot.Desktop.left) / 8, (c.y - shot.Desktop.top) / 8);
    EXPECT_TRUE(NearColor(seen, 0x0000C000, 40)) << std::hex << seen;
    // Opened again while open, when the picture is old enough to be taken again: the window it
    // just hid may still show for a frame, so the backdrop stays as it is.
    const uint32_t generation = shot.Generation;
    ASSERT_TRUE(PumpUntil([&] { return GetTickCount64() - shot.BuiltAt >= 2000; }, 5000));
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(shot.Generation, generation);
    // Closed first, it takes a new one.
    Menu->CloseMenu(false);
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));
    EXPECT_EQ(shot.Generation, generation + 1);
}

namespace {
std::vector<DWORD> Events;
int Markers = 0;
void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD)
{
    if (window == TestSupport::WinEventMarkerWindow()) ++Markers;
    else Events.push_back(event);
}
} // namespace

TEST_F(MenuWindow, AScreenReaderReadsAMenuPopupOfMenuItemsAndHearsItOpenAndClose)
{
    QNPopupItem* open = Add(*Menu, L"Open");
    open->SetShortcut(L"Ctrl+O");
    Add(*Menu, L"-");
    QNPopupItem* ticked = Add(*Menu, L"Ticked");
    ticked->SetChecked(true);
    Add(*Menu, L"Off")->SetEnabled(false);
    QNPopupItem* more = Add(*Menu, L"More");
    Add(*more, L"Inner");
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_MENUPOPUPSTART, EVENT_OBJECT_FOCUS, nullptr, RecordEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    Events.clear();
    Menu->Popup(100, 100);
    ASSERT_TRUE(Opened(*Menu));

    auto object = ObjectOf(SurfaceOf(*Menu));
    ASSERT_TRUE(object);
    EXPECT_EQ(AccRole(object.Get()), ROLE_SYSTEM_MENUPOPUP);
    EXPECT_EQ(AccChildCount(object.Get()), 5);
    struct Row {
        long child;
        std::wstring name;
        long role, state;
    };
    for (const Row& r : std::vector<Row>{
             {1, L"Open", ROLE_SYSTEM_MENUITEM, STATE_SYSTEM_HOTTRACKED},
             {2, L"", ROLE_SYSTEM_SEPARATOR, 0},
             {3, L"Ticked", ROLE_SYSTEM_MENUITEM, STATE_SYSTEM_CHECKED},
             {4, L"Off", ROLE_SYSTEM_MENUITEM, STATE_SYSTEM_UNAVAILABLE},
             {5, L"More", ROLE_SYSTEM_MENUITEM, STATE_SYSTEM_HASPOPUP}}) {
        SCOPED_TRACE(r.child);
        EXPECT_EQ(AccName(object.Get(), r.child), r.name);
        EXPECT_EQ(AccRole(object.Get(), r.child), r.role);
        EXPECT_EQ(AccState(object.Get(), r.child) & r.state, r.state);
    }
    EXPECT_EQ(AccState(object.Get(), 3) & STATE_SYSTEM_HOTTRACKED, 0);
    BSTR shortcut = nullptr;
    VARIANT child = ChildId(1);
    if (SUCCEEDED(object->get_accKeyboardShortcut(child, &shortcut)) && shortcut) {
        EXPECT_EQ(std::wstring(shortcut), L"Ctrl+O");
        SysFreeString(shortcut);
    }
    Key(*Menu, VK_DOWN);
    EXPECT_EQ(AccState(object.Get(), 3) & STATE_SYSTEM_HOTTRACKED, STATE_SYSTEM_HOTTRACKED);
    Menu->CloseMenu(false);
    // Every event raised so far has come once a marker raised after them has.
    const int marker = Markers + 1;
    TestSupport::RaiseWinEventMarker(EVENT_OBJECT_FOCUS);
    EXPECT_TRUE(TestSupport::PumpUntilCounted([&] { return Markers >= marker; }));
    if (hook) UnhookWinEvent(hook);
    auto has = [](DWORD e) { return std::find(Events.begin(), Events.end(), e) != Events.end(); };
    EXPECT_TRUE(has(EVENT_SYSTEM_MENUPOPUPSTART));
    EXPECT_TRUE(has(EVENT_SYSTEM_MENUPOPUPEND));
    EXPECT_TRUE(has(EVENT_OBJECT_FOCUS));
}

// ---- photographs ----------------------------------------------------------------------------------

namespace {
void Photograph(const RECT& area, const std::wstring& path)
{
    EXPECT_TRUE(TestSupport::SavePng(*TestSupport::CaptureScreen(area, TPixelFormat::pf24bit), path))
        << Platform::ToUtf8(path);
}
std::wstring BinFolder()
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L'\\') + 1);
}
} // namespace

TEST_F(MenuWindow, PhotographsInLightAndDark)
{
    ASSERT_TRUE(Varn::Windows::LoadFontResource(L"font_segoe"));
    auto& manager = Quen::ThemeManager::ThemeManager();
    manager.IconFont = L"Segoe Fluent Icons";
    QNPopupItem* open = Add(*Menu, L"Copy");
    open->SetShortcut(L"Ctrl+C");
    open->Image()->SetSelectSegoe(L"\xE8C8");
    open->Image()->SetEnabled(true);
    QNPopupItem* save = Add(*Menu, L"Add to favourites");
    save->Image()->SetSelectSegoe(L"\xE734");
    save->Image()->SetEnabled(true);
    save->SetIsDefault(true);
    Add(*Menu, L"-");
    QNPopupItem* wrap = Add(*Menu, L"Word wrap");
    wrap->SetAutoCheck(true);
    wrap->SetChecked(true);
    Add(*Menu, L"Print (unavailable)")->SetEnabled(false);
    QNPopupItem* recent = Add(*Menu, L"Recent");
    QNPopupItem* a = Add(*recent, L"notes.txt");
    a->SetRadioItem(true);
    a->SetChecked(true);
    Add(*recent, L"plan.txt")->SetRadioItem(true);

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        manager.SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark
                                      : Quen::ThemeManager::QNDarkSetting::ForceLight);
        Form->SetColor(dark ? 0x00202020 : 0x00F3F3F3);
        Form->Invalidate();
        Menu->UpdateTheme(true);
        Pump(30);
        Quen::BlurMaterial::ReleasePictures();   // a backdrop of this theme's window
        Menu->Popup(60, 60);
        ASSERT_TRUE(Opened(*Menu));
        Key(*Menu, VK_END);
        Key(*Menu, VK_RIGHT);
        ASSERT_TRUE(Opened(*recent));
        // Photographed once nothing moves and the screen shows what both menus drew.
        EXPECT_TRUE(PumpUntil([&] {
            return FrameClock().SubscriberCount() == 0 && TestSupport::ScreenShowsWindow(WindowOf(*Menu)) &&
                   TestSupport::ScreenShowsWindow(WindowOf(*recent));
        }, 10000));
        const RECT r = recent->Window()->BoundsRect();
        Photograph(RECT{40, 40, r.right + 20, std::max(r.bottom, Menu->Window()->BoundsRect().bottom) + 20},
                   BinFolder() + (dark ? L"menu_dark.png" : L"menu_light.png"));
        // The rows the photograph shows, in the theme's text colour on the theme's backdrop.
        EXPECT_EQ(Menu->DrawColors().ForeGround(), manager.SystemColor->ForeGround());
        Menu->CloseMenu(false);
    }
    manager.SetDarkThemeMode(Quen::ThemeManager::QNDarkSetting::ForceLight);
    Menu->UpdateTheme(true);
}
