// Keys through the application's loop: typed characters reach the focused control, and the dialog
// keys Enter and Esc go to the focused control when it wants them, else to the first control of
// its form that takes them (and then nowhere else).
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Forms.h"
#include "FrameworkSupport.h"
#include "StdControls.h"

using namespace Platform;
using FrameworkTest::PumpUntil;

namespace {

// A control that records the keys and characters it gets; it may want Enter for itself.
class TKeyProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    bool WantsEnter = false;
    std::vector<std::wstring>* Log = nullptr;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg == CM_WANTSPECIALKEY) {
            m.Result = WantsEnter && m.WParam == VK_RETURN;
            return;
        }
        TCustomControl::WndProc(m);
    }
    void KeyDown(WORD& key, TShiftState shift) override
    {
        Log->push_back(Name() + L" key " + std::to_wstring(key));
        TCustomControl::KeyDown(key, shift);
    }
    void KeyPress(wchar_t& key) override
    {
        Log->push_back(Name() + L" char " + std::to_wstring(int(key)));
        TCustomControl::KeyPress(key);
    }
};

// A control that takes one dialog key when the form offers it, as a default or cancel button does.
class TDialogKeyTaker : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    WORD Takes = 0;
    std::vector<std::wstring>* Log = nullptr;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg == CM_DIALOGKEY) {
            Log->push_back(Name() + L" offered " + std::to_wstring(m.WParam));
            m.Result = m.WParam == Takes;
            return;
        }
        TCustomControl::WndProc(m);
    }
};

template <typename T>
T* Add(TControl& parent, const wchar_t* name, std::vector<std::wstring>& log)
{
    auto* c = new T(parent.Owner() ? parent.Owner() : &parent);
    c->SetName(name);
    c->Log = &log;
    c->SetBounds(0, 0, 20, 20);
    c->SetParent(&parent);
    return c;
}

// The key as the system posts it: down, then up.
void Press(TControl& target, WORD key)
{
    PostMessageW(target.Handle(), WM_KEYDOWN, key, 1);
    PostMessageW(target.Handle(), WM_KEYUP, key, LPARAM(0xC0000001));
}

} // namespace

TEST(Keys, ACharacterReachesTheFocusedControlAndItsHandlerMaySwallowIt)
{
    std::vector<std::wstring> log;
    TOwnedPtr<TForm> form(new TForm(nullptr));
    auto* field = Add<TKeyProbe>(*form, L"Field", log);
    std::vector<wchar_t> seen;
    field->OnKeyPress = [&](TObject*, wchar_t& key) {
        seen.push_back(key);
        if (key == L'x') key = 0;
    };
    form->HandleNeeded();
    PostMessageW(field->Handle(), WM_CHAR, L'a', 1);
    PostMessageW(field->Handle(), WM_CHAR, L'x', 1);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<wchar_t>{L'a', L'x'}));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"Field char 97", L"Field char 120"}));
}

TEST(Keys, EnterAndEscGoToTheFocusedControlOrTheFirstControlOfTheFormThatTakesThem)
{
    struct Case {
        const char* what;
        bool wantsEnter;
        WORD key;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"not wanted: offered in the form's order, the first taker stops it", false, VK_RETURN,
         {L"Other offered 13", L"Default offered 13"}},
        {"wanted: the focused control's own, with its character", true, VK_RETURN,
         {L"Field key 13", L"Field char 13"}},
        {"Esc is offered too", true, VK_ESCAPE, {L"Other offered 27", L"Default offered 27", L"Cancel offered 27"}},
        {"other keys are the focused control's", false, VK_SPACE, {L"Field key 32", L"Field char 32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> log;
        TOwnedPtr<TForm> form(new TForm(nullptr));
        auto* field = Add<TKeyProbe>(*form, L"Field", log);
        field->WantsEnter = c.wantsEnter;
        auto* panel = new TPanel(form.get());
        panel->SetParent(form.get());
        Add<TDialogKeyTaker>(*panel, L"Other", log);
        Add<TDialogKeyTaker>(*panel, L"Default", log)->Takes = VK_RETURN;
        Add<TDialogKeyTaker>(*form, L"Cancel", log)->Takes = VK_ESCAPE;
        form->HandleNeeded();
        Press(*field, c.key);
        // A marker after the key; the character a key makes is posted when the key is handled,
        // so it may come after the marker: the queue is emptied too.
        PostMessageW(field->Handle(), WM_KEYDOWN, VK_F2, 1);
        const std::wstring marker = L"Field key 113";
        ASSERT_TRUE(PumpUntil([&] { return std::find(log.begin(), log.end(), marker) != log.end(); }));
        Application().ProcessMessages();   // until the queue is empty, what the keys posted included
        log.erase(std::find(log.begin(), log.end(), marker));
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Keys, TheFrameworksButtonKeepsEnterForItselfAndClicksOncePerPress)
{
    std::vector<std::wstring> log;
    TOwnedPtr<TForm> form(new TForm(nullptr));
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    Add<TDialogKeyTaker>(*form, L"Default", log)->Takes = VK_RETURN;
    form->HandleNeeded();
    PostMessageW(button->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    for (int i = 0; i < 3; ++i) PostMessageW(button->Handle(), WM_KEYDOWN, VK_RETURN, LPARAM(0x40000001));   // held
    PostMessageW(button->Handle(), WM_KEYUP, VK_RETURN, LPARAM(0xC0000001));
    PostMessageW(button->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    ASSERT_TRUE(PumpUntil([&] { return clicks == 2; }));
    Application().ProcessMessages();   // until the queue is empty: every posted key has been handled
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(log.empty());
}
