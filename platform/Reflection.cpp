/*
 * Implements the property tables at run time: reading what a class declares, looking properties up
 * along the parent chain, and reading or writing them on live objects. Lookups start at an
 * object's ClassInfo() and climb towards TObject, so the nearest declaration of a name is the one
 * found. Copying, dotted paths and the access functions by name all rest on that lookup, then call
 * the Get or Set stored in the property. A separate registry, guarded by a mutex, maps class names
 * to class information.
 */
#include "Reflection.h"
#include <map>
#include <mutex>
#include "Strings.h"

namespace Platform {

const wchar_t* PropKindName(TPropKind kind) noexcept
{
    switch (kind) {
    case TPropKind::String: return L"string";
    case TPropKind::Integer: return L"integer";
    case TPropKind::Boolean: return L"Boolean";
    case TPropKind::Enumeration: return L"enumeration";
    case TPropKind::Set: return L"set";
    case TPropKind::Color: return L"colour";
    case TPropKind::Float: return L"float";
    case TPropKind::Persistent: return L"object";
    case TPropKind::Component: return L"component reference";
    case TPropKind::Event: return L"event";
    case TPropKind::Picture: return L"picture";
    case TPropKind::Binary: return L"binary";
    }
    return L"unknown";
}

// Sub-objects, pictures and binary data count as stored without being read or compared, and an
// event counts only while a handler is bound. Other kinds are compared with Default as variants,
// so the held type matters too: with a Default of int64_t 0, a value of 0 is left out and 5 is
// written.
bool TPropInfo::IsStoredValue(const TObject& obj) const
{
    if (!Stored || !Get) return false;
    if (Kind == TPropKind::Persistent || Kind == TPropKind::Picture || Kind == TPropKind::Binary) return true;
    TValue v = Get(obj);
    if (Kind == TPropKind::Event) return std::get<THandler>(v).Function.has_value();
    if (std::holds_alternative<std::monostate>(Default)) return true;
    return v != Default;
}

std::wstring TPropInfo::MemberName(int64_t ordinal) const
{
    if (ordinal >= 0 && size_t(ordinal) < Members.size()) return Members[size_t(ordinal)];
    return std::to_wstring(ordinal);
}

// Ordinals start at 0, so -1 cannot be mistaken for a member; with duplicate names the first one
// wins.
int64_t TPropInfo::MemberOrdinal(std::wstring_view name) const
{
    for (size_t i = 0; i < Members.size(); ++i)
        if (SameText(Members[i], name)) return int64_t(i);
    return -1;
}

TClassInfo::TClassInfo(std::wstring name, const TClassInfo* parent, std::vector<TPropInfo> properties,
                       TComponentFactory factory)
    : FName(std::move(name)), FParent(parent), FProperties(std::move(properties)), FFactory(std::move(factory))
{
}

// Compares addresses, which works because each StaticClassInfo() returns one static object that
// cannot be copied.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const noexcept
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == &other) return true;
    return false;
}

bool TClassInfo::InheritsFrom(std::wstring_view className) const noexcept
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (SameText(c->FName, className)) return true;
    return false;
}

// The pointer leads into FProperties, which is not changed after construction, so it stays valid
// as long as the class information does.
const TPropInfo* TClassInfo::FindProperty(std::wstring_view name) const noexcept
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const TPropInfo& p : c->FProperties)
            if (SameText(p.Name, name)) return &p;
    return nullptr;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const
{
    // The parent's list is built under the parent's own once_flag, so the nested call does not
    // deadlock. With a parent list of A, B and a class declaring B and C, the result is A, the new
    // B, C.
    std::call_once(FAllOnce, [this] {
        std::vector<const TPropInfo*> out;
        if (FParent) out = FParent->Properties();
        for (const TPropInfo& p : FProperties) {
            bool replaced = false;
            for (auto& q : out)
                if (SameText(q->Name, p.Name)) { q = &p; replaced = true; break; }
            if (!replaced) out.push_back(&p);
        }
        // Assigned last: if building the list throws, FAll is untouched and call_once lets the
        // next call try again.
        FAll = std::move(out);
    });
    return FAll;
}

// A static inside the function is built on first use, so a derived class can take its parent's
// address during start-up whatever the order of the source files. The null parent here ends the
// walks up the chain.
const TClassInfo& TObject::StaticClassInfo()
{
    static const TClassInfo info(L"TObject", nullptr, {});
    return info;
}

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo info(L"TPersistent", &TObject::StaticClassInfo(), {});
    return info;
}

void TPersistent::Assign(const TPersistent& source)
{
    RaiseCannotAssign(source);
}

void TPersistent::RaiseCannotAssign(const TPersistent& source) const
{
    throw EConvertError(L"Cannot assign a " + source.ClassName() + L" to a " + ClassName() + L".");
}

