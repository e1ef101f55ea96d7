#include "foundation/params/utClassData.h"

CALVORA_IMPLEMENT_SERIAL(utClassData, SerialObject, 1)

utClassData::~utClassData() = default;

void utClassData::Add(std::string_view className, std::unique_ptr<utParameterList> parameters)
{
    if (!parameters)
        parameters = std::make_unique<utParameterList>();
    m_entries.push_back({std::string(className), std::move(parameters)});
}

const std::string& utClassData::GetClassName(size_t index) const
{
    static const std::string none;
    return index < m_entries.size() ? m_entries[index].className : none;
}

utParameterList* utClassData::GetParameters(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].parameters.get() : nullptr;
}

void utClassData::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << static_cast<int32_t>(m_entries.size());
        for (const Entry& entry : m_entries) {
            ar << entry.className;
            ar.WriteObject(entry.parameters.get());
        }
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "utClassData");
    int32_t count = 0;
    ar >> count;
    // One entry at a time, so a damaged count ends at the end of the stream.
    for (int32_t i = 0; i < count; ++i) {
        std::string className;
        ar >> className;
        SerialObject* object = ar.ReadObject(CALVORA_CLASS(utParameterList));
        // A shared list belongs to the entry that read it first.
        if (!object || !ar.LastReadWasNew())
            throw SerializeError("utClassData::Serialize - missing or shared parameter list");
        m_entries.push_back(
            {std::move(className), std::unique_ptr<utParameterList>(static_cast<utParameterList*>(object))});
    }
}
