/*
 * Turns the text form of a component tree into live components and back. Reading takes two steps:
 * the parser builds a tree of plain nodes from the whole text, so a syntax error surfaces before
 * the root component is touched; then the reader creates the components, finds their properties
 * through the class information and sets them. References between components are kept aside until
 * every component exists, and Loaded runs last. Errors are raised as EDescriptionError with the
 * line and name concerned. Writing walks the same property tables the other way and leaves out
 * events.
 */
#include "Description.h"
#include <algorithm>
#include <cwctype>
#include "Controls.h"
#include "Graphics.h"
#include "Strings.h"

namespace Platform {

const std::any* TMethodTable::Find(std::wstring_view name) const
{
    // The lookup goes through Key, so entries must be stored under that same folded form to be
    // found; names then match whatever their ASCII case. The result points into the table, which
    // must outlive its use.
    auto it = FMethods.find(Key(name));
    return it == FMethods.end() ? nullptr : &it->second;
}

std::wstring TMethodTable::Key(std::wstring_view name)
{
    return AsciiLower(name);
}

std::wstring LoadTextResource(const std::wstring& name, const wchar_t* type, HMODULE module)
{
    std::vector<uint8_t> bytes = LoadResourceBytes(name, type, module);
    // Skips a UTF-8 byte order mark, the three bytes EF BB BF. The size is tested first, so an
    // empty or very short resource is not read past its end.
    size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    return FromUtf8(std::string(bytes.begin() + long(skip), bytes.end()));
}

namespace {

// ---- parsing ----

struct Value {
    // K tells which of the fields below is filled. A number stays text here because the parser
    // does not know the property's kind; the reader picks ParseInteger or ParseFloat later.
    enum Kind { String, Number, Ident, Set, Binary } K = Ident;
    std::wstring Text;                 // string contents, number text, identifier
    std::vector<std::wstring> Items;   // set members
    std::vector<uint8_t> Bytes;        // inline binary
    // Set only by a decimal point: 2.0 is refused for an integer property, while a float property
    // takes both 2 and 2.0.
    bool IsFloat = false;
};

// One assignment. Path may be dotted (Font.Color), and Line is kept so that errors found after
// parsing can still name the place.
struct PropLine {
    std::wstring Path;
    Value V;
    int Line = 0;
};

// One object of the text. Properties and children are held in separate lists, so all properties
// are applied before the children are read, even where the text mixes them.
struct Node {
    std::wstring Name, Class;
    int Line = 0;
    std::vector<PropLine> Props;
    std::vector<Node> Children;
};

[[noreturn]] void Fail(int line, const std::wstring& name, const std::wstring& what)
{
    throw EDescriptionError(line, name, what);
}

// Recursive descent over one position, FPos, without a separate token list. It keeps only a view
// of the text, which must stay alive while parsing; the nodes it returns hold copies.
class Parser {
public:
    explicit Parser(std::wstring_view text) : FText(text) {}

    Node ParseRoot()
    {
        SkipBlank();
        if (AtEnd()) Fail(FLine, L"", L"the description is empty");
        Node root = ParseObject();
        SkipBlank();
        if (!AtEnd()) Fail(FLine, Peek(), L"text after the end of the root object");
        return root;
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }

    // Moves to the next statement across lines and comments. A comment is skipped up to its line
    // break, not past it, so the next turn of the loop counts that line.
    void SkipBlank()
    {
        while (!AtEnd()) {
            wchar_t c = FText[FPos];
            if (c == L'\n') { ++FLine; ++FPos; }
            else if (c == L' ' || c == L'\t' || c == L'\r' || c == 0xFEFF) ++FPos;
            else if (c == L'/' && FPos + 1 < FText.size() && FText[FPos + 1] == L'/') {
                while (!AtEnd() && FText[FPos] != L'\n') ++FPos;
            } else break;
        }
    }

