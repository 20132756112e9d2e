// The clipboard as text: opened briefly for each call, with a few retries while another
// program holds it.
#pragma once
#include <string>

namespace Platform {

class TClipboard {
public:
    // The clipboard's Unicode text, or an empty string when it holds none.
    std::wstring AsText() const;
    // Replaces the clipboard's content; EClipboardException when it cannot be opened.
    void SetAsText(const std::wstring& text);
    bool HasText() const;
    void Clear();
};

TClipboard& Clipboard();

} // namespace Platform
