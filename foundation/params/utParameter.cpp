#include "foundation/params/utParameter.h"

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_SERIAL(utParameter, SerialObject, 1)

namespace {

constexpr int32_t kArchiveVersion = 2;
constexpr uint16_t kTaggedVersion = 1;

} // namespace

utParameter::utParameter(std::string_view name, double value) : m_name(name) { SetDouble(value); }
utParameter::utParameter(std::string_view name, int32_t value) : m_name(name) { SetInt(value); }
utParameter::utParameter(std::string_view name, bool value) : m_name(name) { SetBool(value); }
utParameter::utParameter(std::string_view name, std::string_view value) : m_name(name) { SetString(value); }
utParameter::utParameter(std::string_view name, const char* value) : m_name(name)
{
    SetString(value ? std::string_view(value) : std::string_view());
}
utParameter::utParameter(std::string_view name, const GUID& value) : m_name(name) { SetGuid(value); }

void utParameter::SetDouble(double value)
{
    m_type = Double;
    m_value.d = value;
    m_string.clear();
}

void utParameter::SetInt(int32_t value)
{
    m_type = Int;
    m_value.i = value;
    m_string.clear();
}

void utParameter::SetBool(bool value)
{
    m_type = Bool;
    m_value.b = value ? 1 : 0;
    m_string.clear();
}

void utParameter::SetString(std::string_view value)
{
    m_type = String;
    m_string.assign(value);
}

void utParameter::SetGuid(const GUID& value)
{
    m_type = Guid;
    m_value.g = value;
    m_string.clear();
}

std::unique_ptr<utParameter> utParameter::Clone() const
{
    if (!IsValidType(m_type))
        return nullptr;
    return std::make_unique<utParameter>(*this);
}

void utParameter::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kArchiveVersion << m_name << m_type;
        switch (m_type) {
        case Double: ar << m_value.d; break;
        case Int: ar << m_value.i; break;
        case Bool: ar << m_value.b; break;
        case String: ar << m_string; break;
        case Guid: ar << m_value.g; break;
        default: break;
        }
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only a version above 2 was ever refused; 1 and 2 are the same record.
    CheckVersion(version < 1 ? 1 : version, 1, kArchiveVersion, "utParameter");
    ar >> m_name >> m_type;
    m_string.clear();
    switch (m_type) {
    case Double: ar >> m_value.d; break;
    case Int: ar >> m_value.i; break;
    case Bool: ar >> m_value.b; break;
    case String: ar >> m_string; break;
    case Guid: ar >> m_value.g; break;
    default: break;
    }
}

namespace {

uint32_t ValueSize(int32_t type, const std::u16string& text)
{
    switch (type) {
    case utParameter::Double: return 8;
    case utParameter::Int: return 4;
    case utParameter::Bool: return 1;
    case utParameter::String: return tfStringSize(text);
    case utParameter::Guid: return 16;
    default: return 0;
    }
}

} // namespace

uint32_t utParameter::GetTaggedSize() const
{
    const std::u16string text = m_type == String ? Utf8ToUtf16(m_string) : std::u16string();
    return 2 + tfStringSize(Utf8ToUtf16(m_name)) + tfSizedIntSize + ValueSize(m_type, text);
}

int utParameter::WriteTagged(tfStreamIO* stream) const
{
    if (!stream)
        return tfErrNoStream;
    if (!IsValidType(m_type))
        return tfErrWrite;
    if (!tfWriteValue(stream, kTaggedVersion) || !tfWriteString(stream, Utf8ToUtf16(m_name)) ||
        !tfWriteSizedInt(stream, m_type))
        return tfErrWrite;
    bool ok = false;
    switch (m_type) {
    case Double: ok = tfWriteValue(stream, m_value.d); break;
    case Int: ok = tfWriteValue(stream, m_value.i); break;
    case Bool: ok = tfWriteValue(stream, m_value.b); break;
    case String: ok = tfWriteString(stream, Utf8ToUtf16(m_string)); break;
    case Guid: ok = tfWriteValue(stream, m_value.g); break;
    default: break;
    }
    return ok ? tfOK : tfErrWrite;
}

int utParameter::ReadTagged(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint16_t version = 0;
    if (!tfReadValue(stream, version))
        return tfErrRead;
    if (version > kTaggedVersion)
        return tfErrVersion;
    std::u16string name;
    int32_t type = Unset;
    if (!tfReadString(stream, name) || !tfReadSizedInt(stream, type) || !IsValidType(type))
        return tfErrRead;
    Value value{};
    std::u16string text;
    bool ok = false;
    switch (type) {
    case Double: ok = tfReadValue(stream, value.d); break;
    case Int: ok = tfReadValue(stream, value.i); break;
    case Bool: ok = tfReadValue(stream, value.b); break;
    case String: ok = tfReadString(stream, text); break;
    case Guid: ok = tfReadValue(stream, value.g); break;
    default: break;
    }
    if (!ok)
        return tfErrRead;
    m_name = Utf16ToUtf8(name);
    m_type = type;
    m_value = value;
    m_string = Utf16ToUtf8(text);
    return tfOK;
}
