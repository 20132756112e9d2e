/*
 * Serves texts by key and page out of a zip archive of language tables. Str and StringN lead to
 * TryStringN, which on the first use of a page has InitializePage fetch its table through the
 * reader, sort it and cache it; later lookups on that page are a search in memory. The fallback
 * manager puts two such managers over one shared reader and asks the second only when the first
 * has no record. The template parser ends in the virtual Str, so it works alike for both kinds. A
 * reader must be set before an uncached page is asked for.
 */
#include "Varn.Languages.AppLocalizations.h"
#include <algorithm>
#include <cstring>
#include "Errors.h"

namespace Varn::Languages::AppLocalizations {

using Platform::TStream;

// ---------------------------------------------------------------------------------------------
// Readers

TLanguageManagerZipReader::TLanguageManagerZipReader() : FZipFile(std::make_unique<Platform::TZipFile>()) {}

TLanguageManagerZipReader::TLanguageManagerZipReader(std::unique_ptr<TStream> archive)
    : FZipFile(std::make_unique<Platform::TZipFile>()), FArchive(std::move(archive))
{
    // Tested before Open, which needs a real stream to bind its reference to.
    if (!FArchive) throw Platform::EArgumentError(L"A language archive needs a stream.");
    FZipFile->Open(*FArchive);
}

std::unique_ptr<TStream> TLanguageManagerZipReader::ReadPage(const std::wstring& PageName, TLanguageISO639 Language)
{
    const std::wstring code = LanguageCodeText(Language);
    // For German and the page "Main" this is "de/Main.locbin"; for "*" it is "de.locbin".
    const std::wstring entry = PageName == L"*" ? code + L".locbin" : code + L"/" + PageName + L".locbin";
    const int index = FZipFile->IndexOf(entry);
    if (index < 0) return nullptr;
    return std::make_unique<Platform::TMemoryStream>(FZipFile->Read(size_t(index)));
}

std::vector<TLanguageISO639> TLanguageManagerZipReader::GetLanguages()
{
    // Marker entries sit at the top level: "de.locbin". A longer name counts by its first two
    // characters; an upper-case code names no language.
    std::vector<ISO639_LanguageCode> codes;
    for (size_t i = 0; i < FZipFile->FileCount(); ++i) {
        const std::wstring& name = FZipFile->FileInfo(i).FileName;
        // A slash marks a page entry inside a language's folder, which says nothing about marker
        // entries.
        if (name.find(L'/') != std::wstring::npos) continue;
        const size_t dot = name.rfind(L'.');
        const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
        const ISO639_LanguageCode code = TextToLanguageCode(stem);
        // "de.locbin" and "de-AT.locbin" both give the code de, which is listed once, at the place
        // of the first.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    // Codes without a row in the language table drop out here, so stray top-level files add no
    // language.
    return LanguageCodesToLanguages(codes);
}

namespace {

// A function of its own, so the constructor can call it in its initialiser list and still have the
// error name the resource. Exceptions of other types pass through unchanged.
std::unique_ptr<Platform::TResourceStream> OpenLanguageResource(HMODULE module, const std::wstring& name)
{
    try {
        return std::make_unique<Platform::TResourceStream>(module, name);
    } catch (const Platform::EResNotFound&) {
        throw Platform::EResNotFound(L"Language resource could not be opened.\r\"" + name + L"\"");
    }
}

} // namespace

// A null name makes GetModuleHandleW give the module of the running exe, even when the calling
// code sits in a DLL.
TLanguageManagerResourceReader::TLanguageManagerResourceReader(const std::wstring& ResourceName)
    : TLanguageManagerResourceReader(GetModuleHandleW(nullptr), ResourceName)
{
}

TLanguageManagerResourceReader::TLanguageManagerResourceReader(HMODULE Module, const std::wstring& ResourceName)
    : FResStream(OpenLanguageResource(Module, ResourceName))
{
    // The base constructor has already created FZipFile and left FArchive null; the archive is
    // opened last because it needs FResStream.
    FZipFile->Open(*FResStream);
}

// ---------------------------------------------------------------------------------------------
// Template parsing, shared by every manager

std::wstring MakeTemplate(const std::wstring& APage, const std::wstring& AString)
{
    return L"[[" + APage + L"@" + AString + L"]]";
}

bool TLanguageManagerClass::ParseStrInplace(std::wstring& AString)
{
    // The minimum of 4 keeps the two bracket pairs from overlapping and the length minus 4 below
    // from wrapping. "[[]]" passes this test and is refused for its missing @.
    if (AString.size() < 4 || AString.compare(0, 2, L"[[") != 0 || AString.compare(AString.size() - 2, 2, L"]]") != 0)
        return false;
    const std::wstring inner = AString.substr(2, AString.size() - 4);
    // The first @ divides, so a key may contain one but a page name may not: "[[Main@a@b]]" is key
    // "a@b" on page "Main".
    const size_t at = inner.find(L'@');
    if (at == std::wstring::npos) return false;
    // Page first, key second: the same shape Str gives back for a missing text.
    AString = S(inner.substr(at + 1), inner.substr(0, at));
    // True means the string had the shape of a template. It is also returned when the text is
    // missing and Str has given the same template back.
    return true;
}

std::wstring TLanguageManagerClass::ParseStr(const std::wstring& AString)
{
    std::wstring result = AString;
    ParseStrInplace(result);
    return result;
}

// Works from left to right on a copy. With x on page P being "Hi", "A [[P@x]] B" has start 2 and
// close 7; the 7 characters from 2 on become "Hi", and the search goes on at index 4.
std::wstring TLanguageManagerClass::ParseStrAll(const std::wstring& AString)
{
    std::wstring result = AString;
    size_t index = 0;
    for (;;) {
        const size_t start = result.find(L"[[", index);
        if (start == std::wstring::npos) break;
        const size_t close = result.find(L"]]", start);
        // An opening pair that is never closed ends the scan and stays in the text as it is.
        if (close == std::wstring::npos) break;
        std::wstring piece = result.substr(start, close + 2 - start);
        // The result can be ignored: a piece without @ is left unchanged, put back as it was and
        // stepped over.
        ParseStrInplace(piece);
        result.replace(start, close + 2 - start, piece);
        // Continue after the inserted text: a resolved text is never parsed again.
        index = start + piece.size();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TLanguageManager

TLanguageManager::TLanguageManager(TLanguageISO639 ALanguage) : FLanguage(ALanguage) {}

// Pages already in FFile stay cached, so a new reader serves only pages that have not been loaded
// yet.
void TLanguageManager::SetReader(std::unique_ptr<TLanguageManagerReader> Value)
{
    FOwnedReader = std::move(Value);
    FReader = FOwnedReader.get();
}

namespace {

// A string is stored as a 32-bit count of UTF-16 units followed by the units, without a
// terminator: "Hi" takes 4 + 4 bytes. The count is doubled in 64 bits below, since in 32 bits a
// large one would wrap to a small size and pass the test.
std::wstring ReadText(TStream& stream)
{
    uint32_t length = 0;
    stream.ReadBuffer(&length, sizeof length);
    // Checked before allocating: a damaged length must not ask for gigabytes.
    if (uint64_t(length) * 2 > uint64_t(stream.Remaining())) throw Platform::EReadError(L"Stream read error");
    std::wstring text(length, L'\0');
    stream.ReadBuffer(text.data(), size_t(length) * 2);
    return text;
}

} // namespace

void TLanguageManager::InitializePage(const std::wstring& PageName)
{
    if (!FReader) throw Platform::Exception(L"There is no language reader assigned.");
    // Filled locally and added to FFile only at the end, so an exception while reading leaves no
    // half-read page behind.
    TPageTable table;
    std::unique_ptr<TStream> stream = FReader->ReadPage(PageName, FLanguage);
    if (stream && stream->Size() > 0) {
        stream->SetPosition(0);
        // The table has no record count; pairs of key and text follow each other up to the end of
        // the stream.
        while (stream->Position() < stream->Size()) {
            std::wstring key = ReadText(*stream);
            std::wstring value = ReadText(*stream);
            table.push_back({std::move(key), std::move(value)});
        }
        // Stable: of two records with one key, the earlier one answers.
        std::stable_sort(table.begin(), table.end(),
                         [](const auto& a, const auto& b) { return a.ID < b.ID; });
    }
    // Also a missing or empty page is cached, so the package is not asked for it again.
    FFile.push_back({PageName, std::move(table)});
}

bool TLanguageManager::TryStringN(const std::wstring& AString, const std::wstring& APage, std::wstring& Value)
{
    Value.clear();
    auto findPage = [&] {
        return std::find_if(FFile.begin(), FFile.end(), [&](const auto& page) { return page.ID == APage; });
    };
    auto page = findPage();
    if (page == FFile.end()) {
        InitializePage(APage);
        // Searched again because adding a page can move the vector's storage and invalidate the
        // old iterator. InitializePage either adds the page or throws, so this search finds it.
        page = findPage();
    }
    // The page is sorted by key when read: the first record of a key is found by halving.
    const auto& table = page->Value;
    // Must compare keys just as the sort in InitializePage does, or existing keys would be missed.
    const auto record = std::lower_bound(table.begin(), table.end(), AString,
                                         [](const auto& entry, const std::wstring& key) { return entry.ID < key; });
    // The search stops at the first key not less than the one asked for: with keys A and C, asking
    // for B lands on C, hence the comparison.
    if (record == table.end() || record->ID != AString) return false;
    Value = record->Value;
    return true;
}

// A missing key and a stored empty text look the same here; TryStringN tells them apart.
std::wstring TLanguageManager::StringN(const std::wstring& AString, const std::wstring& APage)
{
    std::wstring value;
    TryStringN(AString, APage, value);
    return value;
}

std::wstring TLanguageManager::Str(const std::wstring& AString, const std::wstring& APage)
{
    std::wstring value;
    // Decided by the result and not by the text, so a record with an empty text gives the empty
    // text and no template.
    if (TryStringN(AString, APage, value)) return value;
    return MakeTemplate(APage, AString);
}

// ---------------------------------------------------------------------------------------------
// TLanguageManagerWithFallback

TLanguageManagerWithFallback::TLanguageManagerWithFallback(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback)
    : FPrimary(std::make_unique<TLanguageManager>(ALanguage)),
      FFallback(std::make_unique<TLanguageManager>(ALanguageFallback))
{
}

void TLanguageManagerWithFallback::SetReader(std::unique_ptr<TLanguageManagerReader> Value)
{
    FReader = std::move(Value);
    FPrimary->FOwnedReader.reset();
    FFallback->FOwnedReader.reset();
    // The inner managers hold bare pointers, so both must be set anew whenever FReader changes;
    // the previous reader is already gone by now.
    FPrimary->FReader = FReader.get();
    FFallback->FReader = FReader.get();
}

std::wstring TLanguageManagerWithFallback::StringN(const std::wstring& AString, const std::wstring& APage)
{
    std::wstring value;
    if (FPrimary->TryStringN(AString, APage, value)) return value;
    // Reached only when the primary language lacks the key, so the fallback's page is not loaded
    // before it is needed. If this misses too, value is left empty.
    FFallback->TryStringN(AString, APage, value);
    return value;
}

std::wstring TLanguageManagerWithFallback::Str(const std::wstring& AString, const std::wstring& APage)
{
    std::wstring value;
    if (FPrimary->TryStringN(AString, APage, value)) return value;
    // The fallback's own Str supplies the template when neither language has the key.
    return FFallback->Str(AString, APage);
}

} // namespace Varn::Languages::AppLocalizations
