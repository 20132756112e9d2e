// The kit's picture list and the image list component that holds one. A stored list is read
// from untrusted bytes: it changes only once the whole block has been checked and parsed.
#include "Quen.Controls.h"
#include <cstring>
#include "Streams.h"

using namespace Platform;

namespace Quen::Controls {

const TClassInfo& QNPictureList::StaticClassInfo()
{
    static const TClassInfo info(L"QNPictureList", &TPersistent::StaticClassInfo(), {});
    return info;
}

QNPictureList::~QNPictureList() = default;

TPicture* QNPictureList::Pictures(int index) const noexcept
{
    if (index < 0 || index >= Count()) return nullptr;
    return FPictures[size_t(index)].get();
}

void QNPictureList::SetPictures(int index, const TPicture& picture)
{
    if (TPicture* p = Pictures(index)) {
        p->Assign(picture);
        Changed();
    }
}

void QNPictureList::AddNew(const TPicture& picture)
{
    auto copy = std::make_unique<TPicture>();
    copy->Assign(picture);
    FPictures.push_back(std::move(copy));
    Changed();
}

void QNPictureList::AddNewFromFile(const std::wstring& fileName)
{
    TFileStream file(fileName, TFileMode::OpenRead);
    std::vector<uint8_t> bytes(size_t(file.Size()));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
    auto picture = std::make_unique<TPicture>();   // freed if the bytes are no picture
    picture->LoadFromBuffer(bytes.data(), bytes.size());
    FPictures.push_back(std::move(picture));
    Changed();
}

void QNPictureList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    FPictures.erase(FPictures.begin() + index);
    Changed();
}

void QNPictureList::Clear()
{
    while (!FPictures.empty()) FPictures.erase(FPictures.begin());
    Changed();
}

void QNPictureList::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNPictureList*>(&source);
    if (!from) RaiseCannotAssign(source);
    if (from == this) return;
    std::vector<std::unique_ptr<TPicture>> copies;
    for (const auto& p : from->FPictures) {
        copies.push_back(std::make_unique<TPicture>());
        copies.back()->Assign(*p);
    }
    FPictures = std::move(copies);
    Changed();
}

void QNPictureList::ReadData(const std::vector<uint8_t>& bytes)
{
    // Untrusted bytes: every count and size is checked against what is left, and the whole block
    // is parsed before the list changes.
    auto fail = [] { throw EReadError(L"The picture list is damaged"); };
    size_t at = 0;
    auto take = [&](size_t n) {
        if (bytes.size() - at < n) fail();
        const uint8_t* p = bytes.data() + at;
        at += n;
        return p;
    };
    uint32_t count = 0;
    std::memcpy(&count, take(4), 4);
    if (count > (bytes.size() - at) / 8) fail();   // each picture needs at least its size
    std::vector<std::unique_ptr<TPicture>> pictures;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t size = 0;
        std::memcpy(&size, take(8), 8);
        if (size > bytes.size() - at) fail();
        auto picture = std::make_unique<TPicture>();
        if (size) picture->LoadFromBuffer(take(size_t(size)), size_t(size));
        pictures.push_back(std::move(picture));
    }
    if (at != bytes.size()) fail();
    FPictures = std::move(pictures);
    Changed();
}

std::vector<uint8_t> QNPictureList::WriteData() const
{
    std::vector<uint8_t> out(4);
    const uint32_t count = uint32_t(FPictures.size());
    std::memcpy(out.data(), &count, 4);
    for (const auto& p : FPictures) {
        const std::vector<uint8_t>& data = p->Data();
        const uint64_t size = p->Empty() ? 0 : data.size();
        const size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, &size, 8);
        if (size) out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

void QNPictureList::Changed()
{
    if (OnChange) OnChange(this);
}


const TClassInfo& QNImageList::StaticClassInfo()
{
    using C = QNImageList;
    static const TClassInfo info(L"QNImageList", &QNComponent::StaticClassInfo(), {
        Props::Binary<C>(L"Pictures", &C::Pictures),
    }, [](TComponent* owner) { return new QNImageList(owner); });
    return info;
}

QNImageList::QNImageList(TComponent* owner) : QNComponent(owner), FPictures(std::make_unique<QNPictureList>(this)) {}

} // namespace Quen::Controls
