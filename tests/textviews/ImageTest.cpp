// The helper library's picture control: where each draw mode puts the picture (with inflation and
// mirroring), what it paints (opacity, transparency, mirroring, clipping), the off-screen copy, its
// bitmap canvas, when it counts as opaque, its size, and pictures from stored descriptions.
#include "Description.h"
#include "Forms.h"
#include "Quen.Layouts.h"
#include "TextViewsSupport.h"
#include "Varn.Visual.Image.h"

using namespace Platform;
using namespace ControlsTest;
using namespace TextViewsTest;
using Varn::Visual::Image::ImageDrawRects;
using Varn::Visual::Image::VImage;
using Varn::Visual::Image::VImageGif;

namespace {
// TColor keeps red in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue, the reverse of the web's order.
constexpr TColor White = 0xFFFFFF, Red = 0x0000FF, Blue = 0xFF0000;

// One row of the placement table: a picture size, a control size and the settings, with the
// rectangles that ImageDrawRects must return for them.
struct PlacementCase {
    const char* Name;
    int PictureWidth, PictureHeight, Width, Height;
    TDrawMode Mode;
    int Inflation;
    bool FlipX, FlipY;
    // In the order they are returned, since vectors compare element by element. A flip is written
    // as swapped edges: {225, 15, 0, 418} is {0, 15, 225, 418} mirrored left to right.
    std::vector<RECT> Expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlacementCase. Without it a failing row would be reported as raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.Name; }


// CoverCenterFit scales by the smaller of 225/343 and 433/615, which is 0.656: the height becomes
// 403 and (433 - 403) / 2 = 15 is left above. Inflation is added after scaling, and flips swap the
// edges last: {0, 0, 10, 10} inflated by 1 and mirrored is {11, -1, -1, 11}. CenterFill puts half
// of the 30 surplus pixels to the left (-15), Center3Fill a third (-10). Tiles run row by row and
// may pass the control's edge. A 0 x 0 picture gets the whole control.
const PlacementCase Placements[] = {
    // The wizard's cover: scaled down to the control's width and centred vertically.
    {"CoverCenterFit", 343, 615, 225, 433, TDrawMode::CenterFit, 0, false, false, {{0, 15, 225, 418}}},
    {"CoverInflated", 343, 615, 225, 433, TDrawMode::CenterFit, 10, false, false, {{-10, 5, 235, 428}}},
    {"CoverMirrored", 343, 615, 225, 433, TDrawMode::CenterFit, 0, true, false, {{225, 15, 0, 418}}},
    {"CoverUpsideDown", 343, 615, 225, 433, TDrawMode::CenterFit, 0, false, true, {{0, 418, 225, 15}}},
    {"BothFlipsInflated", 10, 10, 40, 20, TDrawMode::Stretch, 2, true, true, {{42, 22, -2, -2}}},
    {"Stretch", 10, 10, 40, 20, TDrawMode::Stretch, 0, false, false, {{0, 0, 40, 20}}},
    {"Center", 10, 10, 40, 20, TDrawMode::Center, 0, false, false, {{15, 5, 25, 15}}},
    {"Normal", 10, 10, 40, 20, TDrawMode::Normal, 0, false, false, {{0, 0, 10, 10}}},
    {"Fit", 20, 10, 30, 30, TDrawMode::Fit, 0, false, false, {{0, 0, 30, 15}}},
    {"Fill", 20, 10, 30, 30, TDrawMode::Fill, 0, false, false, {{0, 0, 60, 30}}},
    {"CenterFill", 20, 10, 30, 30, TDrawMode::CenterFill, 0, false, false, {{-15, 0, 45, 30}}},
    {"Center3Fill", 20, 10, 30, 30, TDrawMode::Center3Fill, 0, false, false, {{-10, 0, 50, 30}}},
    {"Tile", 10, 10, 25, 15, TDrawMode::Tile, 0, false, false,
     {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {0, 10, 10, 20}, {10, 10, 20, 20}, {20, 10, 30, 20}}},
    {"TileMirrored", 10, 10, 20, 10, TDrawMode::Tile, 1, true, false, {{11, -1, -1, 11}, {21, -1, 9, 11}}},
    {"NoPicture", 0, 0, 40, 20, TDrawMode::CenterFit, 0, false, false, {{0, 0, 40, 20}}},
    {"NoPictureInflated", 0, 0, 40, 20, TDrawMode::Center, 3, false, false, {{-3, -3, 43, 23}}},
};

// Takes its rows from the table and needs nothing from the TextViews fixture, because
// ImageDrawRects works on plain numbers.
class ImagePlacement : public ::testing::TestWithParam<PlacementCase> {};

// The image paints onto a plain white bitmap as it would onto its parent at (0, 0).
std::unique_ptr<TBitmap> PaintAlone(VImage& image)
{
    // White is the "nothing painted" colour in the checks: a pixel that is still white was left
    // alone by the image.
    auto bitmap = GraphicsTest::Surface(image.Width(), image.Height(), RGB(255, 255, 255));
    image.PaintTo(bitmap->Canvas(), 0, 0);
    // GDI may batch drawing calls, so they have to be carried out before the caller reads the
    // bitmap's pixels.
    GdiFlush();
    return bitmap;
}

// The using-declarations repeat two inherited members in a public section, which lets a test look
// at the converted and the scaled bitmap without changing VImage. The constructors are inherited
// the same way.
class TInspectedImage : public VImage {
public:
    using VImage::VImage;
    using VImage::PictureBitmap;
    using VImage::ScaledBitmap;
};
} // namespace

