#include "text/txtVariable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "foundation/text/NumberText.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "text/txtStoredCounts.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CALVORA_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define CALVORA_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define CALVORA_POISON(block, size) ((void)(block), (void)(size))
#define CALVORA_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

CALVORA_IMPLEMENT_SERIAL(txtVariable, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(txtVariableList, SerialObject, 1)

namespace {

// The freed variables a thread keeps, linked through their first bytes. Trivially destructible,
// so that it stays usable while the thread's other objects are destroyed; the spares themselves
// go back to the heap when the thread ends, and later deletes go straight there. A kept block
// is poisoned under the address checker, so a use after delete is still reported.
struct SpareVariables {
    void* head = nullptr;
    uint32_t count = 0;
    bool closed = false;
};
thread_local SpareVariables t_spares;
constexpr uint32_t kMostSpares = 4096;

struct SpareVariablesRelease {
    ~SpareVariablesRelease()
    {
        t_spares.closed = true;
        while (void* block = t_spares.head) {
            CALVORA_UNPOISON(block, sizeof(txtVariable));
            t_spares.head = *static_cast<void**>(block);
            ::operator delete(block, sizeof(txtVariable));
        }
        t_spares.count = 0;
    }
};

} // namespace

void* txtVariable::operator new(std::size_t size)
{
    void* block = t_spares.head;
    if (size != sizeof(txtVariable) || !block)
        return ::operator new(size);
    CALVORA_UNPOISON(block, sizeof(txtVariable));
    t_spares.head = *static_cast<void**>(block);
    --t_spares.count;
    return block;
}

void txtVariable::operator delete(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size != sizeof(txtVariable) || t_spares.closed || t_spares.count >= kMostSpares) {
        ::operator delete(block, size);
        return;
    }
    // Made on the thread's first kept spare; its end gives the spares back.
    thread_local SpareVariablesRelease release;
    (void)release;
    *static_cast<void**>(block) = t_spares.head;
    CALVORA_POISON(block, sizeof(txtVariable));
    t_spares.head = block;
    ++t_spares.count;
}

// A number text holds at most the 99 characters of the number buffer, so counts read from a
// damaged file stop there rather than printing or padding without end.
constexpr int32_t kLongestNumberText = 99;

void txtVariable::SetNumber(double value)
{
    if (m_decimals > 0) {
        const int decimals = std::min(m_decimals, kLongestNumberText);
        m_valueText = FormatDouble(value, 1, decimals, decimals);
        return;
    }
    // The whole part as "%d" prints it; values beyond an int's range print as its ends.
    int whole = 0;
    if (std::isfinite(value))
        whole = value >= INT_MAX ? INT_MAX : value <= INT_MIN ? INT_MIN : static_cast<int>(value);
    std::string text = std::to_string(whole);
    // Zeros go after the sign, so -7 with three digits reads "-07", as long as "007".
    const size_t digitsAt = text[0] == '-' ? 1 : 0;
    const auto digits = static_cast<size_t>(std::clamp(m_minimumDigits, 0, kLongestNumberText));
    if (text.size() < digits)
        text.insert(digitsAt, digits - text.size(), '0');
    m_valueText = std::move(text);
}

void txtVariable::SetValueFromText(const std::string& text)
{
    if (m_kind == Text) {
        m_valueText = text;
        return;
    }
    double value = 0.0;
    if (!ScanDouble(text, value))
        value = 0.0;
    SetNumber(value);
}

void txtVariable::Increment()
{
    if (m_kind != Counter)
        return;
    m_currentValue += m_increment;
    SetNumber(m_currentValue);
}

void txtVariable::Reset()
{
    if (m_kind != Counter)
        return;
    m_currentValue = m_startValue;
    SetNumber(m_currentValue);
}

void txtVariable::SetStartAndIncrement(double startValue, double increment)
{
    m_startValue = startValue;
    m_increment = increment;
    SetNumber(m_currentValue);
}

void txtVariable::SetDecimals(int32_t count)
{
    m_decimals = count;
    if (m_kind == Counter)
        SetNumber(m_currentValue);
}

void txtVariable::SetMinimumDigits(int32_t count)
{
    m_minimumDigits = count;
    if (m_kind == Counter)
        SetNumber(m_currentValue);
}

void txtVariable::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_name << m_kind << m_valueText << m_blockId;
        m_start.Serialize(ar);
        m_end.Serialize(ar);
        ar << m_minimumDigits << m_decimals << m_startValue << m_increment << m_currentValue << m_dataColumn;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtVariable::Serialize");
    ar >> m_name >> m_kind >> m_valueText >> m_blockId;
    m_start.Serialize(ar);
    m_end.Serialize(ar);
    ar >> m_minimumDigits >> m_decimals >> m_startValue >> m_increment >> m_currentValue >> m_dataColumn;
}

txtVariableList::~txtVariableList() { Clear(); }

void txtVariableList::Clear()
{
    if (m_owns)
        for (txtVariable* variable : m_variables)
            delete variable;
    m_variables.clear();
}

txtVariable* txtVariableList::FindByName(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (txtVariable* variable : m_variables)
        if (variable->GetName() == name)
            return variable;
    return nullptr;
}

void txtVariableList::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<uint8_t>(m_owns ? 1 : 0) << static_cast<int32_t>(m_variables.size());
        for (const txtVariable* variable : m_variables)
            ar.WriteObject(variable);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtVariableList::Serialize");
    uint8_t owns = 0;
    ar >> owns;
    Clear();
    // What the list reads is its own, whatever flag was stored.
    m_owns = true;
    const int32_t count = txt::ReadStoredCount(ar);
    for (int32_t i = 0; i < count; ++i) {
        auto* variable = ar.ReadObjectAs<txtVariable>();
        if (variable && ar.LastReadWasNew())
            m_variables.push_back(variable);
    }
}
