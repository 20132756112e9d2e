// The long and the plain form of paths. Wine does not enforce the MAX_PATH limit, so the forms
// themselves are checked here as a table: what Windows without the long-path setting gets from
// the program is exactly these strings.
#include <gtest/gtest.h>
#include "Errors.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Varn::Files;
using Platform::ToUtf8;

namespace {
// Runs with the working folder set to folder, and sets the old one back.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::wstring& folder)
    {
        wchar_t buffer[MAX_PATH];
        FOld.assign(buffer, GetCurrentDirectoryW(MAX_PATH, buffer));
        SetCurrentDirectoryW(folder.c_str());
    }
    ~WorkingFolder() { SetCurrentDirectoryW(FOld.c_str()); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::wstring FOld;
};
}

TEST(PathForms, TheLongFormOfEveryKindOfPath)
{
    const WorkingFolder here(L"C:\\windows\\system32");
    const std::wstring longName(300, L'n');
    struct Case { std::wstring path, longForm; } cases[] = {
        {L"C:\\Apps\\Orbitune", L"\\\\?\\C:\\Apps\\Orbitune"},
        {L"c:/apps/orbitune/", L"\\\\?\\c:\\apps\\orbitune\\"},
        {L"C:\\", L"\\\\?\\C:\\"},
        // "." and ".." are resolved first: in the long form they would be names.
        {L"C:\\Apps\\.\\Old\\..\\Orbitune", L"\\\\?\\C:\\Apps\\Orbitune"},
        {L"C:\\..\\..\\Apps", L"\\\\?\\C:\\Apps"},
        {L"C:\\Apps\\Orbitune\\.", L"\\\\?\\C:\\Apps\\Orbitune"},
        // Relative paths are taken from the working folder.
        {L"run.log", L"\\\\?\\C:\\windows\\system32\\run.log"},
        {L"logs\\..\\run.log", L"\\\\?\\C:\\windows\\system32\\run.log"},
        {L"..\\run.log", L"\\\\?\\C:\\windows\\run.log"},
        {L".\\logs/run.log", L"\\\\?\\C:\\windows\\system32\\logs\\run.log"},
        {L"\\logs\\run.log", L"\\\\?\\C:\\logs\\run.log"},
        // Shares take the UNC form.
        {L"\\\\server\\share\\Orbitune", L"\\\\?\\UNC\\server\\share\\Orbitune"},
        {L"//server/share/Orbitune", L"\\\\?\\UNC\\server\\share\\Orbitune"},
        {L"\\\\server\\share\\old\\..\\Orbitune", L"\\\\?\\UNC\\server\\share\\Orbitune"},
        // The device form becomes the long form.
        {L"\\\\.\\C:\\Apps", L"\\\\?\\C:\\Apps"},
        // The long form means "as written": kept, even with parts that a plain path would lose.
        {L"\\\\?\\C:\\Apps\\Orbitune", L"\\\\?\\C:\\Apps\\Orbitune"},
        {L"\\\\?\\C:\\Apps\\name.", L"\\\\?\\C:\\Apps\\name."},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        // Length is no matter: past MAX_PATH the prefix is what makes the path usable.
        {L"C:\\Apps\\" + longName + L"\\" + longName, L"\\\\?\\C:\\Apps\\" + longName + L"\\" + longName},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(ToLongPath(c.path)), ToUtf8(c.longForm)) << ToUtf8(c.path);
}

TEST(PathForms, ThePlainFormIsWhatPeopleRead)
{
    struct Case { std::wstring path, plain; } cases[] = {
        {L"\\\\?\\C:\\Apps\\Orbitune", L"C:\\Apps\\Orbitune"},
        {L"\\\\?\\C:\\", L"C:\\"},
        {L"\\\\?\\UNC\\server\\share\\Orbitune", L"\\\\server\\share\\Orbitune"},
        {L"\\\\?\\C:\\Apps\\con", L"C:\\Apps\\con"},
        // Without a drive there is no plain form to give.
        {L"\\\\?\\Volume{8a6b2f00-0000-0000-0000-100000000000}\\Apps", L"\\\\?\\Volume{8a6b2f00-0000-0000-0000-100000000000}\\Apps"},
        {L"C:\\Apps\\Orbitune", L"C:\\Apps\\Orbitune"},
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(ToPlainPath(c.path)), ToUtf8(c.plain)) << ToUtf8(c.path);
    // Forth and back gives the full path.
    for (const wchar_t* path : {L"C:\\Apps\\.\\Orbitune", L"\\\\server\\share\\x\\..\\y"}) {
        wchar_t full[MAX_PATH];
        const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
        EXPECT_EQ(ToUtf8(ToPlainPath(ToLongPath(path))), ToUtf8(std::wstring(full, n))) << ToUtf8(path);
    }
}
