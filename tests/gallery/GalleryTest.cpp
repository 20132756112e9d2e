// The gallery from outside, as a screen reader and a user work it: its kit controls found by name
// and role in the accessible tree, one clicked with real input, another reached and pressed with
// the keyboard alone.
#include <gtest/gtest.h>
#include "OrbituneFixture.h"
#include "TestDriver.h"

namespace {
std::wstring Gallery() { return Fixture::BinDir() + L"\\kitgallery.exe"; }
}

TEST(KitGallery, AScreenReaderFindsItsControlsAndTheyAnswerInputAndKeys)
{
    Driver::App app = Driver::App::Start(Gallery(), L"--no-animation");
    app.WaitWindow(L"Kit gallery");
    Driver::Element heading = app.Find(L"Nested layouts", ROLE_SYSTEM_STATICTEXT);
    EXPECT_FALSE(heading.Has(STATE_SYSTEM_FOCUSABLE));
    Driver::Element click = app.Find(L"Click me", ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_TRUE(click.Has(STATE_SYSTEM_FOCUSABLE));
    EXPECT_EQ(click.DefaultAction(), L"Press");
    click.Click();
    EXPECT_TRUE(click.WaitName(L"Click me (1 click)")) << click.Name();
    EXPECT_TRUE(click.WaitState(STATE_SYSTEM_FOCUSED));

    // From the focused button, Tab reaches the next one and Space presses it.
    Driver::Element other = app.Find(L"Or me", ROLE_SYSTEM_PUSHBUTTON);
    app.Keys(VK_TAB);
    EXPECT_TRUE(other.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Keys(VK_SPACE);
    EXPECT_TRUE(other.WaitName(L"Or me (1 click)")) << other.Name();

    // Where a control is, is where it is drawn: the location is inside the window.
    RECT window;
    GetWindowRect(app.Window(), &window);
    RECT at = click.Location();
    EXPECT_TRUE(at.left >= window.left && at.right <= window.right && at.top >= window.top && at.bottom <= window.bottom);
    app.Close();
    EXPECT_TRUE(app.WaitExit(10000).has_value());
}
