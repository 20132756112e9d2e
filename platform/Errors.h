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
class EComponentError : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EThread : public Exception { using Exception::Exception; };
class EClipboardException : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };

// A stored window description could not be read: Line is the 1-based line of the description,
// Name the class, property, handler or component the line names.
class EDescriptionError : public EReadError {
public:
    EDescriptionError(int line, std::wstring name, const std::wstring& what)
        : EReadError(L"Line " + std::to_wstring(line) + L": " + what), FLine(line), FName(std::move(name)) {}
    int Line() const noexcept { return FLine; }
    const std::wstring& Name() const noexcept { return FName; }

private:
    int FLine;
    std::wstring FName;
};

// Raises EInOutError with the system's message for code and, when given, the path it concerns.
[[noreturn]] void RaiseLastOSError(DWORD code, const std::wstring& path = {});

} // namespace Platform