// The comparison covers the number and the order of the rectangles too, so a missing tile or tiles
// in another order fail.
TEST_P(ImagePlacement, RectanglesAreWhereTheTableSays)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(ImageDrawRects(c.PictureWidth, c.PictureHeight, c.Width, c.Height, c.Mode, c.Inflation, c.FlipX, c.FlipY),
              c.Expected);
}

// The row's name becomes part of the test's name. GoogleTest accepts letters, digits and
// underscores there and wants no name twice, which binds new rows in the table.
INSTANTIATE_TEST_SUITE_P(Table, ImagePlacement, ::testing::ValuesIn(Placements),
                         [](const auto& param) { return std::string(param.param.Name); });

// The steps share one image, so a setting made for one check stays on for the next unless it is
// put back.
TEST_F(TextViews, AnImagePaintsWithItsOpacityMirroredAndInflatedInsideItsBounds)
{
    TOwnedPtr<VImage> image(new VImage(nullptr));
    image->SetBounds(0, 0, 40, 20);
    // Stretched from 10 to 40 pixels, each half of the picture is 20 wide. The samples at x = 5
    // and x = 35 therefore lie well away from the blended seam in the middle.
    image->SetDrawMode(TDrawMode::Stretch);
    image->SetPicture(*HalvesPicture(10, 10, Blue, Red));
    auto plain = PaintAlone(*image);
    EXPECT_EQ(BufferPixel(*plain, 5, 10), Blue);
    EXPECT_EQ(BufferPixel(*plain, 35, 10), Red);

    image->SetFlipX(true);
    auto mirrored = PaintAlone(*image);
    EXPECT_EQ(BufferPixel(*mirrored, 5, 10), Red);
    EXPECT_EQ(BufferPixel(*mirrored, 35, 10), Blue);
    // Back to unmirrored, because the faded check below expects blue on the left again.
    image->SetFlipX(false);

    // Half opacity over white.
    image->SetOpacity(128);
    auto faded = PaintAlone(*image);
    // Blue over white keeps its blue channel at 255, while red and green become 255 * (255 - 128)
    // / 255 = 127, or 0x7F. The tolerance of 3 leaves room for rounding in the blend.
    EXPECT_TRUE(NearColor(BufferPixel(*faded, 5, 10), 0xFF7F7F, 3)) << std::hex << BufferPixel(*faded, 5, 10);
    image->SetOpacity(300);   // out of range: ignored
    EXPECT_EQ(image->Opacity(), 128);
    image->SetOpacity(0);
    auto invisible = PaintAlone(*image);
    // InkBounds gives the empty rectangle when no pixel differs from the background, so this says
    // that nothing at all was painted.
    EXPECT_EQ(GraphicsTest::InkBounds(*invisible, RGB(255, 255, 255)), (RECT{0, 0, 0, 0}));
    image->SetOpacity(255);

    // Inflated by 10 on every side, the picture's middle moves out: the left edge shows the part
    // that was 10 pixels further in, and nothing is drawn beyond the bounds.
    image->SetBounds(0, 0, 40, 20);
    // Centred, the 20 x 20 picture lies at {10, 0, 30, 20}. Inflating by 10 makes that {0, -10,
    // 40, 30}, twice the size, of which the control's 40 x 20 bounds show the middle band.
    image->SetDrawMode(TDrawMode::Center);
    image->SetPicture(*HalvesPicture(20, 20, Blue, Red));
    image->SetInflationValue(10);
    // The surface is 10 pixels larger than the control on every side and the image is painted at
    // (10, 10), so paint that escaped the bounds would show up in the ink. The expected ink is
    // exactly the bounds, moved by 10.
    auto bigger = GraphicsTest::Surface(60, 40, RGB(255, 255, 255));
    image->PaintTo(bigger->Canvas(), 10, 10);
    GdiFlush();
    EXPECT_EQ(GraphicsTest::InkBounds(*bigger, RGB(255, 255, 255)), (RECT{10, 10, 50, 30}));
    EXPECT_EQ(BufferPixel(*bigger, 11, 20), Blue);
    EXPECT_EQ(BufferPixel(*bigger, 48, 20), Red);
}

