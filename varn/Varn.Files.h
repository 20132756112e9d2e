// (interim) path expansion and tree delete
#pragma once
#include <string>
#include <vector>
namespace Varn::Files {
enum class TUserFolderKind { Profile, Desktop = 14, Programs = 24 };
enum class TCommonFolderKind { CommonDesktop = 3, CommonPrograms = 5 };
std::wstring ExpandPath(const std::wstring& path);
std::wstring GetUserFolderPath(TUserFolderKind kind);
std::wstring GetCommonFolderPath(TCommonFolderKind kind);
struct TDeleteResult {
    std::vector<std::wstring> Leftovers;
    size_t LeftoverCount = 0;
    bool Succeeded() const { return LeftoverCount == 0; }
};
TDeleteResult DeleteFolderTree(const std::wstring& folder);
bool IsProtectedFolder(const std::wstring& path);
}
