// Forms shown on the display: a modal form's nested loop and the other forms it disables, and a
// form that closes and frees itself from its own handler.
#include <gtest/gtest.h>
#include "Forms.h"
#include "FrameworkSupport.h"
#include "StdControls.h"
#include "Timers.h"

using namespace Platform;
using FrameworkTest::PumpUntil;

TEST(Forms, ShowModalRunsANestedLoopUntilAResultAndDisablesTheOthers)
{
    TOwnedPtr<TForm> other(new TForm(nullptr));
    other->Show();
    TOwnedPtr<TForm> dialog(new TForm(nullptr));
    dialog->SetPosition(TPosition::ScreenCenter);
    dialog->SetBorderStyle(TFormBorderStyle::Dialog);
    dialog->SetClientSize(200, 100);
    auto* timer = new TTimer(dialog.get());
    bool otherWasDisabled = false;
    int step = 0;
    timer->SetInterval(20);
    timer->SetOnTimer([&](TObject*) {
        ++step;
        if (step == 1) {
            otherWasDisabled = !IsWindowEnabled(other->Handle());
            dialog->Close();          // OnCloseQuery refuses the first time
        } else if (step == 2) {
            dialog->SetModalResult(mrOk);
        }
    });
    int queries = 0;
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(otherWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(dialog->ClientWidth(), 200);
    // Placed at the centre of the work area.
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_NEAR(dialog->Left() + dialog->Width() / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR(dialog->Top() + dialog->Height() / 2, (area.top + area.bottom) / 2, 1);
}

TEST(Forms, CloseQueryAndDeferredFreeFromTheFormsOwnHandler)
{
    auto* form = new TForm(nullptr);
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(0, 0, 50, 20);
    bool allow = false;
    bool destroyed = false;
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::Free; };
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    bool stillThere = false;
    button->OnClick = [&](TObject*) {
        form->Close();
        stillThere = !destroyed;          // the form lives until the handler has returned
    };
    form->Show();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    form->Close();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));    // refused
    allow = true;
    PostMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
    EXPECT_TRUE(stillThere);
}