// Follows one image through several pictures and sizes. The pixels show what is painted, and the
// two bitmaps made public by TInspectedImage show when a copy is built, kept or dropped.
TEST_F(TextViews, APictureWithTransparencyLeavesWhatIsBehindAndIsConvertedOncePerChange)
{
    TOwnedPtr<TInspectedImage> image(new TInspectedImage(nullptr));
    image->SetBounds(0, 0, 20, 20);
    image->SetDrawMode(TDrawMode::Stretch);
    // The last argument is the opacity of the pixels: at 0 the red must not show, at 255 it covers
    // the white.
    image->SetPicture(*SolidPicture(4, 4, Red, 0));
    auto clear = PaintAlone(*image);
    EXPECT_EQ(BufferPixel(*clear, 10, 10), White);

    image->SetPicture(*SolidPicture(4, 4, Red, 255));
    // The scaled copy is built by painting, not by setting a picture, so there is none between the
    // two.
    EXPECT_EQ(image->ScaledBitmap(), nullptr);
    PaintAlone(*image);
    // The address is kept to tell a reused copy from a rebuilt one after the next paint.
    const TBitmap* scaled = image->ScaledBitmap();
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width(), 20);
    PaintAlone(*image);
    EXPECT_EQ(image->ScaledBitmap(), scaled);   // scaled once, not on every paint
    EXPECT_EQ(BufferPixel(*PaintAlone(*image), 10, 10), Red);
    image->SetBounds(0, 0, 30, 30);
    EXPECT_EQ(BufferPixel(*PaintAlone(*image), 25, 25), Red);
    EXPECT_EQ(image->ScaledBitmap()->Width(), 30);   // a new size, a new copy

    image->SetPicture(*SolidPicture(4, 4, Blue, 255));
    // Asking for the converted bitmap is enough to get it for the new picture; no paint comes in
    // between. The assertion stops the test before the next line would use a null pointer.
    ASSERT_NE(image->PictureBitmap(), nullptr);
    EXPECT_EQ(BufferPixel(*image->PictureBitmap(), 1, 1), Blue);
    EXPECT_EQ(BufferPixel(*PaintAlone(*image), 10, 10), Blue);
    // The picture is emptied in place and then replaced by an empty one. With no picture there
    // must be no converted bitmap left of the blue one.
    image->Picture()->Clear();
    image->SetPicture(TPicture());
    EXPECT_EQ(image->PictureBitmap(), nullptr);
}

