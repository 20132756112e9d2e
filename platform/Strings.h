// Small text helpers the runtime and its users share: ASCII and locale case mapping,
// case-insensitive compare and search, path pieces.
#pragma once
#include <string>
#include <string_view>

namespace Platform {

// Letters A to Z only, as file-name and option comparisons of the program expect.
std::wstring AsciiLower(std::wstring_view text);
std::wstring AsciiUpper(std::wstring_view text);
bool SameAsciiText(std::wstring_view a, std::wstring_view b) noexcept;
// Ordinal comparison without regard to case (the file system's and the registry's rule).
bool SameText(std::wstring_view a, std::wstring_view b) noexcept;
// Lowercase with the user's locale rules (linguistic casing).
std::wstring LocaleLower(std::wstring_view text);
// Position of needle in hay at or after from, ignoring case; npos when absent.
size_t FindText(std::wstring_view hay, std::wstring_view needle, size_t from = 0);
// Replaces the first (or every) occurrence of what by with, ignoring case.
std::wstring ReplaceText(std::wstring_view text, std::wstring_view what, std::wstring_view with, bool all);

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept;
bool EndsWith(std::wstring_view text, std::wstring_view suffix) noexcept;

std::wstring IncludeTrailingBackslash(std::wstring path);
std::wstring ExcludeTrailingBackslash(std::wstring path);
// The folder part with its trailing backslash ("C:\a\b.exe" gives "C:\a\").
std::wstring ExtractFilePath(const std::wstring& path);
std::wstring ExtractFileName(const std::wstring& path);

// The text between double quotes, as the program's lines name paths ("C:\a b\c").
inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

} // namespace Platform
