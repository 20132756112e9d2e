// Run-time type information of the framework's objects. Each class declares its stored properties
// once (name, kind, accessors, default, stored flag); stored descriptions, assignment by property
// name, writing a named property from an animation and text translation all walk these tables.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>
#include "Errors.h"

namespace Platform {

class TObject;
class TPersistent;
class TComponent;
class TClassInfo;

enum class TPropKind { String, Integer, Boolean, Enumeration, Set, Color, Float, Persistent, Component, Event, Picture,
                       Binary };

// Name of a kind as error messages show it ("string", "integer", ...).
const wchar_t* PropKindName(TPropKind kind) noexcept;

// A property value in transit. Integers carry integer, enumeration (ordinal), set (bit mask) and
// colour values; object pointers carry sub-objects, pictures and component references; an event
// handler is a std::function inside a std::any.
struct THandler {
    std::any Function;      // empty: no handler
    // Handlers compare equal only when both are empty (functions have no equality).
    bool operator==(const THandler& other) const noexcept
    {
        return !Function.has_value() && !other.Function.has_value();
    }
};
using TValue = std::variant<std::monostate, std::wstring, int64_t, bool, double, TObject*, THandler>;

struct TPropInfo {
    std::wstring Name;
    TPropKind Kind = TPropKind::Integer;
    std::vector<std::wstring> Members;            // enumeration members by ordinal; set elements by bit
    std::function<TValue(const TObject&)> Get;
    std::function<void(TObject&, const TValue&)> Set;   // empty for read-only properties
    TValue Default;                               // monostate: no default, stored whenever Stored
    bool Stored = true;
    const std::type_info* HandlerType = nullptr;  // events: the std::function type the event holds
    const TClassInfo* RefClass = nullptr;         // component references: the class they accept

    bool Writable() const noexcept { return bool(Set); }
    // Whether a description writer would write this property of obj (stored, and not the default).
    bool IsStoredValue(const TObject& obj) const;
    // Member name of an ordinal, or the ordinal as digits when it has none.
    std::wstring MemberName(int64_t ordinal) const;
    // Ordinal of a member name (case-insensitive), or -1.
    int64_t MemberOrdinal(std::wstring_view name) const;
};

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

class TClassInfo {
public:
    TClassInfo(std::wstring name, const TClassInfo* parent, std::vector<TPropInfo> properties,
               TComponentFactory factory = {});
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const std::wstring& Name() const noexcept { return FName; }
    const TClassInfo* Parent() const noexcept { return FParent; }
    const TComponentFactory& Factory() const noexcept { return FFactory; }
    // True for this class and every class it derives from.
    bool InheritsFrom(const TClassInfo& other) const noexcept;
    bool InheritsFrom(std::wstring_view className) const noexcept;
    // The class's own declaration wins over an inherited one of the same name (a class may
    // re-declare a property to change its default). Names compare without regard to case.
    const TPropInfo* FindProperty(std::wstring_view name) const noexcept;
    // Every property, inherited ones first in declaration order, re-declarations in place.
    // Worked out once per class: a window's translation and writing walk it for every object.
    const std::vector<const TPropInfo*>& Properties() const;

private:
    std::wstring FName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FProperties;
    TComponentFactory FFactory;
    mutable std::once_flag FAllOnce;
    mutable std::vector<const TPropInfo*> FAll;
};

// The root of every reflected object.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const std::wstring& ClassName() const { return ClassInfo().Name(); }
};

// Declares the class information of a class; define StaticClassInfo() in its source.
#define PLATFORM_CLASS_INFO                                                                       \
public:                                                                                           \
    static const ::Platform::TClassInfo& StaticClassInfo();                                       \
    const ::Platform::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// An object whose stored properties can be copied to another object.
class TPersistent : public TObject {
    PLATFORM_CLASS_INFO
public:
    // The base copies nothing and raises EConvertError "Cannot assign a X to a Y."; classes that
    // can be copied override it (AssignProperties is the generic copy by property name).
    virtual void Assign(const TPersistent& source);

protected:
    // For every stored property of source that this object's class also declares, writes the
    // source's value through this object's setter; sub-objects are assigned member by member.
    void AssignProperties(const TPersistent& source);
    [[noreturn]] void RaiseCannotAssign(const TPersistent& source) const;
};

