#pragma once
// utParameter: one named, typed value of a parameter list. The name is compared without case by
// the list; the type code says which value the parameter holds. Kept in an archive (version 2,
// schema 1) inside job files and in the tagged form inside tagged records.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Archive.h"
#include "platform/Guid.h"

class tfStreamIO;

class utParameter : public SerialObject {
    CALVORA_DECLARE_SERIAL(utParameter)
public:
    // The stored type codes; any other code is an unset parameter.
    enum Type : int32_t { Unset = -1, Double = 0, Int = 1, Bool = 2, String = 3, Guid = 4 };
    static bool IsValidType(int32_t type) { return type >= Double && type <= Guid; }

    utParameter() = default; // no name, unset
    utParameter(std::string_view name, double value);
    utParameter(std::string_view name, int32_t value);
    utParameter(std::string_view name, bool value);
    utParameter(std::string_view name, std::string_view value);
    // A text given as a pointer is a string (not a bool); none gives an empty text.
    utParameter(std::string_view name, const char* value);
    utParameter(std::string_view name, const GUID& value);

    const std::string& GetName() const { return m_name; }
    int32_t GetType() const { return m_type; }

    // Each setter also makes the parameter of its own type.
    void SetDouble(double value);
    void SetInt(int32_t value);
    void SetBool(bool value);
    void SetString(std::string_view value);
    void SetGuid(const GUID& value);

    // The value slot read as each type (whatever the type code says).
    double GetDouble() const { return m_value.d; }
    int32_t GetInt() const { return m_value.i; }
    bool GetBool() const { return m_value.b != 0; }
    const std::string& GetString() const { return m_string; }
    const GUID& GetGuid() const { return m_value.g; }

    // A copy, or none for an unset parameter.
    std::unique_ptr<utParameter> Clone() const;

    // Version 2: the name, the type code, then the value by type (a string as an archive text, a
    // GUID as 16 bytes, nothing for an unset code). Versions up to 2 read alike; a newer one
    // throws "utParameter::Serialize - wrong version".
    void Serialize(Archive& ar) override;

    // Tagged form: u16 version 1, the name as a tagged string, the type as a sized integer, the
    // value (8, 4 or 1 bytes, a tagged string or 16 bytes). Writing gives tfErrWrite for an unset
    // parameter; reading gives tfErrVersion for a version above 1 and tfErrRead for an unset code.
    uint32_t GetTaggedSize() const;
    int WriteTagged(tfStreamIO* stream) const;
    int ReadTagged(tfStreamIO* stream);

private:
    std::string m_name;
    int32_t m_type = Unset;
    union Value {
        double d;
        int32_t i;
        uint8_t b; // as stored: any non-zero byte is true
        GUID g;
    } m_value{};
    std::string m_string; // type String only
};
