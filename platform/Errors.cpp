#include "Errors.h"
#include "Handles.h"

namespace Platform {

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) return {};
    // The first call measures, the second fills. The explicit length keeps embedded nulls and
    // leaves the terminator out of the count.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::wstring SysErrorMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Owned before the copy, which may throw.
    const LocalMemory owned(buffer);
    std::wstring text;
    if (n && buffer) text.assign(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) text = L"System error " + std::to_wstring(code);
    return text;
}

// FNarrow reads the member, since the parameter has been moved from; this needs FMessage declared
// first.
Exception::Exception(std::wstring message) : FMessage(std::move(message)), FNarrow(ToUtf8(FMessage)) {}

void RaiseLastOSError(DWORD code, const std::wstring& path)
{
    std::wstring message = SysErrorMessage(code);
    // "Access is denied." with path C:\a becomes: Access is denied: "C:\a".
    if (!path.empty()) {
        // The system's sentences end with a full stop; the path follows the text, not the stop.
        if (!message.empty() && message.back() == L'.') message.pop_back();
        message += L": \"" + path + L"\"";
    }
    throw EInOutError(message, code);
}

} // namespace Platform
