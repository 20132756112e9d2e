// The localization package and the language manager. Readers list the languages of the stored
// zip package and hand out the raw string table of one page; managers parse those tables on first
// use, look keys up with a fallback language and resolve [[page@key]] templates.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Streams.h"
#include "Varn.Languages.h"
#include "Zip.h"

namespace Varn::Languages::AppLocalizations {

template <typename T>
struct TListID {
    std::wstring ID;
    T Value;
};

using TPageTable = std::vector<TListID<std::wstring>>;   // key and text
using TPageCache = std::vector<TListID<TPageTable>>;     // page name and its table

// ---------------------------------------------------------------------------------------------
// Readers

class TLanguageManagerReader {
public:
    TLanguageManagerReader() = default;
    TLanguageManagerReader(const TLanguageManagerReader&) = delete;
    TLanguageManagerReader& operator=(const TLanguageManagerReader&) = delete;
    virtual ~TLanguageManagerReader() = default;

    // The uncompressed table of one page as a stream at position 0, owned by the caller, or null
    // when the package has no such page. The page name "*" selects the language's marker entry.
    virtual std::unique_ptr<Platform::TStream> ReadPage(const std::wstring& PageName, TLanguageISO639 Language) = 0;
    // The languages whose marker entries the package holds, in archive order.
    virtual std::vector<TLanguageISO639> GetLanguages() = 0;
};

class TLanguageManagerZipReader : public TLanguageManagerReader {
public:
    // Opens the archive held by archive (owned). A stream that is no zip archive raises EZipException.
    explicit TLanguageManagerZipReader(std::unique_ptr<Platform::TStream> archive);

    std::unique_ptr<Platform::TStream> ReadPage(const std::wstring& PageName, TLanguageISO639 Language) override;
    std::vector<TLanguageISO639> GetLanguages() override;

protected:
    // For readers that own the archive's stream themselves and open FZipFile over it.
    TLanguageManagerZipReader();
    std::unique_ptr<Platform::TZipFile> FZipFile;   // owned

private:
    std::unique_ptr<Platform::TStream> FArchive;    // owned; null when a derived reader holds the stream
};

class TLanguageManagerResourceReader : public TLanguageManagerZipReader {
public:
    // The RT_RCDATA resource of that name in the program's own module.
    explicit TLanguageManagerResourceReader(const std::wstring& ResourceName);
    // The resource of another module (for example an exe loaded as a data file). The module is
    // not owned and must stay loaded while the reader lives.
    TLanguageManagerResourceReader(HMODULE Module, const std::wstring& ResourceName);
    // Destruction releases the resource stream first, then (in the base) the archive reader.

private:
    std::unique_ptr<Platform::TResourceStream> FResStream;   // owned
};

// ---------------------------------------------------------------------------------------------
// Managers

class TLanguageManagerClass {
public:
    TLanguageManagerClass() = default;
    TLanguageManagerClass(const TLanguageManagerClass&) = delete;
    TLanguageManagerClass& operator=(const TLanguageManagerClass&) = delete;
    virtual ~TLanguageManagerClass() = default;

    // The manager takes ownership of the reader.
    virtual void SetReader(std::unique_ptr<TLanguageManagerReader> Value) = 0;
    virtual TLanguageManagerReader* GetReader() const noexcept = 0;
    virtual TLanguageISO639 GetLanguage() const noexcept = 0;
    // The text, or an empty string when none exists.
    virtual std::wstring StringN(const std::wstring& AString, const std::wstring& APage) = 0;
    // The text, or the template [[APage@AString]] when none exists.
    virtual std::wstring Str(const std::wstring& AString, const std::wstring& APage) = 0;

    std::wstring S(const std::wstring& AString, const std::wstring& APage) { return Str(AString, APage); }
    std::wstring SN(const std::wstring& AString, const std::wstring& APage) { return StringN(AString, APage); }
    // Resolves AString when the whole of it is one template; true when it was resolved.
    bool ParseStrInplace(std::wstring& AString);
    std::wstring ParseStr(const std::wstring& AString);
    // AString with every template inside it resolved; the text around them is kept.
    std::wstring ParseStrAll(const std::wstring& AString);
};

// The template a lookup gives back for a missing text.
std::wstring MakeTemplate(const std::wstring& APage, const std::wstring& AString);

class TLanguageManagerWithFallback;

class TLanguageManager : public TLanguageManagerClass {
public:
    explicit TLanguageManager(TLanguageISO639 ALanguage);

    void SetReader(std::unique_ptr<TLanguageManagerReader> Value) override;
    TLanguageManagerReader* GetReader() const noexcept override { return FReader; }
    TLanguageISO639 GetLanguage() const noexcept override { return FLanguage; }
    std::wstring StringN(const std::wstring& AString, const std::wstring& APage) override;
    std::wstring Str(const std::wstring& AString, const std::wstring& APage) override;

    // Value is cleared first and set only when the key is found. Loads the page on first use;
    // a damaged table raises EReadError and leaves the page uncached.
    bool TryStringN(const std::wstring& AString, const std::wstring& APage, std::wstring& Value);

private:
    friend class TLanguageManagerWithFallback;
    void InitializePage(const std::wstring& PageName);

    TLanguageISO639 FLanguage;
    TLanguageManagerReader* FReader = nullptr;                  // in use; owned only through FOwnedReader
    std::unique_ptr<TLanguageManagerReader> FOwnedReader;       // null when the reader is lent by a fallback manager
    TPageCache FFile;
};

class TLanguageManagerWithFallback : public TLanguageManagerClass {
public:
    TLanguageManagerWithFallback(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback);

    // Stores the reader and lends it to both inner managers.
    void SetReader(std::unique_ptr<TLanguageManagerReader> Value) override;
    TLanguageManagerReader* GetReader() const noexcept override { return FReader.get(); }
    TLanguageISO639 GetLanguage() const noexcept override { return FPrimary->GetLanguage(); }
    TLanguageISO639 GetFallbackLanguage() const noexcept { return FFallback->GetLanguage(); }
    std::wstring StringN(const std::wstring& AString, const std::wstring& APage) override;
    std::wstring Str(const std::wstring& AString, const std::wstring& APage) override;

private:
    // Declared in this order so the shared reader is released before the managers that borrow it.
    std::unique_ptr<TLanguageManager> FPrimary;
    std::unique_ptr<TLanguageManager> FFallback;
    std::unique_ptr<TLanguageManagerReader> FReader;
};

} // namespace Varn::Languages::AppLocalizations
