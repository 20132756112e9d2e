/*
 * Compares, searches and replaces text without regard to case, and splits paths. The Ascii
 * functions change only A to Z and so give the same result under every locale; SameText and the
 * search functions use Windows' case rules for other letters too, and LocaleLower follows the
 * user's language. FindText and ReplaceText work on upper-case copies and apply the index found
 * there to the original.
 */
#include "Strings.h"
#include <windows.h>

namespace Platform {

std::wstring AsciiLower(std::wstring_view text)
{
    std::wstring out(text);
    for (auto& c : out) if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
    return out;
}

std::wstring AsciiUpper(std::wstring_view text)
{
    std::wstring out(text);
    for (auto& c : out) if (c >= L'a' && c <= L'z') c = wchar_t(c - 32);
    return out;
}

bool SameAsciiText(std::wstring_view a, std::wstring_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = wchar_t(x + 32);
        if (y >= L'A' && y <= L'Z') y = wchar_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool SameText(std::wstring_view a, std::wstring_view b) noexcept
{
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring LocaleLower(std::wstring_view text)
{
    if (text.empty()) return {};
    // The first call only measures, since the lower-case text may differ in length. The source
    // length is passed explicitly, so n counts no terminator.
    int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, text.data(),
                         int(text.size()), nullptr, 0);
    if (n <= 0) return AsciiLower(text);
    std::wstring out(size_t(n), L'\0');
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, text.data(),
                 int(text.size()), out.data(), n);
    return out;
}

static std::wstring UpperInvariant(std::wstring_view text)
{
    std::wstring out(text);
    // Converts in place and keeps the length, which makes an index in the copy valid in the
    // original.
    if (!out.empty()) CharUpperBuffW(out.data(), DWORD(out.size()));
    return out;
}

size_t FindText(std::wstring_view hay, std::wstring_view needle, size_t from)
{
    return UpperInvariant(hay).find(UpperInvariant(needle), from);
}

std::wstring ReplaceText(std::wstring_view text, std::wstring_view what, std::wstring_view with, bool all)
{
    std::wstring out(text);
    // An empty search text would match at every position, so the text is returned unchanged.
    if (what.empty()) return out;
    std::wstring upperWhat = UpperInvariant(what);
    size_t pos = 0;
    for (;;) {
        // The copy is made anew each round because the replacement shifts the text behind it.
        pos = UpperInvariant(out).find(upperWhat, pos);
        if (pos == std::wstring::npos) break;
        out.replace(pos, what.size(), with);
        // Skips the inserted text, so replacing "x" by "xx" ends: in "axa" the match at 1 gives
        // "axxa" and the search goes on at 3.
        pos += with.size();
        if (!all) break;
    }
    return out;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept
{
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::wstring_view text, std::wstring_view suffix) noexcept
{
    // The length test comes first, as the subtraction would wrap around for a shorter text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::wstring IncludeTrailingBackslash(std::wstring path)
{
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

std::wstring ExcludeTrailingBackslash(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring ExtractFilePath(const std::wstring& path)
{
    size_t p = path.find_last_of(L"\\/:");
    // The separator stays with the path: "C:\dir\a.txt" gives "C:\dir\" and "C:a.txt" gives "C:".
    // ExtractFileName returns exactly the rest.
    return p == std::wstring::npos ? std::wstring() : path.substr(0, p + 1);
}

std::wstring ExtractFileName(const std::wstring& path)
{
    size_t p = path.find_last_of(L"\\/:");
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

} // namespace Platform