// A sub-object stored as bytes of its own format (a list of pictures). Descriptions hold the bytes
// inline; ReadData gets bytes from a description, which are untrusted: it checks every count and
// size against what is left and raises (leaving the object as it was) when they do not fit.
class TBinaryPersistent : public TPersistent {
public:
    virtual void ReadData(const std::vector<uint8_t>& bytes) = 0;
    virtual std::vector<uint8_t> WriteData() const = 0;
    // Nothing to write (the writer leaves the property out).
    virtual bool EmptyData() const = 0;
};

// The class registry: stored descriptions create components by class name.
void RegisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::wstring_view name);
// The framework's own component classes; called by the application object and the reader.
void RegisterPlatformClasses();

// Property access by name or by dotted path ("Margins.Top"). ResolvePropPath returns the object
// that holds the last property and that property, or {nullptr, nullptr} when a part is missing
// or a part before the last is not an object.
struct TPropTarget {
    TObject* Object = nullptr;
    const TPropInfo* Property = nullptr;
};
TPropTarget ResolvePropPath(TObject& root, std::wstring_view path);
TValue GetPropValue(const TObject& obj, std::wstring_view name);     // EArgumentError when missing
void SetPropValue(TObject& obj, std::wstring_view name, const TValue& value);
int64_t GetOrdProp(const TObject& obj, std::wstring_view name);
void SetOrdProp(TObject& obj, std::wstring_view name, int64_t value);
std::wstring GetStrProp(const TObject& obj, std::wstring_view name);
void SetStrProp(TObject& obj, std::wstring_view name, const std::wstring& value);

// Builders of property declarations from member functions; C is the declaring class.
namespace Props {
namespace Detail {
template <typename S> struct SetterArg;
template <typename C, typename A> struct SetterArg<void (C::*)(A)> { using Type = std::remove_cvref_t<A>; };
template <typename C, typename A> struct SetterArg<void (C::*)(A) noexcept> { using Type = std::remove_cvref_t<A>; };

inline TPropInfo Make(std::wstring name, TPropKind kind)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    return p;
}

template <typename C, typename G>
auto Call(const TObject& obj, G get) { return std::invoke(get, static_cast<const C&>(obj)); }

template <typename C, typename S>
std::function<void(TObject&, const TValue&)> OrdinalSetter(S set)
{
    if constexpr (std::is_same_v<S, std::nullptr_t>) {
        return {};
    } else {
        using A = typename SetterArg<S>::Type;
        return [set](TObject& obj, const TValue& v) {
            int64_t n = std::holds_alternative<bool>(v) ? int64_t(std::get<bool>(v)) : std::get<int64_t>(v);
            std::invoke(set, static_cast<C&>(obj), static_cast<A>(n));
        };
    }
}
template <typename C, typename G>
std::function<TValue(const TObject&)> OrdinalGetter(G get)
{
    return [get](const TObject& obj) -> TValue { return static_cast<int64_t>(Call<C>(obj, get)); };
}
} // namespace Detail

template <typename C, typename G, typename S>
TPropInfo String(std::wstring name, G get, S set, std::wstring def = {})
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::String);
    p.Get = [get](const TObject& obj) -> TValue { return std::wstring(Detail::Call<C>(obj, get)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
        p.Set = [set](TObject& obj, const TValue& v) { std::invoke(set, static_cast<C&>(obj), std::get<std::wstring>(v)); };
    p.Default = std::move(def);
    return p;
}

template <typename C, typename G, typename S>
TPropInfo Integer(std::wstring name, G get, S set, int64_t def = 0)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Integer);
    p.Get = Detail::OrdinalGetter<C>(get);
    p.Set = Detail::OrdinalSetter<C>(set);
    p.Default = def;
    return p;
}

template <typename C, typename G, typename S>
TPropInfo Color(std::wstring name, G get, S set, int64_t def)
{
    TPropInfo p = Integer<C>(std::move(name), get, set, def);
    p.Kind = TPropKind::Color;
    return p;
}