// Opaque needs several things at once: a picture, no transparent-graphic setting, no transparency
// in the pixels, and a drawn rectangle that covers the control. Each step below takes away or
// restores one of them, so a failure points to its condition.
TEST_F(TextViews, AnImageIsOpaqueOnlyWhenAnOpaquePictureCoversIt)
{
    TOwnedPtr<VImage> image(new VImage(nullptr));
    image->SetBounds(0, 0, 40, 40);
    EXPECT_FALSE(image->Opaque());                                 // no picture
    image->SetPicture(*SolidPicture(20, 20, Red, 255));
    EXPECT_TRUE(image->Opaque());                                  // CenterFit of a square
    image->SetTransparentGraphic(true);
    EXPECT_FALSE(image->Opaque());
    image->SetTransparentGraphic(false);
    // The 20 x 20 picture now fits at 30 x 30 inside 40 x 30, which leaves 5 pixels uncovered at
    // either side.
    image->SetBounds(0, 0, 40, 30);
    EXPECT_FALSE(image->Opaque());                                 // bars beside it
    image->SetDrawMode(TDrawMode::Stretch);
    EXPECT_TRUE(image->Opaque());
    // The mode is still Stretch, so the control is fully covered and only the pixels' opacity of
    // 200 can make the answer false.
    image->SetPicture(*SolidPicture(20, 20, Red, 200));
    EXPECT_FALSE(image->Opaque());                                 // its own transparency
}

// Canvas is the surface of the picture's own bitmap, and CachedCanvas is that of the off-screen
// copy. Comparing addresses shows whether the two are separate or the same object.
TEST_F(TextViews, TheCacheAndTheCanvasOfAnImage)
{
    TOwnedPtr<VImage> image(new VImage(nullptr));
    image->SetBounds(0, 0, 30, 20);
    image->SetDrawMode(TDrawMode::Stretch);

    // An empty picture becomes a bitmap of the control's size to draw on.
    TCanvas& canvas = image->Canvas();
    canvas.Brush().SetColor(Red);
    canvas.FillRect(RECT{0, 0, 30, 20});
    EXPECT_EQ(BufferPixel(*PaintAlone(*image), 15, 10), Red);
    EXPECT_EQ(&image->CachedCanvas(), &image->Canvas());   // no cache: the same surface

    image->SetDrawCache(true);
    ASSERT_TRUE(image->CacheCreated());
    // With the cache on, the copy has a surface of its own, so drawing on it leaves the picture's
    // bitmap unchanged.
    EXPECT_NE(&image->CachedCanvas(), &image->Canvas());
    PaintAlone(*image);
    image->SetBounds(0, 0, 40, 20);   // the copy follows the size and the next paint
    // The picture's bitmap was made 30 wide and is now stretched over 40. The sample at x = 35
    // lies beyond the old width, so it can be red only if the copy has grown and been painted
    // again.
    PaintAlone(*image);
    // The copy shows what was drawn (the cache canvas's DC holds the copy's pixels).
    EXPECT_EQ(TColor(GetPixel(image->CachedCanvas().Handle(), 35, 10)), Red);
    image->SetDrawCache(false);
    EXPECT_FALSE(image->CacheCreated());
    EXPECT_EQ(&image->CachedCanvas(), &image->Canvas());

    // A picture that is no bitmap cannot be drawn on; a new picture replaces the canvas bitmap.
    image->SetPicture(*SolidPicture(4, 4, Blue, 255));
    EXPECT_THROW(image->Canvas(), EInvalidOperation);
    // The refusal to give a canvas leaves the picture as it was, and it still paints.
    EXPECT_EQ(BufferPixel(*PaintAlone(*image), 15, 10), Blue);
}