    // Blanks inside one statement: a line break ends the statement, so it is not skipped.
    void SkipSpaces()
    {
        while (!AtEnd() && (FText[FPos] == L' ' || FText[FPos] == L'\t' || FText[FPos] == L'\r')) ++FPos;
        // A comment may follow a statement on its line. The line break stays unread, since
        // EndOfStatement looks for it and SkipBlank counts it.
        if (!AtEnd() && FText[FPos] == L'/' && FPos + 1 < FText.size() && FText[FPos + 1] == L'/')
            while (!AtEnd() && FText[FPos] != L'\n') ++FPos;
    }

    // A dot is allowed after the first character, so a path such as Font.Color is read as one word
    // and split only when the property is applied.
    static bool IdentChar(wchar_t c, bool first)
    {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' ||
               (!first && ((c >= L'0' && c <= L'9') || c == L'.'));
    }

    // The text up to the next white space, only to name the culprit in an error message; it does
    // not advance and may be empty.
    std::wstring Peek()
    {
        size_t p = FPos;
        while (p < FText.size() && !std::iswspace(FText[p])) ++p;
        return std::wstring(FText.substr(FPos, p - FPos));
    }

    std::wstring ReadIdent(const wchar_t* what)
    {
        SkipSpaces();
        if (AtEnd() || !IdentChar(FText[FPos], true)) Fail(FLine, Peek(), std::wstring(L"expected ") + what);
        size_t start = FPos;
        while (!AtEnd() && IdentChar(FText[FPos], false)) ++FPos;
        return std::wstring(FText.substr(start, FPos - start));
    }

    void Expect(wchar_t c, const wchar_t* what)
    {
        SkipSpaces();
        if (AtEnd() || FText[FPos] != c) Fail(FLine, Peek(), std::wstring(L"expected ") + what);
        ++FPos;
    }

    void EndOfStatement()
    {
        SkipSpaces();
        if (!AtEnd() && FText[FPos] != L'\n') Fail(FLine, Peek(), L"unexpected text at the end of the line");
    }

    // Reads from the "object" keyword to the matching "end", calling itself for nested objects.
    // The caller has already skipped blanks, so FLine is the line of the keyword.
    Node ParseObject()
    {
        Node n;
        n.Line = FLine;
        std::wstring keyword = ReadIdent(L"\"object\"");
        if (!SameText(keyword, L"object")) Fail(n.Line, keyword, L"expected \"object\", found \"" + keyword + L"\"");
        n.Name = ReadIdent(L"an object name");
        Expect(L':', L"\":\" and a class name");
        n.Class = ReadIdent(L"a class name");
        EndOfStatement();
        while (true) {
            SkipBlank();
            if (AtEnd()) Fail(FLine, n.Name, L"\"end\" missing for object \"" + n.Name + L"\"");
            // Taken before the value is parsed, because a binary value may span lines and move
            // FLine on.
            int line = FLine;
            std::wstring word = ReadIdent(L"a property, \"object\" or \"end\"");
            if (SameText(word, L"end")) {
                EndOfStatement();
                return n;
            }
            if (SameText(word, L"object")) {
                // Steps back over the keyword so that the nested call reads it itself. FPos stands
                // right behind the word and no line break was crossed, so FLine stays correct.
                FPos -= word.size();
                n.Children.push_back(ParseObject());
                continue;
            }
            PropLine p;
            p.Path = word;
            p.Line = line;
            Expect(L'=', L"\"=\" after the property name");
            p.V = ParseValue(word);
            EndOfStatement();
            n.Props.push_back(std::move(p));
        }
    }

    // Starts on the opening quote and ends behind the closing one, returning the text with its
    // escapes resolved. A string cannot run over a line break. prop serves only the error
    // messages.
    std::wstring ParseString(const std::wstring& prop)
    {
        ++FPos;   // opening quote
        std::wstring out;
        while (true) {
            if (AtEnd() || FText[FPos] == L'\n') Fail(FLine, prop, L"unterminated string");
            wchar_t c = FText[FPos++];
            if (c == L'"') break;
            if (c != L'\\') { out += c; continue; }
            if (AtEnd()) Fail(FLine, prop, L"unterminated string");
            wchar_t e = FText[FPos++];
            switch (e) {
            case L'n': out += L'\n'; break;
            case L'r': out += L'\r'; break;
            case L't': out += L'\t'; break;
            case L'"': out += L'"'; break;
            case L'\\': out += L'\\'; break;
            case L'u': {
                if (FPos + 4 > FText.size()) Fail(FLine, prop, L"bad \\u escape");
                unsigned v = 0;
                for (int i = 0; i < 4; ++i) {
                    wchar_t h = FText[FPos++];
                    v <<= 4;
                    if (h >= L'0' && h <= L'9') v |= unsigned(h - L'0');
                    else if (h >= L'a' && h <= L'f') v |= unsigned(h - L'a' + 10);
                    else if (h >= L'A' && h <= L'F') v |= unsigned(h - L'A' + 10);
                    else Fail(FLine, prop, L"bad \\u escape");
                }
                out += wchar_t(v);
                break;
            }
            default: Fail(FLine, prop, std::wstring(L"unknown escape \\") + e);
            }
        }
        return out;
    }

