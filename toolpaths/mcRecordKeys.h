#pragma once
// mcRecordKeys: the reading side shared by the parameter records, which their field tables
// (mcRecordFields.h) read through. Each key is read from a source list under the record's prefix
// only when the stored version reaches the version that first wrote it; the record's current
// value is the default and a missing key is appended to the source. Lengths read are remembered
// so that the caller can convert them once the stored units are known.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/params/utParameterObject.h"

class utRandomValue;

class mcRecordKeys {
public:
    mcRecordKeys(utParameterObject* list, std::string_view prefix, int32_t storedVersion)
        : m_list(list), m_prefix(prefix), m_version(storedVersion)
    {
    }

    void Bool(std::string_view name, bool& field, int32_t from = 1);
    void Int(std::string_view name, int32_t& field, int32_t from = 1);
    // A length when converted is set: multiplied by ConvertLengths.
    void Double(std::string_view name, double& field, int32_t from = 1, bool converted = false);
    void String(std::string_view name, std::string& field, int32_t from = 1);
    // The value and both ratios as name + "_Value", "_MinRatio" and "_MaxRatio"; the value alone
    // is a length when converted is set.
    void Random(std::string_view name, utRandomValue& field, int32_t from = 1, bool converted = false);

    // True when the list holds prefix + name as a parameter of type.
    bool Holds(std::string_view name, int32_t type) const
    {
        return utParameterObject::HasParameterWithPrefix(name, m_prefix, m_list, type);
    }

    // Multiplies every length read so far by factor.
    void ConvertLengths(double factor);
    // Reads prefix + "InMM" (the job's units when missing) and converts the lengths read when the
    // list was written in the other units.
    void ConvertFromStoredUnits();

    // The start of every record's Write: false for a null target; otherwise the record's plain
    // parameters merged into target, the version key and, with units set, prefix + "InMM".
    static bool WriteHead(const utParameterObject& record, utParameterObject* target, std::string_view prefix,
                          int32_t version, bool units);
    // The start of every record's Read: false for a source without the version key; otherwise
    // the stored version and the source's plain parameters merged into the record.
    static bool ReadHead(utParameterObject& record, utParameterObject* source, std::string_view prefix,
                         int32_t& version);

    // True when list is not null and holds the int key prefix + "Version"; the key is read with
    // default 999 and the add flag, as every record reads it.
    static bool HasVersion(utParameterObject* list, std::string_view prefix);
    // The stored version (999 when missing, which the add flag then stores).
    static int32_t ReadVersion(utParameterObject* list, std::string_view prefix);

private:
    bool Reads(int32_t from) const { return m_version >= from; }

    utParameterObject* m_list;
    std::string m_prefix;
    int32_t m_version;
    std::vector<double*> m_lengths;
    std::vector<utRandomValue*> m_randomLengths;
};
