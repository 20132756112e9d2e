// A few plain controls drawn with GDI: a panel, a label, a push button and an image. They serve
// simple windows and the framework's own demo and tests; the kit draws its own controls.
#pragma once
#include <memory>
#include "Controls.h"

namespace Platform {

enum class TAlignment { LeftJustify, RightJustify, Center };
enum class TBevel { None, Lowered, Raised };

class TPanel : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TPanel(TComponent* owner);
    TBevel BevelOuter() const noexcept { return FBevel; }
    void SetBevelOuter(TBevel bevel);
    TAlignment Alignment() const noexcept { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    // Inner space kept free of aligned children on every side.
    int Padding() const noexcept { return FPadding; }
    void SetPadding(int padding);

protected:
    void Paint() override;
    void AdjustClientRect(RECT& rect) override;

private:
    TBevel FBevel = TBevel::Raised;
    TAlignment FAlignment = TAlignment::Center;
    int FPadding = 0;
};

class TLabel : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TLabel(TComponent* owner);
    TAlignment Alignment() const noexcept { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool on);
    // Paints the parent's colour instead of its own.
    bool ParentColor() const noexcept { return FParentColor; }
    void SetParentColor(bool on);

protected:
    void Paint() override;

private:
    TAlignment FAlignment = TAlignment::LeftJustify;
    bool FWordWrap = false;
    bool FParentColor = true;
};

// A push button with hover and press states; Enter and Space click it while it has the focus.
class TButton : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TButton(TComponent* owner);
    // The modal result a click gives its form.
    int ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(int result) { FModalResult = result; }
    bool Hovered() const noexcept { return FHover; }
    bool Pressed() const noexcept { return FDown; }

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    int FModalResult = 0;
    bool FHover = false;
    bool FDown = false;
};

class TPicture;
enum class TImageMode { Normal, Stretch, Center, Fit };

class TImage : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    TPicture* Picture() const noexcept { return FPicture.get(); }
    TImageMode Mode() const noexcept { return FMode; }
    void SetMode(TImageMode mode);

protected:
    void Paint() override;

private:
    std::unique_ptr<TPicture> FPicture;
    TImageMode FMode = TImageMode::Fit;
};

} // namespace Platform
