/*
 * Tests the text format that describes a form: reading it into live components, writing it back,
 * and reporting errors. A sample description is read into TTestForm, which binds handler names to
 * its methods beforehand and records what those handlers see. The tests then check the component
 * tree, the converted values and the layout that follows loading. A table of broken descriptions
 * checks that an error names its line and the offending word and leaves the form empty.
 */
#include <gtest/gtest.h>
#include "Description.h"
#include "Forms.h"
#include "FrameworkSupport.h"
#include "StdControls.h"
#include "Timers.h"

using namespace Platform;

namespace {
const wchar_t* const SampleForm = LR"(// a small form with nested layouts
object TestForm: TForm
  Caption = "Description test"
  BorderStyle = None
  ClientWidth = 400
  ClientHeight = 300
  OnCreate = FormCreate
  object Header: TPanel
    Align = Top
    Height = 40
    AlignWithMargins = True
    Margins.Left = 5
    Margins.Top = 6
    Margins.Right = 7
    Margins.Bottom = 8
    Font.Style = [Bold, Italic]
    Font.Height = -16
    Caption = "Header \"quoted\" \u00E9"
    Color = 0x00FF8000
    OnResize = PanelResize
    object Title: TLabel
      Align = Client
      Caption = "[[mainui@caption]]"
      Hint = "[[mainui@" + "hint]]"
    end
  end
  object Body: TPanel
    Align = Client
    BevelOuter = None
    Padding = 10
    Color = clWindow
    OnResize = PanelResize
    object Ok: TButton
      Align = Bottom
      Height = 30
      Caption = "OK"
      Tag = 2
      OnClick = OkClick
    end
  end
  object Tick: TTimer
    Enabled = False
    Interval = 750
    OnTimer = TickTimer
  end
  ActiveControl = Ok
end
)";

// A snapshot taken inside the handler, because the reading state and the width may both have
// changed by the time the test looks.
struct ResizeSeen {
    std::wstring Name;
    bool Reading;
    int Width;
};

class TTestForm : public TForm {
public:
    TTestForm() : TForm(nullptr)
    {
        // Handler names are looked up while a description is read, so they have to be bound before
        // ReadDescription. Several names may share one method, as OkClick and TickTimer do.
        // CloseCheck takes an extra bool&, which the error table uses for a handler whose
        // signature does not fit OnClick.
        Methods().Bind(L"FormCreate", this, &TTestForm::FormCreate);
        Methods().Bind(L"PanelResize", this, &TTestForm::PanelResize);
        Methods().Bind(L"OkClick", this, &TTestForm::OkClick);
        Methods().Bind(L"TickTimer", this, &TTestForm::OkClick);
        Methods().Bind(L"CloseCheck", this, &TTestForm::CloseCheck);
    }
    void FormCreate(TObject*) { ++Created; }
    void PanelResize(TObject* sender)
    {
        // The cast is unchecked; it holds because the sample gives PanelResize only to panels.
        auto* c = static_cast<TControl*>(sender);
        Resizes.push_back({c->Name(), c->IsReading() || c->IsLoading(), c->Width()});
    }
    void OkClick(TObject* sender) { Clicked = sender; }
    void CloseCheck(TObject*, bool& canClose) { canClose = false; }
    int Created = 0;
    TObject* Clicked = nullptr;
    std::vector<ResizeSeen> Resizes;
};

template <typename T>
T* Find(TComponent& root, const wchar_t* name)
{
    // A missing name and a component of another type both give null here. EXPECT_NE records the
    // failure but lets the test go on, so the caller still gets that null.
    auto* c = dynamic_cast<T*>(root.FindComponent(name));
    EXPECT_NE(c, nullptr) << Platform::ToUtf8(name);
    return c;
}
} // namespace

