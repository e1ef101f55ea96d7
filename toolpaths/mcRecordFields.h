#pragma once
// mcRecordFields: a parameter record's stored fields as one table, walked by its writer and its
// reader alike, so that each key is spelled once. A row names the key (behind the record's
// prefix), the member, the version that first wrote it and what reading it asks beyond the
// plain rule of mcRecordKeys: read from that version on, with the member's value as the default,
// a missing key appended to the list.
//
// The writer writes the rows in table order, which is the order job files, templates and
// toolpath records hold them in; a record's Write and Read hand their table (mcRecordTable) its
// own kind of head. A new field is a new row at the end of its table, its since the record's
// version, raised by one for it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utRandomValue.h"
#include "toolpaths/mcRecordKeys.h"
#include "toolpaths/mcUnitsFactor.h"

// What a row asks beyond the plain rule, combined with |.
enum mcFieldRule : unsigned {
    mcPlain = 0,
    // A length, or a random value whose value is one: converted when the list was written in the
    // other units.
    mcLength = 1,
    // Read only into an empty member, so that a name the caller gave the record stays.
    mcIntoEmpty = 2,
    // Read before its version too when the list holds the key.
    mcWhenStored = 4,
    // Read in the later pass (mcFieldPass::Later): where the readers before the tables read it,
    // so that a missing key is appended where it always was.
    mcLater = 8,
    // An int member of 0 or 1, kept as a bool key.
    mcAsBool = 16,
};

// A reader's two passes over a table: the rows without mcLater, then those with it.
enum class mcFieldPass { First, Later };

template <class Record> struct mcRecordField {
    // A uint32_t member is kept as an int key, a random value as its three double keys.
    using Member = std::variant<bool Record::*, int32_t Record::*, uint32_t Record::*, double Record::*,
                                std::string Record::*, utRandomValue Record::*>;

    std::string_view key;
    Member member;
    int32_t since = 1;
    unsigned rules = mcPlain;
};

template <class Record> using mcFieldTable = std::span<const mcRecordField<Record>>;

// One table of the parts' rows, in order.
template <class Record, size_t... N> constexpr std::array<mcRecordField<Record>, (N + ...)>
mcJoinFields(const std::array<mcRecordField<Record>, N>&... parts)
{
    std::array<mcRecordField<Record>, (N + ...)> joined{};
    auto next = joined.begin();
    ((next = std::copy(parts.begin(), parts.end(), next)), ...);
    return joined;
}

// The leading rows of the drilling, fluting and bevel records: the name, read only into an empty
// one, the start and cut depths, which are lengths, and their formulas, first written by
// formulasFrom.
template <class Record> constexpr std::array<mcRecordField<Record>, 5> mcDepthFields(int32_t formulasFrom)
{
    return {{{"ToolpathName", &Record::m_toolpathName, 1, mcIntoEmpty},
             {"StartDepth", &Record::m_startDepth, 1, mcLength},
             {"StartDepthFormula", &Record::m_startDepthFormula, formulasFrom},
             {"CutDepth", &Record::m_cutDepth, 1, mcLength},
             {"CutDepthFormula", &Record::m_cutDepthFormula, formulasFrom}}};
}

// The engraving and nose-cone rows of the pocket and profile records, over the shared record's
// display values (mcToolpathParameterData.h), first written by since; the stepover and the
// nose-cone depth are lengths.
template <class Record> constexpr std::array<mcRecordField<Record>, 5> mcEngravingFields(int32_t since)
{
    return {{{"DoEngraving", &Record::m_secondFlag, since},
             {"EngravingStepover", &Record::m_displayValue1, since, mcLength},
             {"UseNoseCone", &Record::m_displayInt1, since, mcAsBool},
             {"NumNoseConePasses", &Record::m_displayInt2, since},
             {"NoseConeDepth", &Record::m_displayValue2, since, mcLength}}};
}

