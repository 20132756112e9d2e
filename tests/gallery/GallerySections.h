// What the kit gallery shows, section by section, and the page its slide benchmark moves. The
// foundation section stands on the base control and layout alone; the control sections add the
// kit's controls.
#pragma once
#include <string>
#include "Forms.h"
#include "Quen.Controls.h"
#include "Quen.Layouts.h"

namespace Gallery {

// A small kit control of the gallery's own: a rounded swatch with a caption, optionally an icon
// glyph, opaque or translucent. Clickable ones count their clicks in their caption (and so in
// what a screen reader reads) and take the focus from the keyboard.
class TSwatch : public Quen::Controls::QNWindowsControl {
public:
    TSwatch(Platform::TComponent* owner, const std::wstring& caption, bool accent, bool clickable = false);
    std::wstring Glyph;
    bool Accent;
    bool Outline = false;
    bool LeftAligned = false;
    int Clicks = 0;

protected:
    void PaintBuffer() override;
    void Click() override;
    void HandleKeyDown(bool& allow, WORD key, Platform::TShiftState shift) override;
    long AccessibleRole() const override;
    std::wstring AccessibleDefaultAction() const override;
    void AccessibleDoDefaultAction() override { Click(); }

private:
    bool FClickable;
    std::wstring FBaseCaption;
};

// A layout placed in parent with the given alignment and size.
Quen::Layouts::QNLayout* AddLayout(Platform::TComponent& owner, Platform::TControl& parent, Platform::TAlign align,
                                   int size, Quen::Types::QNBackgroundColor background);
// A heading line (a transparent swatch without a body).
TSwatch* AddHeading(Platform::TComponent& owner, Platform::TControl& parent, const std::wstring& text);

void BuildFoundationSection(Platform::TForm& form, Platform::TControl& root, bool animate);
// The kit's controls, in every state; false while there are none.
bool BuildControlSections(Platform::TForm& form, Platform::TControl& root);
// A page of about 20 kit controls in a container over the whole root, as the wizard's pages
// are; container receives the page's parent.
Quen::Controls::QNWindowsControl* BuildSlidePage(Platform::TForm& form, Platform::TControl& root,
                                                 Platform::TControl*& container);
int CountControls(const Platform::TControl& control);

} // namespace Gallery
