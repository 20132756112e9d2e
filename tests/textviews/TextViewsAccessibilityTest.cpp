// What a screen reader gets from the text box, the icon views and a picture control on a kit
// layout, asked through the windows' MSAA objects.
#include <oleacc.h>
#include "Accessibility.h"
#include "Handles.h"
#include "Quen.IconView.h"
#include "Quen.Layouts.h"
#include "Quen.TextBox.h"
#include "TextViewsSupport.h"
#include "Varn.Visual.Image.h"

using namespace Platform;
using namespace ControlsTest;
using namespace TextViewsTest;


// The accessible object is fetched once and kept while the box's text changes, so the second name
// check shows that the name is read when asked for and not when the object is made.
TEST_F(TextViews, ATextBoxIsStaticTextNamedByItsText)
{
    auto form = ShownForm(300, 100);
    auto* box = new Quen::TextBox::QNTextBox(form.get());
    box->SetText(L"Welcome to the Varn's Orbitune uninstaller");
    box->SetParent(form.get());
    ComPtr<IAccessible> object = ObjectOf(box->Handle());
    ASSERT_TRUE(object);
    EXPECT_EQ(AccRole(object.Get()), ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(AccName(object.Get()), L"Welcome to the Varn's Orbitune uninstaller");
    // The two bits are masked together, so one check fails if either is set: static text must be
    // visible but never offered as a focus target.
    EXPECT_FALSE(AccState(object.Get()) & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE));
    box->SetText(L"Uninstalling...");
    EXPECT_EQ(AccName(object.Get()), L"Uninstalling...");
    wchar_t text[64] = {};
    GetWindowTextW(box->Handle(), text, 64);   // what simple tools read
    EXPECT_STREQ(text, L"Uninstalling...");
}

TEST_F(TextViews, IconViewsAreGraphicsNamedByTheirNameHintOrKind)
{
    auto form = ShownForm(300, 100);
    auto* view = new Quen::IconView::QNIconView(form.get());
    view->SetParent(form.get());
    auto* icon = new Quen::IconView::QNStandardIcon(form.get());
    icon->SetLeft(100);
    icon->SetParent(form.get());

    ComPtr<IAccessible> viewObject = ObjectOf(view->Handle());
    ASSERT_TRUE(viewObject);
    // Without a name it is decorative: a graphic with no name, shown, not focusable.
    EXPECT_EQ(AccRole(viewObject.Get()), ROLE_SYSTEM_GRAPHIC);
    EXPECT_EQ(AccName(viewObject.Get()), L"");
    EXPECT_FALSE(AccState(viewObject.Get()) & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE));
    // The same object is asked after each change. A hint names the view while it has no accessible
    // name, and the accessible name wins once both are set.
    view->SetHint(L"Uninstalling");
    EXPECT_EQ(AccName(viewObject.Get()), L"Uninstalling");
    view->SetAccessibleName(L"Progress");
    EXPECT_EQ(AccName(viewObject.Get()), L"Progress");

    ComPtr<IAccessible> iconObject = ObjectOf(icon->Handle());
    ASSERT_TRUE(iconObject);
    EXPECT_EQ(AccRole(iconObject.Get()), ROLE_SYSTEM_GRAPHIC);
    // The cases run in sequence on one icon. None comes last, so going from Star to None also
    // shows that an earlier kind's name does not linger.
    const std::pair<Quen::Types::QNStandardIconType, const wchar_t*> kinds[] = {
        {Quen::Types::QNStandardIconType::Checkmark, L"Checkmark"}, {Quen::Types::QNStandardIconType::Error, L"Error"},
        {Quen::Types::QNStandardIconType::Question, L"Question"},
        {Quen::Types::QNStandardIconType::Information, L"Information"},
        {Quen::Types::QNStandardIconType::Warning, L"Warning"}, {Quen::Types::QNStandardIconType::Star, L"Star"},
        {Quen::Types::QNStandardIconType::None, L""}};
    for (const auto& [kind, name] : kinds) {
        icon->SetSelectedIcon(kind);
        EXPECT_EQ(AccName(iconObject.Get()), name);
    }
    // An explicit name takes precedence over the kind, which alone would read as "Error".
    icon->SetSelectedIcon(Quen::Types::QNStandardIconType::Error);
    icon->SetAccessibleName(L"The uninstallation failed");
    EXPECT_EQ(AccName(iconObject.Get()), L"The uninstallation failed");
}