namespace mcRecordFieldsDetail {

template <class T> constexpr int32_t StoredType(unsigned rules)
{
    if constexpr (std::is_same_v<T, bool>)
        return utParameter::Bool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return (rules & mcAsBool) ? utParameter::Bool : utParameter::Int;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return utParameter::Int;
    else if constexpr (std::is_same_v<T, double>)
        return utParameter::Double;
    else
        return utParameter::String;
}

template <class Record> void WriteField(const Record& record, const mcRecordField<Record>& field,
                                        utParameterObject* target, std::string_view prefix)
{
    std::visit(
        [&](auto member) {
            const auto& value = record.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                utParameterObject::SetBoolWithPrefix(field.key, prefix, target, value);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                if (field.rules & mcAsBool)
                    utParameterObject::SetBoolWithPrefix(field.key, prefix, target, value != 0);
                else
                    utParameterObject::SetIntWithPrefix(field.key, prefix, target, value);
            } else if constexpr (std::is_same_v<T, uint32_t>) {
                utParameterObject::SetIntWithPrefix(field.key, prefix, target, static_cast<int32_t>(value));
            } else if constexpr (std::is_same_v<T, double>) {
                utParameterObject::SetDoubleWithPrefix(field.key, prefix, target, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                utParameterObject::SetStringWithPrefix(field.key, prefix, target, value);
            } else {
                value.SaveToParameters(target, std::string(prefix) + std::string(field.key));
            }
        },
        field.member);
}

template <class Record> void ReadField(Record& record, const mcRecordField<Record>& field, mcRecordKeys& keys)
{
    const bool length = (field.rules & mcLength) != 0;
    std::visit(
        [&](auto member) {
            auto& value = record.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            int32_t since = field.since;
            if constexpr (!std::is_same_v<T, utRandomValue>) {
                if ((field.rules & mcWhenStored) && keys.Holds(field.key, StoredType<T>(field.rules)))
                    since = std::numeric_limits<int32_t>::min();
            }
            if constexpr (std::is_same_v<T, bool>) {
                keys.Bool(field.key, value, since);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                if (field.rules & mcAsBool) {
                    bool on = value != 0;
                    keys.Bool(field.key, on, since);
                    value = on ? 1 : 0;
                } else {
                    keys.Int(field.key, value, since);
                }
            } else if constexpr (std::is_same_v<T, uint32_t>) {
                int32_t stored = static_cast<int32_t>(value);
                keys.Int(field.key, stored, since);
                value = static_cast<uint32_t>(stored);
            } else if constexpr (std::is_same_v<T, double>) {
                keys.Double(field.key, value, since, length);
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (!(field.rules & mcIntoEmpty) || value.empty())
                    keys.String(field.key, value, since);
            } else {
                keys.Random(field.key, value, since, length);
            }
        },
        field.member);
}

template <class Record> void WriteProfileField(const Record& record, const mcRecordField<Record>& field,
                                               std::string_view section, const std::string& key)
{
    std::visit(
        [&](auto member) {
            const auto& value = record.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                ProfileSetBool(section, key, value);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                if (field.rules & mcAsBool)
                    ProfileSetBool(section, key, value != 0);
                else
                    ProfileSetInt(section, key, value);
            } else if constexpr (std::is_same_v<T, uint32_t>) {
                ProfileSetInt(section, key, static_cast<int32_t>(value));
            } else if constexpr (std::is_same_v<T, double>) {
                ProfileSetDouble(section, key, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                ProfileSetString(section, key, value);
            } else {
                value.SaveToProfile(section, key);
            }
        },
        field.member);
}

template <class Record> void ReadProfileField(Record& record, const mcRecordField<Record>& field,
                                              std::string_view section, const std::string& key, double factor)
{
    std::visit(
        [&](auto member) {
            auto& value = record.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                value = ProfileGetBool(section, key, value);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                if (field.rules & mcAsBool)
                    value = ProfileGetBool(section, key, value != 0) ? 1 : 0;
                else
                    value = ProfileGetInt(section, key, value);
            } else if constexpr (std::is_same_v<T, uint32_t>) {
                value = static_cast<uint32_t>(ProfileGetInt(section, key, static_cast<int32_t>(value)));
            } else if constexpr (std::is_same_v<T, double>) {
                value = ProfileGetDouble(section, key, value);
                if ((field.rules & mcLength) && factor != 1.0)
                    value *= factor;
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (!(field.rules & mcIntoEmpty) || value.empty())
                    value = ProfileGetString(section, key, value);
            } else {
                value.LoadFromProfile(section, key);
                if ((field.rules & mcLength) && factor != 1.0)
                    value.SetValue(value.GetBaseValue() * factor);
            }
        },
        field.member);
}

} // namespace mcRecordFieldsDetail

