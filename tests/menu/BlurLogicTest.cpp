// The blur material's rules without windows: where the wallpaper files are, the wallpaper style
// from the desktop settings, the file kinds by their first bytes, the extension of a spanned
// wallpaper, and the part of a desktop picture under a control (also on a desktop whose origin is
// left of or above the primary screen, and for a control partly off the desktop).
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
#include "FileBytes.h"
#include "Quen.BlurMaterial.h"

using namespace Quen::BlurMaterial;

namespace {

// A themes folder of its own under the temporary folder, and the hooks pointing there.
class BlurFiles : public ::testing::Test {
protected:
    // CreateDirectoryW makes one level at a time, so each parent has to be created before its
    // child.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path ending in a backslash, so none is added here. The process id
        // keeps test programs running at the same time out of each other's folder.
        Root = std::wstring(temp) + L"blur_logic_" + std::to_wstring(GetCurrentProcessId());
        Themes = Root + L"\\Microsoft\\Windows\\Themes\\";
        CreateDirectoryW(Root.c_str(), nullptr);
        CreateDirectoryW((Root + L"\\Microsoft").c_str(), nullptr);
        CreateDirectoryW((Root + L"\\Microsoft\\Windows").c_str(), nullptr);
        CreateDirectoryW((Root + L"\\Microsoft\\Windows\\Themes").c_str(), nullptr);
        Hooks().AppDataFolder = [this] { return Root; };
        // The hook reads Version when it is called, so a test can change the version after SetUp
        // and the next lookup sees it.
        Hooks().WindowsVersion = [this] { return Version; };
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are reset before it is destroyed; a later call
        // would otherwise use a dangling pointer.
        Hooks() = {};
        // RemoveDirectoryW removes only empty folders, so the files go first and then the folders
        // from the innermost outwards. A test that writes a file under a new name must add it to
        // this list, or the whole folder chain stays behind. Deleting a name that was not written
        // just fails without effect.
        for (const wchar_t* name : {L"TranscodedWallpaper", L"TranscodedWallpaper.jpg", L"Transcoded_001", L"probe"})
            DeleteFileW((Themes + name).c_str());
        RemoveDirectoryW((Root + L"\\Microsoft\\Windows\\Themes").c_str());
        RemoveDirectoryW((Root + L"\\Microsoft\\Windows").c_str());
        RemoveDirectoryW((Root + L"\\Microsoft").c_str());
        RemoveDirectoryW(Root.c_str());
    }
    void Write(const std::wstring& name, const std::vector<uint8_t>& bytes)
    {
        WriteFileBytes(Themes + name, bytes);
    }
    std::wstring Root, Themes;
    float Version = 10.0f;
};

} // namespace

