/*
 * Searches a string list item by item from the front and converts it to and from text with line
 * breaks.
 */
#include "StringList.h"
#include "Strings.h"

namespace Platform {

int TStringList::IndexOf(const std::wstring& text) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == text) return int(i);
    return -1;
}

int TStringList::IndexOfText(const std::wstring& text) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameText(FItems[i], text)) return int(i);
    return -1;
}

std::wstring TStringList::Text() const
{
    std::wstring out;
    for (const auto& item : FItems) { out += item; out += L"\r\n"; }
    return out;
}

void TStringList::SetText(const std::wstring& text)
{
    FItems.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) { FItems.push_back(text.substr(start)); break; }
        FItems.push_back(text.substr(start, end - start));
        // CR LF counts as one break. "a", CR LF, CR LF, "b" gives "a", an empty item and "b"; a
        // break at the very end adds no item, so what Text returns is read back without an extra
        // one.
        start = end + ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
    }
}

} // namespace Platform