// A record's table: its prefix, the version it writes and its rows. The record's own Write and
// Read call the member that fits its kind.
template <class Record> struct mcRecordTable {
    std::string_view prefix; // empty for the shared record, whose prefix is the kind's
    int32_t version;
    mcFieldTable<Record> fields;

    // Each row under keyPrefix (the table's own, or for the shared record the kind's), in table
    // order.
    void WriteFields(const Record& record, utParameterObject* target, std::string_view keyPrefix) const
    {
        for (const mcRecordField<Record>& field : fields)
            mcRecordFieldsDetail::WriteField(record, field, target, keyPrefix);
    }
    // The rows of one pass through keys, in table order.
    void ReadFields(Record& record, mcRecordKeys& keys, mcFieldPass pass = mcFieldPass::First) const
    {
        const bool later = pass == mcFieldPass::Later;
        for (const mcRecordField<Record>& field : fields)
            if (((field.rules & mcLater) != 0) == later)
                mcRecordFieldsDetail::ReadField(record, field, keys);
    }

    // True when list is not null and holds the int key prefix + "Version".
    bool IsPresent(utParameterObject* list) const { return mcRecordKeys::HasVersion(list, prefix); }

    // A record that keeps its own units key: false only for a null target; otherwise the head
    // (mcRecordKeys::WriteHead, the units key among it) and the rows.
    bool Write(const Record& record, utParameterObject* target) const
    {
        if (!mcRecordKeys::WriteHead(record, target, prefix, version, true))
            return false;
        WriteFields(record, target, prefix);
        return true;
    }
    // Such a record: false for a null source or one without the version key; otherwise newer
    // tells a list of a later version, both passes are read by the stored version and the
    // lengths converted by the stored units.
    bool Read(Record& record, utParameterObject* source, bool& newer) const
    {
        int32_t stored = 0;
        if (!mcRecordKeys::ReadHead(record, source, prefix, stored))
            return false;
        newer = stored > version;
        mcRecordKeys keys(source, prefix, stored);
        ReadFields(record, keys);
        ReadFields(record, keys, mcFieldPass::Later);
        keys.ConvertFromStoredUnits();
        return true;
    }

    // A record that is no parameter object (leads, ramping, tabs): false only for a null target;
    // otherwise prefix + "Version", prefix + "InMM" and the rows.
    bool WriteWithUnits(const Record& record, utParameterObject* target) const
    {
        if (!target)
            return false;
        utParameterObject::SetIntWithPrefix("Version", prefix, target, version);
        utParameterObject::SetBoolWithPrefix("InMM", prefix, target, IsMetric());
        WriteFields(record, target, prefix);
        return true;
    }
    // Such a record's rows, whatever the stored version (each of them was the first version's),
    // their lengths converted when prefix + "InMM" says other units (a missing units key is the
    // job's and is not added). Nothing for a null source.
    void ReadInStoredUnits(Record& record, utParameterObject* source) const
    {
        mcRecordKeys keys(source, prefix, std::numeric_limits<int32_t>::max());
        ReadFields(record, keys);
        keys.ConvertLengths(
            mcStoredUnitsFactor(utParameterObject::GetBoolWithPrefix("InMM", prefix, source, IsMetric(), false)));
    }
    // The same for a list that must hold prefix + "Version": false for one without; otherwise
    // newer tells a later version.
    bool ReadWithUnits(Record& record, utParameterObject* source, bool& newer) const
    {
        if (!utParameterObject::HasParameterWithPrefix("Version", prefix, source, utParameter::Int))
            return false;
        newer = utParameterObject::GetIntWithPrefix("Version", prefix, source, 999, false) > version;
        ReadInStoredUnits(record, source);
        return true;
    }

    // The values a form remembers in a profile section: head + "Version" and head + "InMM" (none
    // for an empty head), then the rows under keyPrefix in table order. Nothing for an empty
    // section.
    void WriteToProfile(const Record& record, std::string_view section, std::string_view head,
                        std::string_view keyPrefix) const
    {
        if (section.empty())
            return;
        if (!head.empty()) {
            ProfileSetInt(section, std::string(head) + "Version", version);
            ProfileSetBool(section, std::string(head) + "InMM", IsMetric());
        }
        for (const mcRecordField<Record>& field : fields)
            mcRecordFieldsDetail::WriteProfileField(record, field, section,
                                                    std::string(keyPrefix) + std::string(field.key));
    }
    // Every row, with the member's value as the default; the lengths converted when head + "InMM"
    // says other units (never for an empty head). Nothing for an empty section.
    void ReadFromProfile(Record& record, std::string_view section, std::string_view head,
                         std::string_view keyPrefix) const
    {
        if (section.empty())
            return;
        const double factor =
            head.empty() ? 1.0 : mcStoredUnitsFactor(ProfileGetBool(section, std::string(head) + "InMM", IsMetric()));
        for (const mcRecordField<Record>& field : fields)
            mcRecordFieldsDetail::ReadProfileField(record, field, section,
                                                   std::string(keyPrefix) + std::string(field.key), factor);
    }

    // A kind standing on mcToolpathParameterData (pocket, profile, roughing), whose units key is
    // the shared record's: false only for a null target; otherwise the head without units, the
    // shared keys under the same prefix and the rows.
    bool WriteKind(const Record& record, utParameterObject* target) const
    {
        if (!mcRecordKeys::WriteHead(record, target, prefix, version, false))
            return false;
        record.WriteKeys(target, prefix);
        WriteFields(record, target, prefix);
        return true;
    }
    // Such a kind: none for a null source or one without the version key; otherwise the stored
    // version, the newer mark (m_thirdFlag) set for a later one, the shared keys read and the
    // first pass of the rows, their lengths converted with the shared ones.
    std::optional<int32_t> ReadKind(Record& record, utParameterObject* source) const
    {
        int32_t stored = 0;
        if (!mcRecordKeys::ReadHead(record, source, prefix, stored))
            return std::nullopt;
        record.m_thirdFlag = stored > version;
        ReadKindFields(record, source, stored);
        return stored;
    }
    // The shared keys and the first pass of the rows by the stored version, for a kind that reads
    // its own head.
    void ReadKindFields(Record& record, utParameterObject* source, int32_t stored) const
    {
        bool inMM = true;
        double factor = 1.0;
        record.ReadKeys(source, prefix, inMM, factor);
        mcRecordKeys keys(source, prefix, stored);
        ReadFields(record, keys);
        keys.ConvertLengths(factor);
    }
};
