#include "foundation/params/utParameterList.h"

#include <algorithm>
#include <new>

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_SERIAL(utParameterList, SerialObject, 1)

namespace {

constexpr int32_t kArchiveVersion = 1;
constexpr uint16_t kTaggedVersion = 1;

} // namespace

utParameterList::utParameterList(const utParameterList& other) : SerialObject(), tfStreamObject() { Copy(&other); }

utParameterList& utParameterList::operator=(const utParameterList& other)
{
    Copy(&other);
    return *this;
}

utParameterList::~utParameterList() { RemoveAll(); }

std::vector<std::unique_ptr<utParameter>>::iterator utParameterList::FindEntry(std::string_view name, int32_t type)
{
    if (name.empty())
        return m_entries.end();
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const std::unique_ptr<utParameter>& p) {
        return p->GetType() == type && EqualsNoCase(p->GetName(), name);
    });
}

utParameter* utParameterList::Find(std::string_view name, int32_t type) const
{
    const auto found = const_cast<utParameterList*>(this)->FindEntry(name, type);
    return found != m_entries.end() ? found->get() : nullptr;
}

bool utParameterList::Remove(std::string_view name, int32_t type)
{
    const auto found = FindEntry(name, type);
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}

void utParameterList::RemoveAll()
{
    while (!m_entries.empty())
        m_entries.pop_back();
}

void utParameterList::Append(std::unique_ptr<utParameter> parameter)
{
    if (parameter)
        m_entries.push_back(std::move(parameter));
}

template <class T, class Setter>
void utParameterList::Set(std::string_view name, int32_t type, const T& value, Setter set)
{
    if (utParameter* entry = Find(name, type))
        (entry->*set)(value);
    else
        m_entries.push_back(std::make_unique<utParameter>(name, value));
}

void utParameterList::SetDouble(std::string_view name, double value)
{
    Set(name, utParameter::Double, value, &utParameter::SetDouble);
}

void utParameterList::SetInt(std::string_view name, int32_t value)
{
    Set(name, utParameter::Int, value, &utParameter::SetInt);
}

void utParameterList::SetBool(std::string_view name, bool value)
{
    Set(name, utParameter::Bool, value, &utParameter::SetBool);
}

void utParameterList::SetString(std::string_view name, std::string_view value)
{
    Set(name, utParameter::String, value, &utParameter::SetString);
}

void utParameterList::SetGuid(std::string_view name, const GUID& value)
{
    Set(name, utParameter::Guid, value, &utParameter::SetGuid);
}

template <class T, class Getter, class Setter>
T utParameterList::Get(std::string_view name, int32_t type, T def, bool add, Getter get, Setter set)
{
    if (const utParameter* entry = Find(name, type))
        return (entry->*get)();
    if (add)
        (this->*set)(name, def);
    return def;
}

double utParameterList::GetDouble(std::string_view name, double def, bool add)
{
    return Get(name, utParameter::Double, def, add, &utParameter::GetDouble, &utParameterList::SetDouble);
}

int32_t utParameterList::GetInt(std::string_view name, int32_t def, bool add)
{
    return Get(name, utParameter::Int, def, add, &utParameter::GetInt, &utParameterList::SetInt);
}

bool utParameterList::GetBool(std::string_view name, bool def, bool add)
{
    return Get(name, utParameter::Bool, def, add, &utParameter::GetBool, &utParameterList::SetBool);
}

std::string_view utParameterList::GetString(std::string_view name, std::string_view def, bool add)
{
    return Get(name, utParameter::String, def, add, &utParameter::GetString, &utParameterList::SetString);
}

GUID utParameterList::GetGuid(std::string_view name, const GUID& def, bool add)
{
    return Get(name, utParameter::Guid, def, add, &utParameter::GetGuid, &utParameterList::SetGuid);
}

void utParameterList::Copy(const utParameterList* other)
{
    if (other == this)
        return;
    RemoveAll();
    if (!other)
        return;
    for (const auto& parameter : other->m_entries)
        Append(parameter->Clone());
}

void utParameterList::Merge(const utParameterList* other, bool replace, bool withUnderscore)
{
    // Merging a list into itself would meet its own new entries; there is nothing to add.
    if (!other || other == this)
        return;
    for (const auto& parameter : other->m_entries) {
        const std::string& name = parameter->GetName();
        if (!withUnderscore && !name.empty() && name[0] == '_')
            continue;
        const auto existing = FindEntry(name, parameter->GetType());
        if (existing != m_entries.end()) {
            if (!replace)
                continue;
            m_entries.erase(existing);
        }
        Append(parameter->Clone());
    }
}

void utParameterList::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kArchiveVersion << static_cast<int32_t>(m_entries.size());
        for (const auto& parameter : m_entries)
            ar.WriteObject(parameter.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only a version above 1 was ever refused.
    CheckVersion(version < 1 ? 1 : version, 1, kArchiveVersion, "utParameterList");
    int32_t count = 0;
    ar >> count;
    // One object at a time, so a damaged count ends at the end of the stream.
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* object = ar.ReadObject(CALVORA_CLASS(utParameter));
        // A shared parameter belongs to the list that read it first.
        if (!object || !ar.LastReadWasNew())
            throw SerializeError("utParameterList::Serialize - missing or shared parameter");
        m_entries.emplace_back(static_cast<utParameter*>(object));
    }
}

uint32_t utParameterList::GetTaggedSize() const
{
    uint32_t size = 2 + 4;
    for (const auto& parameter : m_entries)
        size += parameter->GetTaggedSize();
    return size;
}

int utParameterList::WriteTagged(tfStreamIO* stream) const
{
    if (!stream)
        return tfErrNoStream;
    const uint32_t count = static_cast<uint32_t>(m_entries.size());
    if (!tfWriteValue(stream, kTaggedVersion) || !tfWriteValue(stream, count))
        return tfErrWrite;
    for (const auto& parameter : m_entries)
        if (parameter->WriteTagged(stream) != tfOK)
            return tfErrWrite;
    return tfOK;
}

int utParameterList::ReadTagged(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint16_t version = 0;
    uint32_t count = 0;
    if (!tfReadValue(stream, version) || !tfReadValue(stream, count))
        return tfErrRead;
    if (version > kTaggedVersion)
        return tfErrVersion;
    // One parameter at a time: a damaged count fails at the end of the stream.
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<utParameter> parameter(new (std::nothrow) utParameter);
        if (!parameter)
            return tfErrMemory;
        if (parameter->ReadTagged(stream) != tfOK)
            return tfErrRead;
        m_entries.push_back(std::move(parameter));
    }
    return tfOK;
}

void RegisterParameterListMaker()
{
    tfSetStreamObjectMaker(tfParameterListMakerKey,
                           []() -> std::unique_ptr<tfStreamObject> { return std::make_unique<utParameterList>(); });
}
