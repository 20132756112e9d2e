// Stored window descriptions: a readable text that names a tree of components, their classes,
// their property values and the handlers bound to their events:
//
//   object Demo: TForm                    // the root: the object being read into
//     Caption = "Demo"
//     ClientWidth = 400
//     object Top_Panel: TPanel            // owned by the root, child of the enclosing control
//       Align = Top
//       Margins.Top = 8                   // a property of a sub-object
//       Font.Style = [Bold]
//       OnClick = PanelClick              // a handler the form registered under that name
//     end
//     object Logo: TImage
//       Picture = "LOGO_PNG"              // a picture resource; or inline bytes { 89504E47 ... }
//     end
//   end
//
// Values: "strings" (with \" \\ \n \r \t and \uXXXX escapes), integers (decimal, 0x hex,
// negative), floats, True/False, enumeration members, [set, members], colour names or numbers,
// component names (resolved after the whole tree is read) and nil. Comments start with //.
// While the tree is read every component is in the reading state (setters only store); then
// Loaded() runs on each. Any fault raises EDescriptionError with the line and the name.
#pragma once
#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include "Components.h"

namespace Platform {

// Handlers by name, as a form registers its methods for its description.
class TMethodTable {
public:
    // A handler of the event type F (the std::function type of the event it will be bound to).
    template <typename F>
    void Add(const std::wstring& name, F handler) { FMethods[Key(name)] = std::any(std::move(handler)); }
    // A member function of object; the event type is deduced from the method's signature.
    template <typename C, typename R, typename... A>
    void Bind(const std::wstring& name, C* object, R (C::*method)(A...))
    {
        Add(name, std::function<R(A...)>([object, method](A... args) { return (object->*method)(args...); }));
    }
    const std::any* Find(std::wstring_view name) const;
    bool Empty() const noexcept { return FMethods.empty(); }

private:
    static std::wstring Key(std::wstring_view name);
    std::map<std::wstring, std::any> FMethods;
};

// Reads text into root; its top object's class must be root's class or one of its ancestors.
void ReadDescription(TComponent& root, std::wstring_view text, const TMethodTable& methods);
// The text of a UTF-8 resource (a leading byte-order mark is skipped).
std::wstring LoadTextResource(const std::wstring& name, const wchar_t* type = nullptr, HMODULE module = nullptr);

// Writes the stored properties of root and its owned components that differ from their
// defaults, nested by parent, in the same format.
std::wstring WriteDescription(const TComponent& root);

} // namespace Platform