template <typename C, typename G, typename S>
TPropInfo Boolean(std::wstring name, G get, S set, bool def)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Boolean);
    p.Get = [get](const TObject& obj) -> TValue { return bool(Detail::Call<C>(obj, get)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
        p.Set = [set](TObject& obj, const TValue& v) { std::invoke(set, static_cast<C&>(obj), std::get<bool>(v)); };
    p.Default = def;
    return p;
}

template <typename C, typename G, typename S, typename E>
TPropInfo Enumeration(std::wstring name, G get, S set, std::vector<std::wstring> members, E def)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Enumeration);
    p.Members = std::move(members);
    p.Get = Detail::OrdinalGetter<C>(get);
    p.Set = Detail::OrdinalSetter<C>(set);
    p.Default = static_cast<int64_t>(def);
    return p;
}

// A set is a bit mask: element i of members is bit i.
template <typename C, typename G, typename S>
TPropInfo Set(std::wstring name, G get, S set, std::vector<std::wstring> members, int64_t def)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Set);
    p.Members = std::move(members);
    p.Get = Detail::OrdinalGetter<C>(get);
    p.Set = Detail::OrdinalSetter<C>(set);
    p.Default = def;
    return p;
}

template <typename C, typename G, typename S>
TPropInfo Float(std::wstring name, G get, S set, double def)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Float);
    p.Get = [get](const TObject& obj) -> TValue { return double(Detail::Call<C>(obj, get)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
        using A = typename Detail::SetterArg<S>::Type;
        p.Set = [set](TObject& obj, const TValue& v) {
            double d = std::holds_alternative<int64_t>(v) ? double(std::get<int64_t>(v)) : std::get<double>(v);
            std::invoke(set, static_cast<C&>(obj), static_cast<A>(d));
        };
    }
    p.Default = def;
    return p;
}

// A persistent sub-object owned by the object (Margins, Font, CustomColors): read only; its own
// properties are set through it.
template <typename C, typename G>
TPropInfo Object(std::wstring name, G get)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Persistent);
    p.Get = [get](const TObject& obj) -> TValue {
        return static_cast<TObject*>(Detail::Call<C>(obj, get));
    };
    return p;
}

// A picture owned by the object; descriptions load it from a resource name or inline bytes.
template <typename C, typename G>
TPropInfo Picture(std::wstring name, G get)
{
    TPropInfo p = Object<C>(std::move(name), get);
    p.Kind = TPropKind::Picture;
    return p;
}

// A sub-object stored as bytes (TBinaryPersistent) owned by the object.
template <typename C, typename G>
TPropInfo Binary(std::wstring name, G get)
{
    TPropInfo p = Object<C>(std::move(name), get);
    p.Kind = TPropKind::Binary;
    return p;
}

// A reference to another component (not owned); T is the class the property accepts.
template <typename C, typename T, typename G, typename S>
TPropInfo Component(std::wstring name, G get, S set)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Component);
    p.RefClass = &T::StaticClassInfo();
    p.Get = [get](const TObject& obj) -> TValue { return static_cast<TObject*>(Detail::Call<C>(obj, get)); };
    p.Set = [set](TObject& obj, const TValue& v) {
        TObject* o = std::get<TObject*>(v);
        T* t = dynamic_cast<T*>(o);
        if (o && !t) throw EConvertError(L"Invalid property value: " + o->ClassName() + L" is not a " + T::StaticClassInfo().Name());
        std::invoke(set, static_cast<C&>(obj), t);
    };
    p.Default = static_cast<TObject*>(nullptr);
    return p;
}

// The property without a default: descriptions hold it whatever its value.
inline TPropInfo Always(TPropInfo p)
{
    p.Default = std::monostate{};
    return p;
}

// An event held in a field of type F (a std::function); handlers are bound by name.
template <typename C, typename F, typename B>
TPropInfo Event(std::wstring name, F B::*field)
{
    TPropInfo p = Detail::Make(std::move(name), TPropKind::Event);
    p.HandlerType = &typeid(F);
    p.Get = [field](const TObject& obj) -> TValue {
        const F& f = static_cast<const C&>(obj).*field;
        return THandler{f ? std::any(f) : std::any()};
    };
    p.Set = [field](TObject& obj, const TValue& v) {
        const std::any& a = std::get<THandler>(v).Function;
        if (!a.has_value()) { static_cast<C&>(obj).*field = nullptr; return; }
        const F* f = std::any_cast<F>(&a);
        if (!f) throw EConvertError(L"Invalid property value: the handler does not fit the event");
        static_cast<C&>(obj).*field = *f;
    };
    p.Stored = true;
    return p;
}
} // namespace Props

} // namespace Platform
