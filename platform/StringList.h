// An ordered list of strings, as the registry, the text helpers and the controls hand them around.
#pragma once
#include <string>
#include <vector>

namespace Platform {

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::wstring> items) : FItems(items) {}

    int Count() const noexcept { return int(FItems.size()); }
    bool Empty() const noexcept { return FItems.empty(); }
    const std::wstring& operator[](int index) const { return FItems.at(size_t(index)); }
    std::wstring& operator[](int index) { return FItems.at(size_t(index)); }

    int Add(std::wstring item) { FItems.push_back(std::move(item)); return Count() - 1; }
    void Insert(int index, std::wstring item) { FItems.insert(FItems.begin() + index, std::move(item)); }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() noexcept { FItems.clear(); }
    // Index of the first item equal to text (exact comparison), or -1.
    int IndexOf(const std::wstring& text) const noexcept;
    // Index of the first item equal to text without regard to case, or -1.
    int IndexOfText(const std::wstring& text) const;

    // The items joined by CR LF, each one followed by a line break; setting it splits at CR LF, CR or LF.
    std::wstring Text() const;
    void SetText(const std::wstring& text);

    const std::vector<std::wstring>& Items() const noexcept { return FItems; }
    auto begin() const noexcept { return FItems.begin(); }
    auto end() const noexcept { return FItems.end(); }

private:
    std::vector<std::wstring> FItems;
};

} // namespace Platform