// Bounds are set as left, top, width and height, but compared as a RECT of left, top, right and
// bottom.
TEST_F(TextViews, AnImageSizesItselfToItsPictureAndInflates)
{
    TOwnedPtr<VImage> image(new VImage(nullptr));
    // The size that a new image has before anything is set.
    EXPECT_EQ(image->BoundsRect(), (RECT{0, 0, 150, 100}));
    image->SetBounds(5, 7, 150, 100);
    // Set while there is no picture yet, so it is the later load that has to change the size.
    image->SetAutoSize(true);
    image->Picture()->LoadFromResource(L"TEST_LOGO");
    EXPECT_EQ(image->BoundsRect(), (RECT{5, 7, 80, 82}));     // 75 x 75
    // Top alignment takes charge of the width, so the new 10 x 20 picture changes only the height:
    // 75 wide stays, and the bottom is 7 + 20 = 27.
    image->SetAlign(TAlign::Top);
    image->SetPicture(*SolidPicture(10, 20, Red));
    EXPECT_EQ(image->BoundsRect(), (RECT{5, 7, 80, 27}));     // the width belongs to the alignment
    image->SetAlign(TAlign::None);

    // Off before the next bounds, so that the inflated size is not tied to the picture's.
    image->SetAutoSize(false);
    image->SetBounds(10, 10, 20, 20);
    // From {10, 10, 30, 30} the left edge goes to 10 - 4 = 6, the top to 10 - 1 = 9, the right to
    // 30 + 2 = 32 and the bottom to 30 + 3 = 33.
    image->Inflate(1, 2, 3, 4);   // up, right, down, left
    EXPECT_EQ(image->BoundsRect(), (RECT{6, 9, 32, 33}));
}

