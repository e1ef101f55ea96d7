#pragma once
// Text variables: named fields written into a block's text between doubled exclamation marks
// ("!!NAME!!"), which plate production fills per plate with a counter, a number or a text from a
// column of the plate data; and the list that holds the variables of a set of blocks.
//
// Archive forms. txtVariable (version 1): int32 1, name (archive text), kind (int32), value text
// (archive text), block id (16 bytes), start and end positions (txtPosition inline), minimum
// digits, decimals (int32 each), start value, increment, current value (doubles), data column
// (int32); another version throws "txtVariable::Serialize - wrong version".
// txtVariableList (version 1): int32 1, owns flag (byte 0 or 1), count (int32), that many
// txtVariable objects; another version throws "txtVariableList::Serialize - wrong version". A
// list read from an archive owns what it read, whatever flag was stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/Guid.h"
#include "platform/Text.h"
#include "text/txtPosition.h"

class txtVariable final : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtVariable)
public:
    static constexpr int32_t ArchiveVersion = 1;
    // Any kind but text and counter is a number: values set from text are read as numbers.
    enum Kind : int32_t { Text = 0, Number = 1, Counter = 2 };

    txtVariable() = default;
    txtVariable(std::string name, const GUID& blockId, const txtPosition& start, const txtPosition& end,
                int32_t kind = Text)
        : m_name(std::move(name)), m_kind(kind), m_blockId(blockId), m_start(start), m_end(end)
    {
    }
    // The same with the name as the text's codes, converted to UTF-8 in place. Inline, so that the
    // positions a search has just made go straight into place.
    txtVariable(std::u16string_view name, const GUID& blockId, const txtPosition& start, const txtPosition& end,
                int32_t kind = Text)
        : m_name(NameFromCodes(name)), m_kind(kind), m_blockId(blockId), m_start(start), m_end(end)
    {
    }

    void Serialize(Archive& ar) override;

    // Variables come and go by the hundred (a field search makes one per field, and its list
    // deletes them together), more of one size than the general heap keeps at hand: each thread
    // keeps up to a few thousand freed ones for the next it makes. Any other size goes to the
    // general heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // The value text from a number: with decimals above 0 exactly that many decimals; else the
    // whole part (truncated towards zero), padded with "0" after any sign up to the minimum
    // digits. The current value is not changed. Decimals and digits count up to 99 at most.
    void SetNumber(double value);
    // Text variables take the text; any other kind reads its leading number (0 when there is
    // none) and writes it by SetNumber.
    void SetValueFromText(const std::string& text);
    // Counters only: current value += increment, or := start value; then the value text.
    void Increment();
    void Reset();
    // Stores both and writes the value text from the current value.
    void SetStartAndIncrement(double startValue, double increment);
    // Store the count; a counter rewrites its value text.
    void SetDecimals(int32_t count);
    void SetMinimumDigits(int32_t count);
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetDataColumn(int32_t column) { m_dataColumn = column; }

    const std::string& GetName() const { return m_name; }
    int32_t GetKind() const { return m_kind; }
    const std::string& GetValueText() const { return m_valueText; }
    const GUID& GetBlockId() const { return m_blockId; }
    const txtPosition& GetStart() const { return m_start; }
    const txtPosition& GetEnd() const { return m_end; }
    int32_t GetMinimumDigits() const { return m_minimumDigits; }
    int32_t GetDecimals() const { return m_decimals; }
    double GetStartValue() const { return m_startValue; }
    double GetIncrement() const { return m_increment; }
    double GetCurrentValue() const { return m_currentValue; }
    int32_t GetDataColumn() const { return m_dataColumn; }

private:
    // Names are mostly short and ASCII: those are narrowed in one pass, on the stack when they
    // fit the name's own room, and copied into the name being made; any other goes through the
    // UTF-8 conversion.
    static constexpr size_t kShortName = 16;
    static std::string NameFromCodes(std::u16string_view name)
    {
        if (name.size() < kShortName) {
            char narrow[kShortName];
            char16_t any = 0;
            for (size_t i = 0; i < name.size(); ++i) {
                any |= name[i];
                narrow[i] = static_cast<char>(name[i]);
            }
            if (any < 0x80)
                return std::string(narrow, name.size());
            return Utf16ToUtf8(name);
        }
        for (char16_t code : name)
            if (code >= 0x80)
                return Utf16ToUtf8(name);
        return std::string(name.begin(), name.end());
    }

    std::string m_name;
    int32_t m_kind = Text;
    std::string m_valueText;
    GUID m_blockId{};
    txtPosition m_start;
    txtPosition m_end;
    int32_t m_minimumDigits = 0;
    int32_t m_decimals = 0;
    double m_startValue = 1.0;
    double m_increment = 1.0;
    double m_currentValue = 1.0;
    int32_t m_dataColumn = -1;
};

class txtVariableList : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtVariableList)
public:
    static constexpr int32_t ArchiveVersion = 1;

    // An archive-created list starts not owning (and owns what it reads).
    explicit txtVariableList(bool ownsElements = false) : m_owns(ownsElements) {}
    ~txtVariableList() override;
    txtVariableList(const txtVariableList&) = delete;
    txtVariableList& operator=(const txtVariableList&) = delete;

    void Serialize(Archive& ar) override;

    // Appends; an owning list takes the variable. False for none.
    bool Add(txtVariable* variable)
    {
        if (!variable)
            return false;
        try {
            m_variables.push_back(variable);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Appends count variables at once (none of them null); false, nothing changed, when there is
    // no room for them.
    bool AddAll(txtVariable* const* variables, size_t count)
    {
        try {
            m_variables.insert(m_variables.end(), variables, variables + count);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    // The first variable of exactly that name (case-sensitive); none for an empty or missing name.
    txtVariable* FindByName(const std::string& name) const;

    bool OwnsElements() const { return m_owns; }
    int GetCount() const { return static_cast<int>(m_variables.size()); }
    txtVariable* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_variables[static_cast<size_t>(index)] : nullptr;
    }

private:
    void Clear();

    bool m_owns;
    std::vector<txtVariable*> m_variables;
};
