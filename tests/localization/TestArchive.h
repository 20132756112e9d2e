// Test support: a tiny zip writer and .locbin table builder for archives made inside a test,
// readers that hand out fixed bytes or count their calls, and the path of the built program.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Handles.h"
#include "Varn.Languages.AppLocalizations.h"

namespace TestSupport {

using Bytes = std::vector<uint8_t>;

struct ZipEntryDesc {
    std::string Name;          // bytes as stored (UTF-8 when the flag says so)
    Bytes Data;
    uint16_t Method = 8;       // 0 stored, 8 deflate
    uint16_t Flag = 0x0800;
};

Bytes BuildZip(const std::vector<ZipEntryDesc>& entries, const std::string& comment = {});
Bytes Table(const std::vector<std::pair<std::wstring, std::wstring>>& records);
// The records of a table in stored order (fails the test on a malformed table).
std::vector<std::pair<std::wstring, std::wstring>> ParseTable(const Bytes& table);
Bytes Utf8(const std::wstring& text);

// Little-endian field access for tests that damage archives on purpose.
uint32_t Get32(const Bytes& b, size_t at);
void Put16(Bytes& b, size_t at, uint16_t value);
void Put32(Bytes& b, size_t at, uint32_t value);
size_t CentralDirectoryOffset(const Bytes& zip);   // from the end record (no comment)

std::unique_ptr<Varn::Languages::AppLocalizations::TLanguageManagerZipReader> ZipReader(const Bytes& zip);

// Hands out the same bytes for every page (or none when Present is false) and counts the calls.
class TFixedReader : public Varn::Languages::AppLocalizations::TLanguageManagerReader {
public:
    TFixedReader(Bytes data, int* calls = nullptr) : FData(std::move(data)), FCalls(calls) {}
    std::unique_ptr<Platform::TStream> ReadPage(const std::wstring&, Varn::Languages::TLanguageISO639) override;
    std::vector<Varn::Languages::TLanguageISO639> GetLanguages() override { return {}; }
    bool Present = true;

private:
    Bytes FData;
    int* FCalls;
};

// Passes every call on to an inner reader and counts the pages asked for.
class TCountingReader : public Varn::Languages::AppLocalizations::TLanguageManagerReader {
public:
    TCountingReader(std::unique_ptr<Varn::Languages::AppLocalizations::TLanguageManagerReader> inner, int* calls)
        : FInner(std::move(inner)), FCalls(calls) {}
    std::unique_ptr<Platform::TStream> ReadPage(const std::wstring& page, Varn::Languages::TLanguageISO639 language) override
    {
        ++*FCalls;
        return FInner->ReadPage(page, language);
    }
    std::vector<Varn::Languages::TLanguageISO639> GetLanguages() override { return FInner->GetLanguages(); }

private:
    std::unique_ptr<Varn::Languages::AppLocalizations::TLanguageManagerReader> FInner;
    int* FCalls;
};

// Full path of build/bin/uninstaller.exe (beside the test program).
std::wstring ProgramPath();
// The built program loaded as data only: its resources, none of its code. Wine 8 finds no named
// RCDATA resource in a module mapped with LOAD_LIBRARY_AS_IMAGE_RESOURCE (error 1813), so this
// maps it as a plain data file, which both Windows and Wine search correctly.
Platform::ModuleHandle LoadProgramAsData();

} // namespace TestSupport
