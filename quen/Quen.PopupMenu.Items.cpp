// The popup menu's entries: the list of a container, an entry's properties, and their stored
// bytes. The byte format is what descriptions already hold: reading refuses any block that does
// not add up and leaves the list as it was; writing and reading must stay each other's inverse.
#include <algorithm>
#include "Errors.h"
#include "Quen.PopupMenu.h"
#include "Streams.h"

using namespace Platform;
using Quen::Types::QNIconType;

namespace Quen::PopupMenu {

namespace {

// The bits of an entry's stored flags.
enum TEntryFlag : uint32_t {
    FlagAutoCheck = 1,
    FlagChecked = 2,
    FlagEnabled = 4,
    FlagDefault = 8,
    FlagRadioItem = 16,
    FlagVisible = 32,
};

// The stored form of one entry and its sub-items.
class TByteWriter {
public:
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) Bytes.push_back(uint8_t(v >> (8 * i))); }
    void I64(int64_t v) { U32(uint32_t(uint64_t(v))); U32(uint32_t(uint64_t(v) >> 32)); }
    void Text(const std::wstring& s)
    {
        U32(uint32_t(s.size()));
        for (wchar_t c : s) { Bytes.push_back(uint8_t(c)); Bytes.push_back(uint8_t(c >> 8)); }
    }
    void Block(const std::vector<uint8_t>& b) { U32(uint32_t(b.size())); Bytes.insert(Bytes.end(), b.begin(), b.end()); }
    std::vector<uint8_t> Bytes;
};

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : FData(data), FLeft(size) {}
    size_t Left() const noexcept { return FLeft; }
    uint32_t U32()
    {
        Need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(FData[i]) << (8 * i);
        Skip(4);
        return v;
    }
    int64_t I64()
    {
        const uint64_t low = U32();
        const uint64_t high = U32();
        return int64_t(low | (high << 32));
    }
    uint8_t Byte()
    {
        Need(1);
        const uint8_t v = FData[0];
        Skip(1);
        return v;
    }
    std::wstring Text()
    {
        const uint32_t count = U32();
        if (count > FLeft / 2) throw EReadError(L"Invalid menu items: a text is longer than the data");
        std::wstring s(count, L'\0');
        for (uint32_t i = 0; i < count; ++i) s[i] = wchar_t(FData[2 * i] | (FData[2 * i + 1] << 8));
        Skip(size_t(count) * 2);
        return s;
    }
    std::vector<uint8_t> Block()
    {
        const uint32_t size = U32();
        Need(size);
        std::vector<uint8_t> b(FData, FData + size);
        Skip(size);
        return b;
    }

private:
    void Need(size_t n) const
    {
        if (n > FLeft) throw EReadError(L"Invalid menu items: the data ends early");
    }
    void Skip(size_t n) noexcept { FData += n; FLeft -= n; }
    const uint8_t* FData;
    size_t FLeft;
};

std::vector<uint8_t> EntryBytes(const QNPopupItem& item)
{
    TByteWriter w;
    w.Text(item.Name());
    w.Text(item.Text());
    w.Text(item.Hint());
    w.Text(item.Shortcut());
    w.I64(int64_t(item.Tag()));
    uint32_t flags = 0;
    if (item.AutoCheck()) flags |= FlagAutoCheck;
    if (item.Checked()) flags |= FlagChecked;
    if (item.Enabled()) flags |= FlagEnabled;
    if (item.IsDefault()) flags |= FlagDefault;
    if (item.RadioItem()) flags |= FlagRadioItem;
    if (item.Visible()) flags |= FlagVisible;
    w.U32(flags);
    w.U32(uint32_t(item.Image()->IconType()));
    w.Text(item.Image()->SelectSegoe());
    w.Block(item.Items()->WriteData());
    return w.Bytes;
}

} // namespace

// ---- QNPopupItems ------------------------------------------------------------------------------

const TClassInfo& QNPopupItems::StaticClassInfo()
{
    static const TClassInfo info(L"QNPopupItems", &TPersistent::StaticClassInfo(), {});
    return info;
}

QNPopupItems::QNPopupItems(QNPopupContainer* owner) : FOwner(owner) {}
QNPopupItems::~QNPopupItems() = default;