    // The first character decides the kind of value. Whether that kind suits the property is
    // settled later by the reader, which knows the class.
    Value ParseValue(const std::wstring& prop)
    {
        SkipSpaces();
        Value v;
        if (AtEnd() || FText[FPos] == L'\n') Fail(FLine, prop, L"value missing for \"" + prop + L"\"");
        wchar_t c = FText[FPos];
        if (c == L'"') {
            v.K = Value::String;
            v.Text = ParseString(prop);
            // "a" + "b": long texts split over one line's pieces
            while (true) {
                // The "+" and the next piece must be on the same line, as SkipSpaces stops at a
                // line break: "ab" + "cd" gives abcd.
                SkipSpaces();
                if (AtEnd() || FText[FPos] != L'+') break;
                ++FPos;
                SkipSpaces();
                if (AtEnd() || FText[FPos] != L'"') Fail(FLine, prop, L"expected a string after \"+\"");
                v.Text += ParseString(prop);
            }
        } else if (c == L'-' || (c >= L'0' && c <= L'9')) {
            v.K = Value::Number;
            size_t start = FPos++;
            // Letters are taken along so that 0x1F stays one token; a malformed number such as
            // 12ab is accepted here and refused when it is converted.
            while (!AtEnd() && (std::iswalnum(FText[FPos]) || FText[FPos] == L'.')) {
                if (FText[FPos] == L'.') v.IsFloat = true;
                ++FPos;
            }
            v.Text = std::wstring(FText.substr(start, FPos - start));
        } else if (c == L'[') {
            v.K = Value::Set;
            ++FPos;
            SkipSpaces();
            // The empty set needs its own exit, because the loop below starts by demanding a
            // member. For the same reason a comma right before the bracket is an error.
            if (!AtEnd() && FText[FPos] == L']') { ++FPos; return v; }
            while (true) {
                v.Items.push_back(ReadIdent(L"a set member"));
                SkipSpaces();
                if (AtEnd()) Fail(FLine, prop, L"\"]\" missing");
                if (FText[FPos] == L']') { ++FPos; break; }
                if (FText[FPos] != L',') Fail(FLine, prop, L"expected \",\" or \"]\" in a set");
                ++FPos;
            }
        } else if (c == L'{') {
            v.K = Value::Binary;
            ++FPos;
            // The high half of a byte waiting for its low half, or -1 when none is waiting. Blanks
            // and line breaks may fall between the two: 4 and then D give 4 * 16 + 13 = 77.
            int digit = -1;
            while (true) {
                if (AtEnd()) Fail(FLine, prop, L"\"}\" missing");
                wchar_t h = FText[FPos++];
                if (h == L'}') break;
                // This loop passes line breaks without SkipBlank, so it has to count them itself
                // or later errors would name the wrong line.
                if (h == L'\n') { ++FLine; continue; }
                if (h == L' ' || h == L'\t' || h == L'\r') continue;
                int d = (h >= L'0' && h <= L'9') ? h - L'0' : (h >= L'a' && h <= L'f') ? h - L'a' + 10
                      : (h >= L'A' && h <= L'F') ? h - L'A' + 10 : -1;
                if (d < 0) Fail(FLine, prop, L"bad hexadecimal digit in binary data");
                if (digit < 0) digit = d;
                else { v.Bytes.push_back(uint8_t(digit * 16 + d)); digit = -1; }
            }
            if (digit >= 0) Fail(FLine, prop, L"odd number of hexadecimal digits");
        } else {
            v.K = Value::Ident;
            v.Text = ReadIdent(L"a value");
        }
        return v;
    }