TEST_F(TextViews, ANamedPictureIsASimpleElementOfItsKitParentAndANamelessOneIsLeftOut)
{
    auto form = ShownForm(300, 200);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 300, 200);
    layout->SetParent(form.get());
    // The form is passed as the owner, but the layout becomes the parent. The layout's accessible
    // object is therefore the one asked about the pictures.
    auto* cover = new Varn::Visual::Image::VImage(form.get());   // decorative
    cover->SetBounds(0, 0, 100, 200);
    cover->SetParent(layout);
    auto* logo = new Varn::Visual::Image::VImage(form.get());
    logo->SetBounds(120, 10, 80, 70);
    logo->SetParent(layout);
    auto* title = new Quen::TextBox::QNTextBox(form.get());
    title->SetBounds(120, 100, 150, 30);
    title->SetText(L"Welcome");
    title->SetParent(layout);

    ComPtr<IAccessible> object = ObjectOf(layout->Handle());
    ASSERT_TRUE(object);
    EXPECT_EQ(AccChildCount(object.Get()), 1);   // the text box alone
    logo->SetAccessibleName(L"Orbitune logo");
    // This is an ASSERT because the checks below address the children by the ids 1 and 2. The ids
    // follow the order of the children and skip the nameless cover: logo 1, title 2.
    ASSERT_EQ(AccChildCount(object.Get()), 2);
    ComPtr<IDispatch> child;
    // S_FALSE means that the child has no accessible object of its own. Its name, role, state and
    // place are asked of the layout's object with the child id, as below.
    EXPECT_EQ(object->get_accChild(ChildId(1), child.Put()), S_FALSE);   // a simple element
    EXPECT_EQ(AccName(object.Get(), 1), L"Orbitune logo");
    EXPECT_EQ(AccRole(object.Get(), 1), ROLE_SYSTEM_GRAPHIC);
    EXPECT_FALSE(AccState(object.Get(), 1) & STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(AccName(object.Get(), 2), L"Welcome");   // the text box after it

    long x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(object->accLocation(&x, &y, &w, &h, ChildId(1)), S_OK);
    // accLocation answers in screen coordinates, so the logo's corner (120, 10) in the layout is
    // converted first. Its size, 80 by 70, needs no conversion.
    const POINT origin = layout->ClientToScreen(POINT{120, 10});
    EXPECT_EQ(x, origin.x);
    EXPECT_EQ(y, origin.y);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 70);
    VARIANT hit;
    VariantInit(&hit);
    // The point lies 5 pixels inside the logo's corner. A simple element is reported as its
    // integer id, not as an object.
    ASSERT_EQ(object->accHitTest(origin.x + 5, origin.y + 5, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 1);
    // (50, 50) is inside the cover and outside both the logo and the title, so the layout answers
    // for itself.
    const POINT onCover = layout->ClientToScreen(POINT{50, 50});
    ASSERT_EQ(object->accHitTest(onCover.x, onCover.y, &hit), S_OK);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);   // a decorative picture is no element

    // Hiding does not remove the element: id 1 stays valid and carries the invisible state, so the
    // ids of later children do not shift.
    logo->Hide();
    EXPECT_TRUE(AccState(object.Get(), 1) & STATE_SYSTEM_INVISIBLE);
    logo->Show();
    // The name is emptied first because it would otherwise hide the hint.
    logo->SetAccessibleName(L"");
    logo->SetHint(L"Logo");   // the hint names it too
    EXPECT_EQ(AccName(object.Get(), 1), L"Logo");
}