TEST(Description, BuildsTheTreeWithSubPropertiesAndBoundHandlers)
{
    TOwnedPtr<TTestForm> form(new TTestForm());
    form->ReadDescription(SampleForm);
    form->AfterConstruction();
    EXPECT_EQ(form->Created, 1);
    EXPECT_EQ(form->Name(), L"TestForm");
    EXPECT_EQ(form->Caption(), L"Description test");
    // Nested components count too, since the root owns them all: Header 0, Title 1, Body 2, Ok 3,
    // Tick 4.
    EXPECT_EQ(form->ComponentCount(), 5);
    auto* header = Find<TPanel>(*form, L"Header");
    auto* title = Find<TLabel>(*form, L"Title");
    auto* body = Find<TPanel>(*form, L"Body");
    auto* ok = Find<TButton>(*form, L"Ok");
    auto* tick = Find<TTimer>(*form, L"Tick");
    ASSERT_TRUE(header && title && body && ok && tick);
    // Nesting: parents follow the description, owners are all the root, indices follow its order.
    EXPECT_EQ(title->Parent(), header);
    EXPECT_EQ(ok->Parent(), body);
    EXPECT_EQ(header->Parent(), form.get());
    EXPECT_EQ(ok->Owner(), form.get());
    EXPECT_EQ(title->ComponentIndex(), 1);
    EXPECT_EQ(tick->ComponentIndex(), 4);
    // Values of every kind.
    EXPECT_EQ(header->Caption(), L"Header \"quoted\" \u00E9");
    EXPECT_EQ(header->Margins()->Left(), 5);
    EXPECT_EQ(header->Margins()->Bottom(), 8);
    EXPECT_EQ(header->Font()->Style(), TFontStyles(fsBold | fsItalic));
    EXPECT_EQ(header->Font()->Height(), -16);
    EXPECT_EQ(header->Color(), 0x00FF8000);
    EXPECT_EQ(body->Color(), clWindow);
    EXPECT_EQ(body->BevelOuter(), TBevel::None);
    EXPECT_EQ(title->Hint(), L"[[mainui@hint]]");
    EXPECT_EQ(ok->Tag(), 2);
    EXPECT_FALSE(tick->Enabled());
    EXPECT_FALSE(tick->Running());
    EXPECT_EQ(tick->Interval(), 750u);
    EXPECT_EQ(form->ActiveControl(), ok);            // a reference written before its target
    // Bound handlers call the form's methods with the sender.
    ASSERT_TRUE(bool(ok->OnClick));
    ok->OnClick(ok);
    EXPECT_EQ(form->Clicked, ok);
    // Layout once loaded, in the client area set before the border style was known.
    EXPECT_EQ(form->ClientWidth(), 400);
    // Header loses its side margins, 400-5-7=388, and takes 6+40+8=54 rows, so Body starts at 54
    // and keeps 300-54=246.
    EXPECT_EQ(header->BoundsRect().left, 5);
    EXPECT_EQ(header->Width(), 388);
    EXPECT_EQ(body->Top(), 54);
    EXPECT_EQ(body->Height(), 246);
    // Measured inside Body, whose padding is 10 and which has no bevel: 246-10-30=206 for the top
    // and 400-20=380 for the width. Title sits in Header, which still has its 1-pixel bevel, so it
    // gets 388-2=386.
    EXPECT_EQ(ok->BoundsRect().top, 206);
    EXPECT_EQ(ok->Width(), 380);
    EXPECT_EQ(title->Width(), 386);
    EXPECT_FALSE(form->IsReading() || form->IsLoading() || ok->IsReading() || ok->IsLoading());
}

TEST(Description, SettersOnlyStoreWhileReadingAndLayoutFollowsLoaded)
{
    TOwnedPtr<TTestForm> form(new TTestForm());
    form->ReadDescription(SampleForm);
    // Without this an empty list would pass the loop below without checking anything.
    ASSERT_FALSE(form->Resizes.empty());
    for (const ResizeSeen& r : form->Resizes) {
        SCOPED_TRACE(Platform::ToUtf8(r.Name));
        EXPECT_FALSE(r.Reading);                      // no re-layout while the values were stored
    }
    // The last resize each panel saw is its final, aligned size.
    std::map<std::wstring, int> last;
    // Later entries overwrite earlier ones, which leaves the final width for each name.
    for (const ResizeSeen& r : form->Resizes) last[r.Name] = r.Width;
    EXPECT_EQ(last[L"Header"], 388);
    EXPECT_EQ(last[L"Body"], 400);
    // Windows come later and follow the fields.
    form->HandleNeeded();
    auto* ok = Find<TButton>(*form, L"Ok");
    RECT r;
    GetWindowRect(ok->Handle(), &r);
    MapWindowPoints(nullptr, ok->Parent()->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 206);
    EXPECT_EQ(r.right - r.left, 380);
}

