// The error hierarchy of the runtime. Everything the program raises derives from Platform::Exception,
// which carries a UTF-16 message; what() gives the same text in UTF-8 for std::exception callers.
#pragma once
#include <exception>
#include <string>
#include <windows.h>

namespace Platform {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// The system's message for a Win32 error code, without the trailing line break.
std::wstring SysErrorMessage(DWORD code);

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FNarrow.c_str(); }

private:
    std::wstring FMessage;
    std::string FNarrow;
};

// A file or device operation failed; Code is the Win32 error.
class EInOutError : public Exception {
public:
    EInOutError(std::wstring message, DWORD code) : Exception(std::move(message)), FCode(code) {}
    DWORD Code() const noexcept { return FCode; }

private:
    DWORD FCode;
};

class ERegistryException : public Exception { using Exception::Exception; };
class EResNotFound : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
class EZipException : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EArgumentError : public Exception { using Exception::Exception; };

// Raises EInOutError with the system's message for code and, when given, the path it concerns.
[[noreturn]] void RaiseLastOSError(DWORD code, const std::wstring& path = {});

} // namespace Platform
