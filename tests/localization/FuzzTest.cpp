// Mutated archives and tables: every one must end in an error of ours or in a result. A crash, a
// read out of bounds or a foreign exception (bad_alloc from a believed huge length) fails.
#include <gtest/gtest.h>
#include <chrono>
#include <random>
#include <windows.h>
#include "Errors.h"
#include "Handles.h"
#include "TestArchive.h"
#include "Varn.Languages.AppLocalizations.h"

using namespace Varn::Languages;
using namespace Varn::Languages::AppLocalizations;
using namespace TestSupport;
using L = TLanguageISO639;

namespace {

Bytes StoredPackage()
{
    Platform::ModuleHandle module = LoadProgramAsData();
    if (!module) return {};
    Platform::TResourceStream s(module.Get(), L"localizations");
    return s.ReadToEnd();
}

const uint32_t HugeValues[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFu, 0x10000u, 0};

Bytes Mutate(const Bytes& base, std::mt19937& rng, const std::vector<size_t>& fields)
{
    Bytes b = base;
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    switch (pick(5)) {
    case 0:   // truncated
        b.resize(pick(b.size()));
        break;
    case 1:   // a few bytes flipped anywhere
        for (size_t n = 1 + pick(6); n-- > 0 && !b.empty();) b[pick(b.size())] ^= uint8_t(1 + pick(255));
        break;
    case 2:   // a huge or odd value in a length or offset field
        if (!fields.empty()) {
            const size_t at = fields[pick(fields.size())];
            const uint32_t v = HugeValues[pick(std::size(HugeValues))];
            if (at + 4 <= b.size()) Put32(b, at, v);
        }
        break;
    case 3:   // a random 16-bit field anywhere
        if (b.size() > 2) Put16(b, pick(b.size() - 1), uint16_t(rng()));
        break;
    default:  // bytes inserted or removed in the middle
        if (b.size() > 2) {
            const size_t at = pick(b.size());
            if (rng() & 1) b.insert(b.begin() + ptrdiff_t(at), 1 + pick(40), uint8_t(rng()));
            else b.erase(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(std::min(b.size(), at + 1 + pick(40))));
        }
        break;
    }
    return b;
}

// Offsets of the archive's length and offset fields: end record, central entries, local headers.
std::vector<size_t> ArchiveFields(const Bytes& zip)
{
    std::vector<size_t> out;
    const size_t end = zip.size() - 22;
    for (size_t f : {8, 10, 12, 16, 20}) out.push_back(end + f);
    size_t pos = CentralDirectoryOffset(zip);
    while (pos + 46 <= end && Get32(zip, pos) == 0x02014b50) {
        for (size_t f : {10, 20, 24, 28, 30, 32, 42}) out.push_back(pos + f);
        const size_t local = Get32(zip, pos + 42);
        for (size_t f : {18, 22, 26, 28}) out.push_back(local + f);
        pos += 46 + (zip[pos + 28] | zip[pos + 29] << 8) + (zip[pos + 30] | zip[pos + 31] << 8) +
               (zip[pos + 32] | zip[pos + 33] << 8);
    }
    return out;
}

struct Outcome { int Results = 0, Errors = 0; };

template <typename F>
void Attempt(Outcome& o, F&& body)
{
    try {
        body();
        ++o.Results;
    } catch (const Platform::Exception&) {
        ++o.Errors;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "foreign exception: " << e.what();
    }
}

} // namespace

TEST(Fuzz, MutatedArchivesEndInAnErrorOrAResult)
{
    const Bytes base = StoredPackage();
    ASSERT_GT(base.size(), 1000u);
    const std::vector<size_t> fields = ArchiveFields(base);
    ASSERT_GE(fields.size(), 24u * 11);
    std::mt19937 rng(20240611);
    Outcome open, pages;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
        const Bytes zip = Mutate(base, rng, fields);
        std::unique_ptr<TLanguageManagerZipReader> reader;
        Attempt(open, [&] { reader = ZipReader(zip); reader->GetLanguages(); });
        if (!reader) continue;
        // Every page through a manager: entry extraction and table parsing on damaged data.
        TLanguageManagerWithFallback manager(i % 2 ? L::ISO_ja : L::ISO_de, L::ISO_en);
        manager.SetReader(std::move(reader));
        for (const wchar_t* key : {L"button_ok", L"caption", L"error_title"})
            for (const wchar_t* page : {L"DIALOGS", L"mainui"})
                Attempt(pages, [&] { manager.Str(key, page); });
        Attempt(pages, [&] { manager.GetReader()->ReadPage(L"*", L::ISO_zh); });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("archives: %d opened, %d refused; lookups: %d answered, %d raised; %.2f s\n", open.Results,
                open.Errors, pages.Results, pages.Errors, seconds);
    EXPECT_GT(open.Results, 0);
    EXPECT_GT(open.Errors, 0);
    EXPECT_GT(pages.Errors, 0);
}

TEST(Fuzz, MutatedTablesEndInAReadErrorOrAResult)
{
    Bytes base;
    {
        const Bytes zip = StoredPackage();
        auto reader = ZipReader(zip);
        auto s = reader->ReadPage(L"mainui", L::ISO_fr);
        ASSERT_TRUE(s);
        base = s->ReadToEnd();
    }
    std::vector<size_t> fields;   // every key and value length of the table
    for (size_t pos = 0; pos + 4 <= base.size();) {
        fields.push_back(pos);
        pos += 4 + size_t(Get32(base, pos)) * 2;
    }
    std::mt19937 rng(7);
    Outcome o;
    for (int i = 0; i < 3000; ++i) {
        TLanguageManager manager(L::ISO_fr);
        manager.SetReader(std::make_unique<TFixedReader>(Mutate(base, rng, fields)));
        Attempt(o, [&] {
            manager.Str(L"caption", L"mainui");
            manager.ParseStrAll(L"[[mainui@btn_next]] [[mainui@error_title]]");
        });
    }
    EXPECT_GT(o.Results, 0);
    EXPECT_GT(o.Errors, 0);
}