void QNPopupItems::Add(QNPopupItem* Item)
{
    if (!Item || IndexOfItem(Item) >= 0) return;
    if (Item->Owner() != FOwner) {
        if (Item->Owner()) Item->Owner()->RemoveComponent(Item);
        FOwner->InsertComponent(Item);
    }
    FItems.push_back(Item);
    FOwner->Changed();
}

QNPopupItem* QNPopupItems::AddNew()
{
    auto* item = new QNPopupItem(FOwner);
    FItems.push_back(item);
    FOwner->Changed();
    return item;
}

void QNPopupItems::Delete(int Index, bool AndFree)
{
    if (Index < 0 || Index >= Count()) return;
    QNPopupItem* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    if (AndFree) item->Free();
    FOwner->Changed();
}

void QNPopupItems::Clear(bool AndFree)
{
    for (int i = Count() - 1; i >= 0; --i) Delete(i, AndFree);
}

QNPopupItem* QNPopupItems::GetItem(int Index) const noexcept
{
    return Index >= 0 && Index < Count() ? FItems[size_t(Index)] : nullptr;
}

int QNPopupItems::IndexOf(const std::wstring& Text) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Text() == Text) return int(i);
    return -1;
}

int QNPopupItems::IndexOfItem(const QNPopupContainer* Item) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Item) return int(i);
    return -1;
}

void QNPopupItems::Forget(QNPopupContainer* Item) noexcept
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
}

std::vector<uint8_t> QNPopupItems::WriteData() const
{
    TByteWriter w;
    w.U32(uint32_t(FItems.size()));
    for (const QNPopupItem* item : FItems) w.Block(EntryBytes(*item));
    return w.Bytes;
}

void QNPopupItems::ReadData(const std::vector<uint8_t>& bytes)
{
    TByteReader r(bytes.data(), bytes.size());
    const int32_t count = int32_t(r.U32());
    // Each entry takes at least its length: a count beyond that is not believed.
    if (count < 0 || size_t(count) > r.Left() / sizeof(uint32_t)) throw EReadError(L"Invalid menu items: bad item count");
    std::vector<TOwnedPtr<QNPopupItem>> made;
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t> block = r.Block();
        TByteReader e(block.data(), block.size());
        TOwnedPtr<QNPopupItem> item(new QNPopupItem(nullptr));
        const std::wstring name = e.Text();
        item->SetText(e.Text());
        item->SetHint(e.Text());
        item->SetShortcut(e.Text());
        item->SetTag(intptr_t(e.I64()));
        const uint32_t flags = e.U32();
        item->SetAutoCheck(flags & FlagAutoCheck);
        item->SetRadioItem(flags & FlagRadioItem);
        item->SetChecked(flags & FlagChecked);
        item->SetEnabled(flags & FlagEnabled);
        item->SetIsDefault(flags & FlagDefault);
        item->SetVisible(flags & FlagVisible);
        const uint32_t icon = e.U32();
        if (icon > uint32_t(QNIconType::SegoeIcon)) throw EReadError(L"Invalid menu items: bad icon type");
        const std::wstring glyphs = e.Text();
        item->Image()->SetSelectSegoe(glyphs);
        item->Image()->SetIconType(QNIconType(icon));
        item->Items()->ReadData(e.Block());
        if (!name.empty() && IsValidIdent(name)) item->SetName(name);
        made.push_back(std::move(item));
    }
    if (r.Left() != 0) throw EReadError(L"Invalid menu items: bytes after the last item");
    Clear(true);
    // Each entry is given up only once the list's owner holds it (Add refuses a name it has).
    for (auto& item : made) {
        Add(item.get());
        (void)item.release();
    }
}

void QNPopupItems::Assign(const TPersistent& source)
{
    if (auto* other = dynamic_cast<const QNPopupItems*>(&source)) {
        ReadData(other->WriteData());
        return;
    }
    TBinaryPersistent::Assign(source);
}

// ---- QNPopupContainer --------------------------------------------------------------------------