    std::wstring_view FText;
    size_t FPos = 0;
    // Counted from 1 and raised wherever a line break is consumed: in SkipBlank and inside binary
    // data.
    int FLine = 1;
};

// Reads an optional minus and decimal or 0x digits; -0x10 gives -16. Returns false, leaving out
// untouched, for no digits, a foreign character or a magnitude above 48 bits.
bool ParseInteger(const std::wstring& text, int64_t& out)
{
    bool negative = !text.empty() && text[0] == L'-';
    size_t i = negative ? 1 : 0;
    int base = 10;
    if (text.size() > i + 2 && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        int d = (c >= L'0' && c <= L'9') ? c - L'0' : (base == 16 && c >= L'a' && c <= L'f') ? c - L'a' + 10
              : (base == 16 && c >= L'A' && c <= L'F') ? c - L'A' + 10 : -1;
        if (d < 0) return false;
        v = v * uint64_t(base) + uint64_t(d);
        // Checked after each digit: v is below 2^48 before the next step, so multiplying by 16 and
        // adding a digit cannot overflow 64 bits.
        if (v > 0xFFFFFFFFFFFFull) return false;
    }
    out = negative ? -int64_t(v) : int64_t(v);
    return true;
}

bool ParseFloat(const std::wstring& text, double& out)
{
    try {
        size_t used = 0;
        // std::stod throws when there is no number or it is out of range, and stops quietly at
        // trailing characters; comparing used with the length turns the latter into a failure too.
        out = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// ---- reading ----

class Reader {
public:
    // Meant for one Read: the lists of created components and open references are not emptied
    // afterwards. Both arguments are held by reference.
    Reader(TComponent& root, const TMethodTable& methods) : FRoot(root), FMethods(methods) {}

    void Read(const Node& node)
    {
        try {
            ReadRoot(node);
            // References are resolved while all components are still in the reading state, so they
            // are in place before any Loaded runs.
            for (const Fixup& f : FFixups) ResolveFixup(f);
        } catch (...) {
            // Leave the root as it was: what this read created goes, and no state stays set.
            for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) (*it)->Free();
            FRoot.SetReadingState(false);
            FRoot.ClearLoadingState();
            throw;
        }
        FRoot.SetReadingState(false);
        // Every component leaves the reading state before the first Loaded call. Layout is skipped
        // while reading, and Loaded of one control may already lay out others.
        for (TComponent* c : FCreated) c->SetReadingState(false);
        // Loaded in creation order, the root first; each may lay out its children now.
        FRoot.Loaded();
        for (TComponent* c : FCreated) c->Loaded();
    }

private:
    // A reference to a component, waiting for its target to exist. Object is the holder of the
    // property, which can be a sub-object of a component.
    struct Fixup {
        TObject* Object;
        const TPropInfo* Property;
        std::wstring Target;
        int Line;
    };

    void ReadRoot(const Node& n)
    {
        const TClassInfo& info = FRoot.ClassInfo();
        // The root exists already, so its class is checked rather than created. The description
        // may name the root's own class or one of its ancestors; the two messages below tell an
        // unknown class from an unsuitable one.
        if (!info.InheritsFrom(n.Class)) {
            if (!FindClass(n.Class)) Fail(n.Line, n.Class, L"unknown class \"" + n.Class + L"\"");
            Fail(n.Line, n.Class, L"the description is for a " + n.Class + L", not for a " + info.Name());
        }
        FRoot.SetReadingState(true);
        FRoot.SetLoadingState();
        SetName(FRoot, n);
        ApplyProperties(FRoot, n);
        // Null when the root is not a control; controls directly below it are then left without a
        // parent.
        TControl* parent = dynamic_cast<TControl*>(&FRoot);
        for (const Node& child : n.Children) ReadChild(child, parent);
    }

    // Adds the line to an error raised by the component when it refuses the name.
    void SetName(TComponent& c, const Node& n)
    {
        try {
            c.SetName(n.Name);
        } catch (const Exception& e) {
            Fail(n.Line, n.Name, e.Message());
        }
    }

    // Creates one component and, depth first, those inside it. The root owns all of them whatever
    // their nesting; nesting only decides the parent of controls.
    void ReadChild(const Node& n, TControl* parent)
    {
        const TClassInfo* info = FindClass(n.Class);
        if (!info || !info->Factory()) Fail(n.Line, n.Class, L"unknown class \"" + n.Class + L"\"");
        // Names must be unique over the whole tree, not just among siblings, since references look
        // them up in the root. Checking before creation leaves nothing to undo.
        if (FRoot.FindComponent(n.Name) || SameText(FRoot.Name(), n.Name))
            Fail(n.Line, n.Name, L"a component named \"" + n.Name + L"\" already exists");
        TComponent* c = info->Factory()(&FRoot);
        // Recorded before anything else can fail, so that the cleanup in Read frees this component
        // as well.
        FCreated.push_back(c);
        c->SetReadingState(true);
        c->SetLoadingState();
        SetName(*c, n);
        auto* control = dynamic_cast<TControl*>(c);
        // The parent comes before the properties, so setters that look at it find it in place.
        if (control && parent) control->SetParent(parent);
        ApplyProperties(*c, n);
        // A component that is no control cannot be a parent, so controls nested in it go to the
        // nearest control above.
        for (const Node& child : n.Children) ReadChild(child, control ? control : parent);
    }

    void ApplyProperties(TComponent& c, const Node& n)
    {
        for (const PropLine& p : n.Props) Apply(c, p);
    }

    [[noreturn]] void WrongKind(const PropLine& line, const TPropInfo& p)
    {
        Fail(line.Line, p.Name, L"wrong value for the " + std::wstring(PropKindName(p.Kind)) + L" property \"" +
                                    p.Name + L"\"");
    }

    // Finds the property, converts the parsed value to the property's kind and sets it. For
    // Font.Color, Font must be an object property; the search then goes on in that object's class
    // for Color.
    void Apply(TComponent& c, const PropLine& line)
    {
        // Walk the dotted path through sub-objects to the property itself.
        TObject* target = &c;
        std::wstring_view path = line.Path;
        const TPropInfo* p = nullptr;
        while (true) {
            size_t dot = path.find(L'.');
            std::wstring part(path.substr(0, dot));
            p = target->ClassInfo().FindProperty(part);
            if (!p) Fail(line.Line, part, L"unknown property \"" + part + L"\" of " + target->ClassName());
            if (dot == std::wstring_view::npos) break;
            if (p->Kind != TPropKind::Persistent && p->Kind != TPropKind::Picture)
                Fail(line.Line, part, L"property \"" + part + L"\" has no sub-properties");
            TObject* sub = std::get<TObject*>(p->Get(*target));
            if (!sub) Fail(line.Line, part, L"property \"" + part + L"\" holds no object");
            target = sub;
            path.remove_prefix(dot + 1);
        }
        const Value& v = line.V;
        TValue value;
        switch (p->Kind) {
        case TPropKind::String:
            if (v.K != Value::String) WrongKind(line, *p);
            value = v.Text;
            break;
        case TPropKind::Integer: {
            int64_t n = 0;
            if (v.K != Value::Number || v.IsFloat || !ParseInteger(v.Text, n)) WrongKind(line, *p);
            value = n;
            break;
        }
        case TPropKind::Boolean:
            if (v.K == Value::Ident && SameText(v.Text, L"True")) value = true;
            else if (v.K == Value::Ident && SameText(v.Text, L"False")) value = false;
            else WrongKind(line, *p);
            break;
        case TPropKind::Enumeration: {
            if (v.K != Value::Ident) WrongKind(line, *p);
            int64_t ord = p->MemberOrdinal(v.Text);
            if (ord < 0) Fail(line.Line, v.Text, L"\"" + v.Text + L"\" is not a value of \"" + p->Name + L"\"");
            value = ord;
            break;
        }
        case TPropKind::Set: {
            if (v.K != Value::Set) WrongKind(line, *p);
            int64_t bits = 0;
            for (const std::wstring& item : v.Items) {
                int64_t ord = p->MemberOrdinal(item);
                if (ord < 0) Fail(line.Line, item, L"\"" + item + L"\" is not a member of \"" + p->Name + L"\"");
                // A member's ordinal is its bit number: members 0 and 2 give 1 | 4 = 5. Naming a
                // member twice changes nothing.
                bits |= int64_t(1) << ord;
            }
            value = bits;
            break;
        }
        case TPropKind::Color: {
            int64_t n = 0;
            TColor named = 0;
            // The number is taken as 32 bits and sign-extended, so 0xFF000005 becomes -16777211,
            // the same value a signed 32-bit color would have.
            if (v.K == Value::Number && !v.IsFloat && ParseInteger(v.Text, n)) value = int64_t(int32_t(uint32_t(n)));
            else if (v.K == Value::Ident && IdentToColor(v.Text, named)) value = int64_t(named);
            else WrongKind(line, *p);
            break;
        }
        case TPropKind::Float: {
            double d = 0;
            if (v.K != Value::Number || !ParseFloat(v.Text, d)) WrongKind(line, *p);
            value = d;
            break;
        }
        case TPropKind::Persistent:
            Fail(line.Line, p->Name, L"property \"" + p->Name + L"\" is an object: set its properties");
        case TPropKind::Binary: {
            // The property's object already exists and is filled in place, so this case returns
            // without calling Set and works for a property that cannot be written.
            auto* data = dynamic_cast<TBinaryPersistent*>(std::get<TObject*>(p->Get(*target)));
            if (!data) Fail(line.Line, p->Name, L"property \"" + p->Name + L"\" holds no data");
            if (v.K != Value::Binary) WrongKind(line, *p);
            try {
                data->ReadData(v.Bytes);
            } catch (const Exception& e) {
                Fail(line.Line, p->Name, L"cannot read the data of \"" + p->Name + L"\": " + e.Message());
            }
            return;
        }
        case TPropKind::Picture: {
            TObject* holder = std::get<TObject*>(p->Get(*target));
            auto* picture = dynamic_cast<TPicture*>(holder);
            auto* bitmap = dynamic_cast<TBitmap*>(holder);
            if (!picture && !bitmap) Fail(line.Line, p->Name, L"property \"" + p->Name + L"\" holds no picture");
            try {
                // A bitmap property takes any picture format, decoded into its pixels.
                TPicture decoded;
                // Loads straight into a TPicture, or into a temporary one whose result is then
                // assigned to the bitmap. A string names a resource; a binary value holds the
                // picture's bytes.
                TPicture& into = picture ? *picture : decoded;
                if (v.K == Value::String) into.LoadFromResource(v.Text);
                else if (v.K == Value::Binary) into.LoadFromBuffer(v.Bytes.data(), v.Bytes.size());
                else WrongKind(line, *p);
                if (bitmap) bitmap->Assign(decoded);
            } catch (const EDescriptionError&) {
                // WrongKind above throws inside this try block; its error already has its line and
                // wording and must not be wrapped again by the next handler.
                throw;
            } catch (const Exception& e) {
                Fail(line.Line, v.K == Value::String ? v.Text : p->Name,
                     L"cannot load the picture of \"" + p->Name + L"\": " + e.Message());
            }
            return;
        }
        case TPropKind::Component:
            if (v.K != Value::Ident) WrongKind(line, *p);
            if (SameText(v.Text, L"nil")) {
                value = static_cast<TObject*>(nullptr);
                break;
            }
            // The named component may come later in the text, so only the name is noted here;
            // ResolveFixup sets the property after the whole tree is built.
            FFixups.push_back({target, p, v.Text, line.Line});
            return;
        case TPropKind::Event: {
            if (v.K != Value::Ident) WrongKind(line, *p);
            if (SameText(v.Text, L"nil")) {
                value = THandler{};
                break;
            }
            const std::any* handler = FMethods.Find(v.Text);
            if (!handler) Fail(line.Line, v.Text, L"unknown handler \"" + v.Text + L"\"");
            // The stored handler must have exactly the type the event declares; std::any makes no
            // conversions. An event that declares no type skips this check.
            if (p->HandlerType && handler->type() != *p->HandlerType)
                Fail(line.Line, v.Text, L"handler \"" + v.Text + L"\" does not fit the event \"" + p->Name + L"\"");
            value = THandler{*handler};
            break;
        }
        }
        // Reached by the kinds that produced a value. Binary data, pictures and references to
        // named components have returned above.
        Set(*target, *p, value, line.Line);
    }

    // Shared by Apply and ResolveFixup, so a failing setter is reported with the line of the
    // assignment even when the reference is set late.
    void Set(TObject& target, const TPropInfo& p, const TValue& value, int line)
    {
        if (!p.Writable()) Fail(line, p.Name, L"property \"" + p.Name + L"\" is read only");
        try {
            p.Set(target, value);
        } catch (const EDescriptionError&) {
            throw;
        } catch (const Exception& e) {
            Fail(line, p.Name, L"cannot set \"" + p.Name + L"\": " + e.Message());
        }
    }

    void ResolveFixup(const Fixup& f)
    {
        // The root is compared separately because it is not among its own components, yet may be
        // the target of a reference.
        TComponent* c = SameText(FRoot.Name(), f.Target) ? &FRoot : FRoot.FindComponent(f.Target);
        if (!c) Fail(f.Line, f.Target, L"unknown component \"" + f.Target + L"\"");
        Set(*f.Object, *f.Property, static_cast<TObject*>(c), f.Line);
    }

    TComponent& FRoot;
    const TMethodTable& FMethods;
    // In creation order, so a parent stands before its children; freeing runs backwards and takes
    // the children first. The root owns the components, this list only points to them.
    std::vector<TComponent*> FCreated;
    std::vector<Fixup> FFixups;
};

// ---- writing ----

std::wstring Quote(const std::wstring& s)
{
    std::wstring out = L"\"";
    for (wchar_t c : s) {
        switch (c) {
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        default:
            if (c < 0x20) {
                wchar_t buf[8];
                swprintf(buf, 8, L"\\u%04X", unsigned(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + L"\"";
}

// Collects the text in FOut while walking the tree from the root, one object block inside the
// other.
class Writer {
public:
    explicit Writer(const TComponent& root) : FRoot(root) {}

    std::wstring Write()
    {
        WriteObject(FRoot, 0);
        return FOut;
    }

private:
    static std::wstring HexBlock(const std::vector<uint8_t>& bytes)
    {
        static const wchar_t* digits = L"0123456789ABCDEF";
        std::wstring text = L"{";
        for (uint8_t b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text + L"}";
    }

    void Line(int depth, const std::wstring& text)
    {
        FOut.append(size_t(depth) * 2, L' ');
        FOut += text;
        FOut += L"\r\n";
    }

    // Writes the properties of obj, then calls itself for sub-objects with a longer prefix at the
    // same depth, because the format has dotted names instead of nested blocks for them.
    void WriteProperties(const TObject& obj, const std::wstring& prefix, int depth)
    {
        for (const TPropInfo* p : obj.ClassInfo().Properties()) {
            // A component's name already stands in its object line. Below a prefix the property is
            // an ordinary one, as in Font.Name, and must be written.
            if (SameText(p->Name, L"Name") && prefix.empty()) continue;
            if (!p->IsStoredValue(obj)) continue;
            TValue v = p->Get(obj);
            std::wstring text;
            // Cases that end in break go on to the Line call after the switch; continue moves to
            // the next property and writes nothing for this one.
            switch (p->Kind) {
            case TPropKind::String: text = Quote(std::get<std::wstring>(v)); break;
            case TPropKind::Integer: text = std::to_wstring(std::get<int64_t>(v)); break;
            case TPropKind::Color: {
                wchar_t buf[16];
                // Through uint32_t a negative color prints as eight digits: -16777211 gives
                // 0xFF000005, which the reader turns back into the same value.
                swprintf(buf, 16, L"0x%08X", unsigned(uint32_t(std::get<int64_t>(v))));
                text = buf;
                break;
            }
            case TPropKind::Boolean: text = std::get<bool>(v) ? L"True" : L"False"; break;
            case TPropKind::Enumeration: text = p->MemberName(std::get<int64_t>(v)); break;
            case TPropKind::Set: {
                int64_t bits = std::get<int64_t>(v);
                text = L"[";
                // Bit i stands for Members[i], as in the reader. The text is longer than the
                // opening bracket once a member is in it, which is when a comma is due: bits 5
                // give the first and third members.
                for (size_t i = 0; i < p->Members.size(); ++i)
                    if (bits & (int64_t(1) << i)) text += (text.size() > 1 ? L", " : L"") + p->Members[i];
                text += L"]";
                break;
            }
            case TPropKind::Float: {
                wchar_t buf[40];
                swprintf(buf, 40, L"%.9g", std::get<double>(v));
                text = buf;
                // A whole number gets a decimal part, so 3 is written as 3.0 and can be told from
                // an integer.
                if (text.find(L'.') == std::wstring::npos && text.find(L'e') == std::wstring::npos) text += L".0";
                break;
            }
            case TPropKind::Persistent: {
                if (TObject* sub = std::get<TObject*>(v)) WriteProperties(*sub, prefix + p->Name + L".", depth);
                continue;
            }
            case TPropKind::Picture: {
                TObject* holder = std::get<TObject*>(v);
                if (auto* picture = dynamic_cast<TPicture*>(holder)) {
                    if (picture->Empty()) continue;
                    text = HexBlock(picture->Data());
                } else if (auto* bitmap = dynamic_cast<TBitmap*>(holder)) {
                    if (bitmap->Empty()) continue;
                    // A bitmap is written as the bytes of a bitmap file, since the reader loads
                    // inline picture data through TPicture.
                    text = HexBlock(BitmapFileBytes(*bitmap));
                } else {
                    continue;
                }
                break;
            }
            case TPropKind::Binary: {
                auto* data = dynamic_cast<TBinaryPersistent*>(std::get<TObject*>(v));
                if (!data || data->EmptyData()) continue;
                text = HexBlock(data->WriteData());
                break;
            }
            case TPropKind::Component: {
                auto* c = dynamic_cast<TComponent*>(std::get<TObject*>(v));
                // A reference is written by name, so one to an unnamed component cannot be
                // expressed and is left out, like an empty one.
                if (!c || c->Name().empty()) continue;
                text = c->Name();
                break;
            }
            case TPropKind::Event:
                continue;    // handlers are bound by name when read; code cannot name them back
            }
            Line(depth, prefix + p->Name + L" = " + text);
        }
    }

    void WriteObject(const TComponent& c, int depth)
    {
        Line(depth, L"object " + (c.Name().empty() ? std::wstring(L"_") : c.Name()) + L": " + c.ClassName());
        WriteProperties(c, L"", depth + 1);
        auto* control = dynamic_cast<const TControl*>(&c);
        // The root owns the components in one flat list, so each object searches the whole list
        // for those that belong under it.
        for (int i = 0; i < FRoot.ComponentCount(); ++i) {
            const TComponent* child = FRoot.Components(i);
            auto* childControl = dynamic_cast<const TControl*>(child);
            bool under;
            // A control goes under its parent when that parent is the root or is owned by it.
            // Components that are no controls, and controls without such a parent, go directly
            // under the root, so they are not lost.
            if (childControl && childControl->Parent() &&
                (childControl->Parent() == &FRoot || childControl->Parent()->Owner() == &FRoot))
                under = childControl->Parent() == control;
            else
                under = &c == &FRoot;
            if (under) WriteObject(*child, depth + 1);
        }
        Line(depth, L"end");
    }

    const TComponent& FRoot;
    std::wstring FOut;
};

} // namespace

void ReadDescription(TComponent& root, std::wstring_view text, const TMethodTable& methods)
{
    // Must come before reading, which finds classes by name through FindClass.
    RegisterPlatformClasses();
    Parser parser(text);
    Node node = parser.ParseRoot();
    Reader(root, methods).Read(node);
}

std::wstring WriteDescription(const TComponent& root)
{
    return Writer(root).Write();
}

} // namespace Platform