// The source's table leads and this object's is searched by name; a property missing here, not
// stored or of another kind is skipped silently. Component references are copied as pointers, so
// both objects then refer to the same component. If a setter throws, the properties already
// written keep their new values.
void TPersistent::AssignProperties(const TPersistent& source)
{
    if (&source == this) return;
    for (const TPropInfo* sp : source.ClassInfo().Properties()) {
        if (!sp->Stored) continue;
        const TPropInfo* dp = ClassInfo().FindProperty(sp->Name);
        if (!dp || !dp->Stored || dp->Kind != sp->Kind) continue;
        TValue value = sp->Get(source);
        // This object keeps its own sub-object and only the contents are copied, since such
        // properties normally have no setter. A null on either side skips the property.
        if (sp->Kind == TPropKind::Persistent || sp->Kind == TPropKind::Picture || sp->Kind == TPropKind::Binary) {
            auto* from = dynamic_cast<TPersistent*>(std::get<TObject*>(value));
            auto* to = dynamic_cast<TPersistent*>(std::get<TObject*>(dp->Get(*this)));
            if (from && to) to->Assign(*from);
        } else if (dp->Writable()) {
            dp->Set(*this, value);
        }
    }
}

namespace {
// Holds pointers, not copies, so registered class information must outlive its use through the
// registry.
struct ClassRegistry {
    std::mutex Lock;
    std::map<std::wstring, const TClassInfo*> Classes;   // keyed by the lower-case name
};
ClassRegistry& Classes()
{
    static ClassRegistry registry;
    return registry;
}
} // namespace

void RegisterClass(const TClassInfo& info)
{
    auto& r = Classes();
    std::lock_guard<std::mutex> guard(r.Lock);
    // Registering a name again, even in different case, replaces the earlier entry.
    r.Classes[AsciiLower(info.Name())] = &info;
}

const TClassInfo* FindClass(std::wstring_view name)
{
    auto& r = Classes();
    std::lock_guard<std::mutex> guard(r.Lock);
    auto it = r.Classes.find(AsciiLower(name));
    return it == r.Classes.end() ? nullptr : it->second;
}

// For "Margins.Top" the first pass finds Margins on root and moves to the object it holds; the
// second finds no dot and returns that object with Top. The last property may be of any kind.
TPropTarget ResolvePropPath(TObject& root, std::wstring_view path)
{
    TObject* obj = &root;
    while (true) {
        size_t dot = path.find(L'.');
        const TPropInfo* p = obj->ClassInfo().FindProperty(path.substr(0, dot));
        if (!p) return {};
        if (dot == std::wstring_view::npos) return {obj, p};
        // Checked before the value is read, because std::get<TObject*> throws on a value of
        // another type. A Binary property can end a path but not be passed through.
        if (p->Kind != TPropKind::Persistent && p->Kind != TPropKind::Component && p->Kind != TPropKind::Picture)
            return {};
        obj = std::get<TObject*>(p->Get(*obj));
        // An unset component reference ends the search as a missing part would.
        if (!obj) return {};
        path.remove_prefix(dot + 1);
    }
}

namespace {
const TPropInfo& Need(const TObject& obj, std::wstring_view name)
{
    const TPropInfo* p = obj.ClassInfo().FindProperty(name);
    if (!p) throw EArgumentError(L"Unknown property \"" + std::wstring(name) + L"\" of " + obj.ClassName());
    return *p;
}
} // namespace

TValue GetPropValue(const TObject& obj, std::wstring_view name)
{
    return Need(obj, name).Get(obj);
}

void SetPropValue(TObject& obj, std::wstring_view name, const TValue& value)
{
    const TPropInfo& p = Need(obj, name);
    if (!p.Writable()) throw EArgumentError(L"Property \"" + p.Name + L"\" of " + obj.ClassName() + L" is read only");
    p.Set(obj, value);
}

// Decides by the type of the value rather than by Kind: enumerations, sets and colours arrive as
// int64_t, and a Boolean gives 0 or 1.
int64_t GetOrdProp(const TObject& obj, std::wstring_view name)
{
    TValue v = GetPropValue(obj, name);
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    throw EArgumentError(L"Property \"" + std::wstring(name) + L"\" is not an ordinal property");
}

void SetOrdProp(TObject& obj, std::wstring_view name, int64_t value)
{
    const TPropInfo& p = Need(obj, name);
    // The comparison makes a real bool, which setters built by Props::Boolean need: they would
    // throw on an int64_t. Any nonzero value, such as 2, becomes true.
    if (p.Kind == TPropKind::Boolean) SetPropValue(obj, name, value != 0);
    else if (p.Kind == TPropKind::Integer || p.Kind == TPropKind::Enumeration || p.Kind == TPropKind::Set ||
             p.Kind == TPropKind::Color) SetPropValue(obj, name, value);
    else throw EArgumentError(L"Property \"" + p.Name + L"\" is not an ordinal property");
}

std::wstring GetStrProp(const TObject& obj, std::wstring_view name)
{
    TValue v = GetPropValue(obj, name);
    if (auto* s = std::get_if<std::wstring>(&v)) return *s;
    throw EArgumentError(L"Property \"" + std::wstring(name) + L"\" is not a string property");
}

void SetStrProp(TObject& obj, std::wstring_view name, const std::wstring& value)
{
    // Checking the kind first gives a wrong property a clear EArgumentError before its setter sees
    // a string; SetPropValue then refuses read-only ones.
    if (Need(obj, name).Kind != TPropKind::String)
        throw EArgumentError(L"Property \"" + std::wstring(name) + L"\" is not a string property");
    SetPropValue(obj, name, value);
}

} // namespace Platform
