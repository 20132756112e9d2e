#include "E2ESupport.h"
#include <tlhelp32.h>
#include "Errors.h"
#include "Handles.h"

std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

Fixture::RunResult RunUninstaller(const std::wstring& parameters, const std::wstring& exe)
{
    return Fixture::RunFromCmd(Quoted(exe) + (parameters.empty() ? L"" : L" " + parameters));
}

int KillProcessesNamed(const std::wstring& name)
{
    Platform::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
        Platform::KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 5000);
        ++count;
    }
    return count;
}

std::string EndToEnd::ToUtf8(const std::wstring& text) { return Platform::ToUtf8(text); }