TEST_F(BlurFiles, WallpaperFilePathByVersionMonitorAndFiles)
{
    struct Case {
        const char* name;
        float version;
        bool ownFile;      // Transcoded_001 exists
        int index;
        bool single;
        std::wstring file;
    };
    // The version is decisive first: at 6.1 the JPEG name wins even though Transcoded_001 exists.
    // From 6.2 on, a monitor's own file is used only when there are several monitors and its
    // number matches. Index 2 with only Transcoded_001 present therefore falls back to the single
    // file, as does index 1 when that file is absent.
    const std::vector<Case> cases = {
        {"Windows 7 keeps one JPEG", 6.1f, true, 1, false, L"TranscodedWallpaper.jpg"},
        {"Vista too", 6.0f, false, 0, true, L"TranscodedWallpaper.jpg"},
        {"a monitor with its own file", 10.0f, true, 1, false, L"Transcoded_001"},
        {"one monitor: the single file", 10.0f, true, 1, true, L"TranscodedWallpaper"},
        {"no file of its own", 10.0f, false, 1, false, L"TranscodedWallpaper"},
        {"another monitor's number", 6.2f, true, 2, false, L"TranscodedWallpaper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Version = c.version;
        // The cases share one folder, so the file is removed as well as created; otherwise the one
        // from the third case would still be there for the fifth, which expects none. Only the
        // returned path is checked, so one byte of content is enough.
        if (c.ownFile) Write(L"Transcoded_001", {1});
        else DeleteFileW((Themes + L"Transcoded_001").c_str());
        EXPECT_EQ(WallpaperFilePath(c.index, c.single), Themes + c.file);
    }
}

TEST_F(BlurFiles, TheStampIsTheSingleFilesSizeAndAnEmptyAppDataMeansNoWallpaper)
{
    // No wallpaper file has been written yet, and that gives -1 rather than 0, which keeps a
    // missing file distinct from an empty one.
    EXPECT_EQ(WallpaperStamp(), -1);
    Write(L"TranscodedWallpaper", std::vector<uint8_t>(1234, 7));
    EXPECT_EQ(WallpaperStamp(), 1234);
    // Without the folder there is no path at all (not one at the drive's root).
    Hooks().AppDataFolder = [] { return std::wstring(); };
    EXPECT_EQ(WallpaperFilePath(0, true), L"");
    // The 1234-byte file still exists in the themes folder, so -1 here comes from the empty folder
    // path and not from a missing file.
    EXPECT_EQ(WallpaperStamp(), -1);
}

TEST_F(BlurFiles, FileKindsByTheirFirstBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int kind;
    };
    // Several rows are near misses that a check of too few bytes would get wrong. FF alone does
    // not decide between kinds 3 and 7, and 4D alone does not decide between 6, 14 and 19. A
    // leading zero before 42 4D gives 0, since a signature counts only at the very start.
    const std::vector<Case> cases = {
        {{0x42, 0x4D, 0, 0}, 1},
        {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}, 2},
        {{0x89, 0x50, 0x4E, 0x47}, 0},                      // a PNG signature cut short
        {{0xFF, 0xD8, 0xFF, 0xE0}, 3},
        {{0x49, 0x46, 0x00, 0x01}, 3},
        {{0x47, 0x49, 0x46, 0x38, 0x39, 0x61}, 4},
        {{0x49, 0x49, 0x2A, 0x00}, 6},
        {{0x4D, 0x4D, 0x00, 0x2A}, 6},
        {{0xFF, 0xFB, 0x90}, 7},                            // not JPEG: FF D8 does not match
        {{0x4D, 0x5A, 0x90, 0x00}, 14},
        {{0x4D, 0x53, 0x43, 0x46}, 19},                     // "MS" is not "MZ"
        {{0x50, 0x4B, 0x07, 0x08}, 16},
        {{0x75, 0x73, 0x74, 0x61, 0x72, 0x20, 0x20, 0x00}, 20},
        {{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00}, 21},
        {{0x49, 0x54, 0x53, 0x46, 0x03, 0x00, 0x00, 0x00}, 26},
        {{0x49, 0x54, 0x53, 0x46, 0x02}, 0},
        {{0x00, 0x42, 0x4D}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // The last case passes a length of 0, for which data() may be null, so the length has to
        // be respected before any byte is read.
        EXPECT_EQ(DetectFileKindOfBytes(c.bytes.data(), c.bytes.size()), c.kind) << "kind " << c.kind;
        // Each case reuses the same name, so the write has to replace the old content completely.
        // If the tail of the 12-byte PNG row remained, the four-byte one after it would still look
        // like a full signature.
        Write(L"probe", c.bytes);
        EXPECT_EQ(DetectFileKind(Themes + L"probe"), c.kind) << "file of kind " << c.kind;
    }
    // A file that cannot be found gives the same 0 as unknown or empty content.
    EXPECT_EQ(DetectFileKind(Themes + L"missing"), 0);
}

