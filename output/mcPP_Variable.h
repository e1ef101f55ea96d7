#pragma once
// Private to output/: the post processor's own tables, reached through mcConfigPostProcessor.
// The variables, lines and paragraphs of a post processor. Each post processor owns a registry
// of named master variables (numbers with their own format, and texts); a section line is a
// list of elements (fixed text, single characters, references to master variables), a section
// a list of lines. A numeric master variable remembers whether its value changed since it was
// last written, which is the whole of the modal output: a changed-only variable is written only
// then. Writing goes into a text buffer; the post processor puts the buffer into its file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The number as the machine file shows it, from a number format and a scale: the value times the
// scale (0 when the product's magnitude exceeds 1e30) as printf prints it with the C format
// "%" + format + "f" in the C locale: D decimals, at least W characters wide, and the flags of
// the format (mcPPNumberFlag). Rounding is half away from zero on the value's
// 17-significant-digit decimal form, so 0.0625 with three decimals is "0.063" where printf
// gives "0.062". A rounded zero with a point ("-0.000") loses its minus sign; one without ("-0")
// keeps it. decimalComma writes "," for the point.
enum mcPPNumberFlag : unsigned {
    mcPPLeft = 1,  // "-": blanks on the right
    mcPPPlus = 2,  // "+": a plus sign before numbers that have no minus
    mcPPSpace = 4, // " ": a blank there instead (the plus wins)
    mcPPAlt = 8,   // "#": a point even without decimals
    mcPPZero = 16, // "0": zeros after the sign instead of blanks before it (the minus flag wins)
};
std::string mcPPRenderNumber(double value, int width, int decimals, bool decimalComma, unsigned flags = 0);

// A number format as a VAR line writes it (the comma already turned into a point): printf's
// flags, a width of at most kMaxNumberWidth and an optional point with at most
// kMaxNumberDecimals decimals (six without a point, none after a bare point). False for anything
// else: letters, a second point, a sign after the width, a width or decimals beyond the limits.
constexpr int kMaxNumberWidth = 20;
constexpr int kMaxNumberDecimals = 20;
struct mcPPNumberFormat {
    int width = 0;
    int decimals = 6;
    unsigned flags = 0;
};
bool mcPPParseNumberFormat(std::string_view text, mcPPNumberFormat& format);

class mcPP_Variable {
public:
    virtual ~mcPP_Variable() = default;
    // The text to write, or none; changed tells whether the element counts as changed.
    virtual const std::string* GetText(bool& changed, int lineIndex) = 0;
    virtual bool IsAlwaysWritten() const { return true; }
    virtual bool Contains(std::string_view) const { return false; }
    virtual int GetLineCount() const { return 1; }
    virtual bool IsMultiLine() const { return false; }
    virtual bool IsConstantText() const { return false; }

    // Appends the element's text when it changed, when force is set or when it is always
    // written; the number of bytes appended.
    size_t Write(std::string& out, bool force, int lineIndex);
};

