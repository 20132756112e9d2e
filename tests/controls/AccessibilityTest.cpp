// What a screen reader gets from the kit's base control, asked the way one asks: through the
// window's MSAA object.
#include <oleacc.h>
#include "Accessibility.h"
#include "ControlsSupport.h"
#include "Handles.h"

using namespace Platform;
using namespace ControlsTest;

namespace {
// A control with a role, a name of its own and a default action, as a button is.
class TActionProbe : public TProbe {
public:
    using TProbe::TProbe;
    int Actions = 0;

protected:
    long AccessibleRole() const override { return ROLE_SYSTEM_PUSHBUTTON; }
    std::wstring AccessibleDefaultAction() const override { return L"Press"; }
    void AccessibleDoDefaultAction() override { ++Actions; }
};
} // namespace

TEST_F(KitControls, AScreenReaderReadsRoleNameStateAndPlace)
{
    auto form = ShownForm(200, 100);
    auto* group = new TProbe(form.get(), 0xEEEEEE);
    group->SetBounds(0, 0, 200, 100);
    group->SetParent(form.get());
    auto* button = new TActionProbe(form.get());
    button->SetBounds(20, 30, 60, 25);
    button->SetCaption(L"Uninstall");
    button->SetParent(group);
    auto* icon = new TActionProbe(form.get());
    icon->SetBounds(100, 30, 25, 25);
    icon->SetHint(L"Language");
    icon->SetParent(group);

    ComPtr<IAccessible> object = ObjectOf(button->Handle());
    ASSERT_TRUE(object);
    EXPECT_EQ(AccName(object.Get()), L"Uninstall");
    EXPECT_EQ(AccRole(object.Get()), ROLE_SYSTEM_PUSHBUTTON);
    long state = AccState(object.Get());
    EXPECT_TRUE(state & STATE_SYSTEM_FOCUSABLE);
    EXPECT_FALSE(state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_FOCUSED));
    button->SetFocus();
    EXPECT_TRUE(AccState(object.Get()) & STATE_SYSTEM_FOCUSED);
    button->SetEnabled(false);
    EXPECT_TRUE(AccState(object.Get()) & STATE_SYSTEM_UNAVAILABLE);
    button->SetEnabled(true);

    long x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(object->accLocation(&x, &y, &w, &h, ChildId(CHILDID_SELF)), S_OK);
    POINT origin = button->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(x, origin.x);
    EXPECT_EQ(y, origin.y);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 25);

    // An icon-only control is named by its hint, or by the name given for screen readers.
    ComPtr<IAccessible> iconObject = ObjectOf(icon->Handle());
    EXPECT_EQ(AccName(iconObject.Get()), L"Language");
    icon->SetAccessibleName(L"Choose language");
    EXPECT_EQ(AccName(iconObject.Get()), L"Choose language");

    // The parent lists both children and finds them under a point.
    ComPtr<IAccessible> parent = ObjectOf(group->Handle());
    long count = 0;
    ASSERT_EQ(parent->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 1;
    ComPtr<IDispatch> child;
    ASSERT_EQ(parent->get_accChild(first, child.Put()), S_OK);
    ComPtr<IAccessible> childObject = child.As<IAccessible>();
    EXPECT_EQ(AccName(childObject.Get()), L"Uninstall");
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(parent->accHitTest(origin.x + 5, origin.y + 5, &hit), S_OK);
    ASSERT_EQ(hit.vt, VT_DISPATCH);
    ComPtr<IAccessible> hitObject;
    hit.pdispVal->QueryInterface(AccessibleInterfaceId, hitObject.PutVoid());
    hit.pdispVal->Release();
    EXPECT_EQ(AccName(hitObject.Get()), L"Uninstall");
}

TEST_F(KitControls, TheDefaultActionRunsAfterTheRequestAndAGoneControlAnswersWithAnError)
{
    auto form = ShownForm(200, 100);
    auto* button = new TActionProbe(form.get());
    button->SetBounds(20, 30, 60, 25);
    button->SetParent(form.get());
    ComPtr<IAccessible> object = ObjectOf(button->Handle());
    ASSERT_TRUE(object);
    BSTR action = nullptr;
    ASSERT_EQ(object->get_accDefaultAction(ChildId(CHILDID_SELF), &action), S_OK);
    EXPECT_EQ(std::wstring(action), L"Press");
    SysFreeString(action);
    ASSERT_EQ(object->accDoDefaultAction(ChildId(CHILDID_SELF)), S_OK);
    EXPECT_EQ(button->Actions, 0);   // not inside the screen reader's call
    EXPECT_TRUE(PumpUntil([&] { return button->Actions == 1; }));

    // A screen reader may hold the object longer than the control lives.
    button->Free();
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(object->get_accName(ChildId(CHILDID_SELF), &name)));
    EXPECT_TRUE(FAILED(object->accDoDefaultAction(ChildId(CHILDID_SELF))));
}