TEST(BlurStyle, WallpaperStyleFromTheDesktopSettings)
{
    using S = std::optional<std::wstring>;
    struct Case {
        S style, tile;
        TWallpaperStyle result;
    };
    // The tile value matters only beside style "0": "6" with "1" is still wsFit. Both "1" and
    // "True" switch tiling on, while "yes" or a missing value means centred. Blanks around a
    // number are ignored, and a style that is missing, empty or not a number ends as wsStretch.
    const std::vector<Case> cases = {
        {L"0", L"1", TWallpaperStyle::wsTile},
        {L"0", L"0", TWallpaperStyle::wsCenter},
        {L"0", std::nullopt, TWallpaperStyle::wsCenter},
        {L"0", L"yes", TWallpaperStyle::wsCenter},
        {L"0", L"True", TWallpaperStyle::wsTile},
        {L"6", L"1", TWallpaperStyle::wsFit},
        {L"10", std::nullopt, TWallpaperStyle::wsFill},
        {L"22", std::nullopt, TWallpaperStyle::wsSpan},
        {L"2", std::nullopt, TWallpaperStyle::wsStretch},
        {L" 10 ", std::nullopt, TWallpaperStyle::wsFill},
        {L"ten", std::nullopt, TWallpaperStyle::wsStretch},
        {L"", std::nullopt, TWallpaperStyle::wsStretch},
        {std::nullopt, L"1", TWallpaperStyle::wsStretch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WallpaperStyleFrom(c.style, c.tile), c.result)
            << (c.style ? std::string(c.style->begin(), c.style->end()) : "missing");
    struct Mode {
        TWallpaperStyle style;
        Platform::TDrawMode mode;
    };
    // Fill and span map to different modes, Center3Fill and CenterFill, so the two must not be
    // merged.
    for (const Mode& m : std::vector<Mode>{{TWallpaperStyle::wsFill, Platform::TDrawMode::Center3Fill},
                                           {TWallpaperStyle::wsFit, Platform::TDrawMode::CenterFit},
                                           {TWallpaperStyle::wsStretch, Platform::TDrawMode::Stretch},
                                           {TWallpaperStyle::wsTile, Platform::TDrawMode::Tile},
                                           {TWallpaperStyle::wsCenter, Platform::TDrawMode::Center},
                                           {TWallpaperStyle::wsSpan, Platform::TDrawMode::CenterFill}})
        EXPECT_EQ(WallpaperDrawMode(m.style), m.mode);
}

TEST(BlurStyle, SpannedWallpaperExtensionFromTheImageCache)
{
    // Builds a cache image: 24 zero bytes, then the path as little-endian UTF-16, so "C" becomes
    // 43 00, and a two-byte terminator.
    auto utf16 = [](const std::wstring& s) {
        std::vector<uint8_t> b(24, 0);   // the cache starts with a header
        for (wchar_t c : s) { b.push_back(uint8_t(c)); b.push_back(uint8_t(c >> 8)); }
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    // The extension comes back in lower case, and the blank after ".png" in the next case is
    // dropped.
    EXPECT_EQ(SpanExtensionFromCache(utf16(L"C:\\Users\\ana\\Pictures\\Wide.JPG")), L".jpg");
    EXPECT_EQ(SpanExtensionFromCache(utf16(L"D:\\walls\\pano.png ")), L".png");
    // The only dot belongs to a folder name, so it must not be taken as the start of an extension.
    EXPECT_EQ(SpanExtensionFromCache(utf16(L"C:\\walls.d\\noextension")), L"");
    // Empty input is shorter than the header and has to end as no extension, not as a read past
    // the end.
    EXPECT_EQ(SpanExtensionFromCache({}), L"");
}

TEST(BlurGeometry, ThePictureUnderAControlIsMeasuredFromTheDesktopsCorner)
{
    struct Case {
        const char* name;
        RECT control, desktop, source;
    };
    // The control is clipped to the desktop, then the desktop's left and top are subtracted. With
    // the desktop starting at -1920, a left edge of 100 becomes 100 + 1920 = 2020. A control from
    // -2000 to -1800 is first cut to -1920, giving 0 to 120. One wholly outside yields four zeros,
    // not a rectangle whose left edge lies beyond its right.
    const std::vector<Case> cases = {
        {"one monitor", {100, 50, 300, 250}, {0, 0, 1280, 800}, {100, 50, 300, 250}},
        {"a monitor left of the primary one", {100, 50, 300, 250}, {-1920, 0, 1280, 1080}, {2020, 50, 2220, 250}},
        {"and one above", {-50, -100, 150, 100}, {-1920, -1080, 1280, 800}, {1870, 980, 2070, 1180}},
        {"partly off the right edge", {1200, 700, 1400, 900}, {0, 0, 1280, 800}, {1200, 700, 1280, 800}},
        {"partly off the left edge of a shifted desktop", {-2000, 10, -1800, 60}, {-1920, 0, 1280, 1080},
         {0, 10, 120, 60}},
        {"entirely off the desktop", {1300, 10, 1400, 60}, {0, 0, 1280, 800}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = PictureSourceRect(c.control, c.desktop);
        // RECT has no comparison operator, and separate checks show which edge is off.
        EXPECT_EQ(r.left, c.source.left);
        EXPECT_EQ(r.top, c.source.top);
        EXPECT_EQ(r.right, c.source.right);
        EXPECT_EQ(r.bottom, c.source.bottom);
    }
}
