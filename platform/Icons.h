// Icons as files: the icon the shell shows for a file, and an icon written in the .ico file
// format that other programs (the shell, the notification centre) read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>
#include "Handles.h"

namespace Platform {

// The icon the shell associates with file at index (the file's own icon, or that of the program
// that opens it); none when the shell finds none. The caller owns the icon.
IconHandle AssociatedIcon(const std::wstring& file, WORD index = 0);

// The icon as the bytes of an .ico file holding one 32-bit image with its AND mask. An icon
// without an alpha channel takes its transparency from the mask; a monochrome icon becomes black
// and white. Raises EInvalidGraphic when the icon's bitmaps cannot be read.
std::vector<uint8_t> IconFileBytes(HICON icon);
// Writes IconFileBytes of icon to path, replacing a file there. The folder must exist. Raises
// EInvalidGraphic for an unreadable icon and EInOutError when the file cannot be written.
void SaveIconToFile(HICON icon, const std::wstring& path);

} // namespace Platform