TEST_F(TextViews, AnImagePictureComesFromADescriptionAsInlineBytesOrAResource)
{
    // The pixel data is 24 bytes: four for each of the 2 x 3 pixels.
    std::vector<uint8_t> png = GraphicsTest::MakePng(2, 3, 6, std::vector<uint8_t>(2 * 3 * 4, 0x80));
    std::wstring hex;
    for (uint8_t b : png) {
        // Two hex digits and the terminating null, which swprintf counts in its limit of 3. A byte
        // never needs more than two digits.
        wchar_t digits[3];
        swprintf(digits, 3, L"%02X", b);
        hex += digits;
    }
    auto form = ShownForm(300, 200);
    // Cover names a resource in quotes, while Logo carries the bytes of its picture between
    // braces. The method table is empty because the description names no event handlers.
    ReadDescription(*form,
                    L"object F: TForm\n"
                    L"  object Cover: VImage\n"
                    L"    Align = Left\n"
                    L"    Width = 100\n"
                    L"    Picture = \"TEST_COVER\"\n"
                    L"    GifSettings.Enable = True\n"
                    L"    GifSettings.AnimationSpeed = 50\n"
                    L"  end\n"
                    L"  object Panel: QNLayout\n"
                    L"    Align = Client\n"
                    L"    object Logo: VImage\n"
                    L"      Picture = {" + hex + L"}\n"
                    L"      DrawMode = Stretch\n"
                    L"      FlipX = True\n"
                    L"    end\n"
                    L"  end\n"
                    L"end\n",
                    TMethodTable());
    // The cast gives null both for a missing component and for one of another class. The assertion
    // below stops the test before either pointer is used.
    auto* cover = dynamic_cast<VImage*>(form->FindComponent(L"Cover"));
    auto* logo = dynamic_cast<VImage*>(form->FindComponent(L"Logo"));
    ASSERT_TRUE(cover && logo);
    EXPECT_EQ(cover->Picture()->Width(), 343);
    EXPECT_EQ(cover->Picture()->Format(), TPictureFormat::Png);
    // The described width of 100 is kept, and left alignment supplies the form's full height of
    // 200.
    EXPECT_EQ(cover->BoundsRect(), (RECT{0, 0, 100, 200}));
    EXPECT_TRUE(cover->GifSettings()->Enable());
    EXPECT_EQ(cover->GifSettings()->AnimationSpeed(), 50);
    EXPECT_EQ(logo->Picture()->Width(), 2);
    EXPECT_EQ(logo->Picture()->Height(), 3);
    // The form finds Logo by name although the control sits one level deeper, inside Panel.
    EXPECT_EQ(logo->Parent(), form->FindComponent(L"Panel"));
    EXPECT_TRUE(logo->FlipX());

    // Written back, the animation settings are always there, and only what differs otherwise.
    const std::wstring text = WriteDescription(*form);
    // Cover was read with a speed of 50 and Enable on, so the 100 and the False found here are
    // Logo's untouched defaults. That shows they are written even when nothing was set.
    EXPECT_NE(text.find(L"GifSettings.AnimationSpeed = 100"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"GifSettings.Enable = False"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Opacity"), std::wstring::npos);
    EXPECT_NE(text.find(L"DrawMode = Stretch"), std::wstring::npos);
}

TEST_F(TextViews, TheAnimationSettingsCopyByNameFromTheirOwnKindOnly)
{
    VImageGif from, to;
    from.SetEnable(true);
    from.SetAnimationSpeed(40);
    to.Assign(from);
    EXPECT_TRUE(to.Enable());
    EXPECT_EQ(to.AnimationSpeed(), 40);
    TPicture other;
    // A TPicture is no animation setting, so Assign has to refuse it with an exception rather than
    // copy nothing silently.
    EXPECT_THROW(to.Assign(other), EConvertError);

    TOwnedPtr<VImage> image(new VImage(nullptr));
    image->SetGifSettings(from);
    EXPECT_EQ(image->GifSettings()->AnimationSpeed(), 40);
    // The image takes over the values into a settings object that belongs to it; the local "from"
    // stays separate.
    EXPECT_EQ(image->GifSettings()->Owner(), image.get());
}

// The form shows its paint on the screen after messages have run, while the layout also has a
// buffer that can be read at once. The test looks at both.
TEST_F(TextViews, AnImageShowsOnAPlainFormAndInsideAKitLayout)
{
    auto form = ShownForm(300, 100, White);
    // The form is the owner and frees the image, so a plain pointer is enough. Owner and parent
    // are separate: logo below has the same owner but the layout as its parent.
    auto* cover = new VImage(form.get());
    cover->SetBounds(10, 10, 80, 80);
    cover->SetPicture(*SolidPicture(8, 8, Red));
    cover->SetParent(form.get());
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(150, 0, 150, 100);
    layout->SetParent(form.get());
    auto* logo = new VImage(form.get());
    logo->SetBounds(10, 10, 80, 80);
    logo->SetPicture(*SolidPicture(8, 8, Blue));
    logo->SetParent(layout);

    // Painting arrives through the message queue, so the check pumps messages until the colour
    // appears. (50, 50) is inside the cover, which spans 10 to 90, and (5, 50) is beside it.
    EXPECT_TRUE(PumpUntil([&] { return NearColor(ScreenPixel(form->Handle(), 50, 50), Red); }));
    EXPECT_TRUE(NearColor(ScreenPixel(form->Handle(), 5, 50), White));
    // Read without pumping any messages: the layout's buffer is already up to date. The
    // coordinates are the layout's own.
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 50, 50), Blue);
    EXPECT_TRUE(PumpUntil([&] { return NearColor(ScreenPixel(layout->Handle(), 50, 50), Blue); }));
    // A new look shows at once in the layout's buffer.
    logo->SetOpacity(0);
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 50, 50), layout->Color());
    // A picture of one colour looks the same upside down, so what the next check sees is the new
    // blue, painted with the flip on.
    cover->SetFlipY(true);
    cover->SetPicture(*SolidPicture(8, 8, Blue));
    EXPECT_TRUE(PumpUntil([&] { return NearColor(ScreenPixel(form->Handle(), 50, 50), Blue); }));
}