TEST(Description, WrittenDescriptionReadsBackToTheSameValues)
{
    TOwnedPtr<TTestForm> form(new TTestForm());
    form->ReadDescription(SampleForm);
    std::wstring text = WriteDescription(*form);
    // Header's left margin differs from the default and has to be written; the next check looks
    // for a margin still at its default of 3.
    EXPECT_NE(text.find(L"Margins.Left = 5"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Margins.Left = 3"), std::wstring::npos) << "defaults are not written";
    EXPECT_NE(text.find(L"Font.Style = [Bold, Italic]"), std::wstring::npos);
    TOwnedPtr<TForm> copy(new TForm(nullptr));
    copy->ReadDescription(text);      // handlers are not written, so no table is needed
    auto* header = Find<TPanel>(*copy, L"Header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Caption(), L"Header \"quoted\" \u00E9");
    EXPECT_EQ(header->Margins()->Top(), 6);
    EXPECT_EQ(Find<TLabel>(*copy, L"Title")->Parent(), header);
    EXPECT_EQ(Find<TTimer>(*copy, L"Tick")->Interval(), 750u);
    // The reference travels as a name, so it has to resolve to the copy's own button, not to the
    // one in the source form.
    EXPECT_EQ(copy->ActiveControl(), copy->FindComponent(L"Ok"));
}

namespace {
// Line counts from 1 and Named is the exact word the error must carry, which is not always the
// property being set.
struct ErrorCase {
    const char* Name;
    const wchar_t* Text;
    int Line;
    const wchar_t* Named;
};
const ErrorCase ErrorCases[] = {
    {"UnknownClass", L"object F: TForm\n  object X: TNoSuchThing\n  end\nend\n", 2, L"TNoSuchThing"},
    {"UnknownProperty", L"object F: TForm\n  object P: TPanel\n    Colour = 5\n  end\nend\n", 3, L"Colour"},
    {"UnknownSubProperty", L"object F: TForm\n\n  Font.Weight = 5\nend\n", 3, L"Weight"},
    {"StringForInteger", L"object F: TForm\n  object P: TPanel\n    Width = \"wide\"\n  end\nend\n", 3, L"Width"},
    {"IntegerForString", L"object F: TForm\n  Caption = 12\nend\n", 2, L"Caption"},
    {"FloatForInteger", L"object F: TForm\n  Tag = 1.5\nend\n", 2, L"Tag"},
    {"NotAnEnumMember", L"object F: TForm\n  object P: TPanel\n    Align = Middle\n  end\nend\n", 3, L"Middle"},
    {"NotASetMember", L"object F: TForm\n  Font.Style = [Bold, Heavy]\nend\n", 2, L"Heavy"},
    {"UnknownHandler", L"object F: TForm\n  object B: TButton\n    OnClick = Missing\n  end\nend\n", 3, L"Missing"},
    {"HandlerOfOtherSignature", L"object F: TForm\n  object B: TButton\n    OnClick = CloseCheck\n  end\nend\n", 3, L"CloseCheck"},
    {"UnknownComponent", L"object F: TForm\n  ActiveControl = Nobody\nend\n", 2, L"Nobody"},
    {"ObjectWithoutMembers", L"object F: TForm\n  Margins = 3\nend\n", 2, L"Margins"},
    {"DuplicateName", L"object F: TForm\n  object A: TPanel\n  end\n  object A: TLabel\n  end\nend\n", 4, L"A"},
    {"RootOfOtherClass", L"object F: TPanel\nend\n", 1, L"TPanel"},
    {"MissingEnd", L"object F: TForm\n  object A: TPanel\n  end\n", 4, L"F"},
    {"BadPicture", L"object F: TForm\n  object I: TImage\n    Picture = \"NO_SUCH_RESOURCE\"\n  end\nend\n", 3, L"NO_SUCH_RESOURCE"},
};
} // namespace

class DescriptionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DescriptionErrors, NameTheLineAndTheNameAndLeaveNothingBehind)
{
    const ErrorCase& c = GetParam();
    TOwnedPtr<TTestForm> form(new TTestForm());
    try {
        form->ReadDescription(c.Text);
        // Reached only if the read succeeds; FAIL also returns from the test.
        FAIL() << "no error";
    } catch (const EDescriptionError& e) {
        EXPECT_EQ(e.Line(), c.Line) << e.what();
        EXPECT_EQ(e.Name(), c.Named) << e.what();
        EXPECT_EQ(e.Message().rfind(L"Line " + std::to_wstring(c.Line) + L": ", 0), 0u) << e.what();
        EXPECT_NE(e.Message().find(c.Named), std::wstring::npos) << e.what();
    }
    // Some cases fail after a child was already created, as DuplicateName does with its first A,
    // so the reader has to remove what it built and reset its state flags.
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_FALSE(form->IsReading() || form->IsLoading());
}

INSTANTIATE_TEST_SUITE_P(Table, DescriptionErrors, ::testing::ValuesIn(ErrorCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(Description, PicturesComeFromResourcesOrInlineBytes)
{
    TOwnedPtr<TForm> form(new TForm(nullptr));
    // A quoted Picture names a resource, so LOGO_PNG has to be linked into the test program.
    // Braces hold the bytes as hex digits, with spaces allowed between groups. Neither spelling
    // states the format, so the checks below show that it is found from the data.
    form->ReadDescription(
        L"object F: TForm\n"
        L"  object A: TImage\n    Picture = \"LOGO_PNG\"\n  end\n"
        L"  object B: TImage\n    Picture = {47494638 39610100 01008000 00FFFFFF 00000021 F9040100 0000002C"
        L" 00000000 01000100 00020244 01003B}\n  end\n"
        L"end\n");
    auto* a = Find<TImage>(*form, L"A");
    auto* b = Find<TImage>(*form, L"B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Picture()->Format(), TPictureFormat::Png);
    EXPECT_EQ(a->Picture()->Width(), 4);
    EXPECT_EQ(b->Picture()->Format(), TPictureFormat::Gif);
    EXPECT_EQ(b->Picture()->Width(), 1);
}
