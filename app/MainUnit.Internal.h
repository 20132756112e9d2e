// What the files of the run share among themselves and nothing outside them needs: small helpers
// of the command line, the paths on the disk and the texts of the lines.
#pragma once
#include <windows.h>
#include <string>
#include "MainUnit.h"

namespace MainUnit {

// "--name" in any letter case (a leading "/" counts as "-").
bool IsOptionNamed(int index, const std::wstring& name);

// A text of the window with the product's name in place of its "%s", taken as it stands: a name
// holding "%" must not act as a format.
std::wstring WithAppName(const std::wstring& text);

// Paths the record names may pass MAX_PATH: every check on the disk takes the long form.
DWORD Attributes(const std::wstring& path);
bool FolderExists(const std::wstring& path);
bool FileExists(const std::wstring& path);

} // namespace MainUnit
