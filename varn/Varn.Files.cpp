#include "Varn.Files.h"
#include <windows.h>
#include <shlobj.h>
#include "Errors.h"
namespace Varn::Files {
std::wstring ExpandPath(const std::wstring& path)
{
    wchar_t buf[4096];
    DWORD n = ExpandEnvironmentStringsW(path.c_str(), buf, 4096);
    return n ? std::wstring(buf) : path;
}
static std::wstring Csidl(int id)
{
    wchar_t buf[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, 0, buf)) ? buf : L"";
}
std::wstring GetUserFolderPath(TUserFolderKind kind)
{
    return kind == TUserFolderKind::Desktop ? Csidl(CSIDL_DESKTOPDIRECTORY) : Csidl(CSIDL_PROGRAMS);
}
std::wstring GetCommonFolderPath(TCommonFolderKind kind)
{
    return kind == TCommonFolderKind::CommonDesktop ? Csidl(CSIDL_COMMON_DESKTOPDIRECTORY) : Csidl(CSIDL_COMMON_PROGRAMS);
}
static void Walk(const std::wstring& folder, TDeleteResult& r)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            std::wstring p = folder + L"\\" + n;
            SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) Walk(p, r);
                else if (!RemoveDirectoryW(p.c_str())) { r.LeftoverCount++; r.Leftovers.push_back(p); }
            } else if (!DeleteFileW(p.c_str())) { r.LeftoverCount++; if (r.Leftovers.size() < 5) r.Leftovers.push_back(p); }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!RemoveDirectoryW(folder.c_str()) && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        r.LeftoverCount++; if (r.Leftovers.size() < 5) r.Leftovers.push_back(folder);
    }
}
TDeleteResult DeleteFolderTree(const std::wstring& folder)
{
    TDeleteResult r;
    std::wstring f = folder;
    while (!f.empty() && f.back() == L'\\') f.pop_back();
    Walk(f, r);
    return r;
}
bool IsProtectedFolder(const std::wstring& path) { return path.size() <= 3; }
}