class mcPP_ConstantVariable : public mcPP_Variable {
public:
    explicit mcPP_ConstantVariable(std::string text) : m_text(std::move(text)) {}
    const std::string* GetText(bool& changed, int) override
    {
        changed = true;
        return &m_text;
    }
    // Whether the text, upper-cased, contains what (as given).
    bool Contains(std::string_view what) const override;
    bool IsConstantText() const override { return true; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

class mcPP_CharVariable : public mcPP_Variable {
public:
    explicit mcPP_CharVariable(unsigned char c) : m_text(1, char(c)) {}
    const std::string* GetText(bool& changed, int) override
    {
        changed = true;
        return &m_text;
    }

private:
    std::string m_text;
};

class mcPP_MasterVariable : public mcPP_Variable {
public:
    mcPP_MasterVariable(std::string name, std::string alias, bool numeric)
        : m_name(std::move(name)), m_alias(std::move(alias)), m_numeric(numeric)
    {
    }
    bool IsAlwaysWritten() const override { return m_always; }
    virtual void ForceOutput() { m_changed = true; }

    const std::string& GetName() const { return m_name; }
    const std::string& GetAlias() const { return m_alias; }
    bool IsNumeric() const { return m_numeric; }
    bool IsChanged() const { return m_changed; }

protected:
    std::string m_name;
    std::string m_alias;
    bool m_numeric;
    bool m_changed = false;
    bool m_always = true;
};

class mcPP_MasterNumericVariable : public mcPP_MasterVariable {
public:
    // format is a format field such as "[X|A||1.3]"; a default that does not parse is a
    // programming error.
    mcPP_MasterNumericVariable(std::string name, std::string_view format);

    const std::string* GetText(bool& changed, int lineIndex) override;
    void ForceOutput() override;

    void SetValue(double value);
    double GetValue(bool& changed) const
    {
        changed = m_changed;
        return m_value;
    }
    double GetValue() const { return m_value; }
    // The value as this variable's text shows it: rounded to its decimals after the scale, in the
    // value's own units (value for a scale of 0).
    double WrittenValue(double value) const;
    // The step between two values this variable writes apart: its last decimal, in the value's
    // own units.
    double LastDigit() const;
    // The text (rendered anew when changed); the changed flag stays.
    const std::string& PeekText(bool& changed);
    // Parses and applies a format field: none, or the "Format Error: ..." message.
    std::optional<std::string> SetFormat(std::string_view field);
    void SetPrefix(std::string_view prefix)
    {
        m_prefix = prefix;
        m_textValid = false;
    }
    double GetScale() const { return m_scale; }
    void SetScale(double scale)
    {
        m_scale = scale;
        m_textValid = false;
    }

private:
    void Render();

    double m_value = 987654321.0;
    std::string m_text;
    bool m_textValid = false; // m_text shows the value in the current format
    std::string m_prefix;
    int m_width = 1;
    int m_decimals = 0;
    unsigned m_flags = 0; // mcPPNumberFlag
    bool m_decimalComma = false;
    double m_scale = 1.0;
};

class mcPP_MasterStringVariable : public mcPP_MasterVariable {
public:
    mcPP_MasterStringVariable(std::string name, std::string alias, bool multiLine)
        : mcPP_MasterVariable(std::move(name), std::move(alias), false), m_multiLine(multiLine)
    {
    }
    const std::string* GetText(bool& changed, int lineIndex) override;
    int GetLineCount() const override { return int(m_lines.size()); }
    bool IsMultiLine() const override { return m_multiLine; }

    void SetText(std::optional<std::string_view> text);
    const std::string& GetValue() const { return m_value; }
    // An odd-length text is refused; an empty one removes the pairs.
    bool SetSubstitution(std::string_view pairs);

private:
    std::string m_value;
    std::vector<std::string> m_lines;
    std::string m_pairs;
    bool m_multiLine;
};

// A reference to a master variable inside a section line.
class mcPP_InstanceVariable : public mcPP_Variable {
public:
    explicit mcPP_InstanceVariable(mcPP_MasterVariable* master) : m_master(master) {}
    const std::string* GetText(bool& changed, int lineIndex) override { return m_master->GetText(changed, lineIndex); }
    bool IsAlwaysWritten() const override { return m_master->IsAlwaysWritten(); }
    int GetLineCount() const override { return m_master->GetLineCount(); }
    bool IsMultiLine() const override { return m_master->IsMultiLine(); }

private:
    mcPP_MasterVariable* m_master; // owned by the registry
};

// A section line. Fixed texts, single characters and references to master variables are held in
// place rather than as separate objects: a post processor reads a few hundred of them, and the
// scanner reads every post processor of the folder.
class mcPP_Line {
public:
    void Add(std::unique_ptr<mcPP_Variable> element);
    void AddText(std::string_view text);
    void AddChar(unsigned char c);
    void AddReference(mcPP_MasterVariable* master);
    void Reserve(size_t elements) { m_elements.reserve(elements); }
    // The largest line count of the elements, at least 1.
    int GetRepeatCount();
    size_t Write(std::string& out, bool force, int lineIndex);
    // The text after "<!>" when the line starts with a constant beginning "<!>", else none.
    std::optional<std::string> GetStopText() const;
    bool IsEmpty() const { return m_elements.empty(); }

private:
    struct Element {
        enum Kind : uint8_t { Text, Char, Reference, Other } kind;
        std::string text;                      // Text and Char
        mcPP_MasterVariable* master = nullptr; // Reference; owned by the registry
        std::unique_ptr<mcPP_Variable> other;  // Other
    };
    std::vector<Element> m_elements;
    int m_repeat = 0; // 0 until computed
};

class mcPP_Paragraph {
public:
    explicit mcPP_Paragraph(std::string name) : m_name(std::move(name)) {}
    void Add(mcPP_Line line) { m_lines.push_back(std::move(line)); }
    const std::string& GetName() const { return m_name; }
    std::vector<mcPP_Line>& Lines() { return m_lines; }

private:
    std::string m_name;
    // Held by value: a section's lines are read once and written in order.
    std::vector<mcPP_Line> m_lines;
};

// The master variables of one post processor, in creation order. The full set with its default
// formats is built once per process and copied into each registry in one block, since every post
// processor read (the scanner reads every file of the folder) starts from it.
class mcPP_VariableRegistry {
public:
    // Creates the full set of master variables with their default formats.
    mcPP_VariableRegistry();
    ~mcPP_VariableRegistry();
    mcPP_VariableRegistry(const mcPP_VariableRegistry&) = delete;
    mcPP_VariableRegistry& operator=(const mcPP_VariableRegistry&) = delete;

    mcPP_MasterVariable* FindByName(std::string_view name) const;
    mcPP_MasterVariable* FindByAlias(std::string_view alias) const;
    // False (and the variable dropped) when the full name is taken.
    bool Register(std::unique_ptr<mcPP_MasterVariable> variable);

    mcPP_MasterNumericVariable& Number(std::string_view name) const;
    mcPP_MasterStringVariable& Text(std::string_view name) const;
    const std::vector<mcPP_MasterVariable*>& All() const { return m_variables; }

private:
    struct Defaults;
    struct PrototypeTag {};
    explicit mcPP_VariableRegistry(PrototypeTag);
    static const mcPP_VariableRegistry& Prototype();

    struct SpareRelease {
        ~SpareRelease();
    };
    static thread_local Defaults* s_spare;
    static thread_local bool s_spareGone;
    static thread_local SpareRelease s_spareRelease;

    std::unique_ptr<Defaults> m_defaults;          // the full set, held together
    std::vector<mcPP_MasterVariable*> m_variables; // the full set, then the registered ones
    std::vector<std::unique_ptr<mcPP_MasterVariable>> m_registered;
    bool m_prototype = false; // the full set every registry starts from
};

// ASCII case-blind comparison.
bool mcPPEqualNoCase(std::string_view a, std::string_view b);