const TClassInfo& QNPopupContainer::StaticClassInfo()
{
    using C = QNPopupContainer;
    static const TClassInfo info(
        L"QNPopupContainer", &TPopupMenuBase::StaticClassInfo(),
        {
            Props::String<C>(L"Text", &C::Text, &C::SetText),
            Props::String<C>(L"Hint", &C::Hint, &C::SetHint),
            Props::Boolean<C>(L"AutoCheck", &C::AutoCheck, &C::SetAutoCheck, false),
            Props::Boolean<C>(L"Checked", &C::Checked, &C::SetChecked, false),
            Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, true),
            Props::Boolean<C>(L"IsDefault", &C::IsDefault, &C::SetIsDefault, false),
            Props::Boolean<C>(L"RadioItem", &C::RadioItem, &C::SetRadioItem, false),
            Props::Boolean<C>(L"Visible", &C::Visible, &C::SetVisible, true),
            Props::Object<C>(L"Image", &C::Image),
            Props::Binary<C>(L"Items", &C::Items),
            Props::String<C>(L"Shortcut", &C::Shortcut, &C::SetShortcut),
            Props::Event<C>(L"OnClick", &C::OnClick),
            Props::Event<C>(L"OnHover", &C::OnHover),
            Props::Event<C>(L"OnCheck", &C::OnCheck),
        });
    return info;
}

QNPopupContainer::QNPopupContainer(TComponent* owner)
    : TPopupMenuBase(owner),
      FImage(std::make_unique<Quen::Controls::QNIconSelect>(this)),
      FItems(std::make_unique<QNPopupItems>(this))
{
    FText = Name();
    // An entry shows no icon until it is given one.
    FImage->SetEnabled(false);
    FImage->OnChange = [this](TObject*) { Changed(); };
}

QNPopupContainer::~QNPopupContainer() = default;

void QNPopupContainer::BeforeDestruction()
{
    TPopupMenuBase::BeforeDestruction();
    if (auto* owner = dynamic_cast<QNPopupContainer*>(Owner())) owner->Items()->Forget(this);
}

void QNPopupContainer::Changed()
{
    if (auto* owner = dynamic_cast<QNPopupContainer*>(Owner())) owner->Changed();
}

void QNPopupContainer::SetText(const std::wstring& value)
{
    Store(FText, value);
}

void QNPopupContainer::SetAutoCheck(bool value)
{
    Store(FAutoCheck, value);
}

template <typename T>
void QNPopupContainer::Store(T& field, const T& value)
{
    if (value == field) return;
    field = value;
    Changed();
}

void QNPopupContainer::SetChecked(bool value)
{
    if (value == FChecked) return;
    FChecked = value;
    if (value && FRadioItem) {
        if (auto* owner = dynamic_cast<QNPopupContainer*>(Owner())) {
            QNPopupItems& list = *owner->Items();
            const int at = list.IndexOfItem(this);
            if (at >= 0) {
                for (int i = at - 1; i >= 0 && list.GetItem(i)->RadioItem(); --i) list.GetItem(i)->SetChecked(false);
                for (int i = at + 1; i < list.Count() && list.GetItem(i)->RadioItem(); ++i)
                    list.GetItem(i)->SetChecked(false);
            }
        }
    }
    Changed();
}

void QNPopupContainer::SetEnabled(bool value)
{
    Store(FEnabled, value);
}

void QNPopupContainer::SetIsDefault(bool value)
{
    Store(FDefault, value);
}

void QNPopupContainer::SetRadioItem(bool value)
{
    Store(FRadioItem, value);
}

void QNPopupContainer::SetVisible(bool value)
{
    Store(FVisible, value);
}

void QNPopupContainer::SetShortcut(const std::wstring& value)
{
    Store(FShortCut, value);
}

void QNPopupContainer::SetIsSeparator(bool value)
{
    if (value) SetText(L"-");
}

int QNPopupContainer::MenuIndex() const noexcept
{
    auto* owner = dynamic_cast<QNPopupContainer*>(Owner());
    return owner ? owner->Items()->IndexOfItem(this) : -1;
}

void QNPopupContainer::SaveToStream(TStream& Stream) const
{
    TByteWriter w;
    w.Text(FText);
    w.Block(FItems->WriteData());
    Stream.WriteBuffer(w.Bytes.data(), w.Bytes.size());
}

void QNPopupContainer::LoadFromStream(TStream& Stream)
{
    const std::vector<uint8_t> bytes = Stream.ReadToEnd();
    TByteReader r(bytes.data(), bytes.size());
    const std::wstring text = r.Text();
    const std::vector<uint8_t> items = r.Block();
    FItems->ReadData(items);
    SetText(text);
}

void QNPopupContainer::UpdateTheme(bool UpdateChildren)
{
    if (!UpdateChildren) return;
    for (int i = 0; i < FItems->Count(); ++i) FItems->GetItem(i)->UpdateTheme(true);
}

} // namespace Quen::PopupMenu
