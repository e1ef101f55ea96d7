#include "foundation/tagged/tfObjectRecords.h"

#include <map>

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/text/utMessages.h"

namespace {
std::map<uint16_t, tfStreamObjectMaker>& Makers()
{
    static std::map<uint16_t, tfStreamObjectMaker> makers;
    return makers;
}
} // namespace

tfStreamObject::~tfStreamObject() = default;

tfStreamObjectMaker tfSetStreamObjectMaker(uint16_t tag, tfStreamObjectMaker maker)
{
    tfStreamObjectMaker& slot = Makers()[tag];
    const tfStreamObjectMaker old = slot;
    slot = maker;
    return old;
}

tfStreamObjectMaker tfGetStreamObjectMaker(uint16_t tag)
{
    const auto found = Makers().find(tag);
    return found != Makers().end() ? found->second : nullptr;
}

tfObjectRecord::tfObjectRecord(uint16_t tag, uint16_t id, tfStreamObject* object)
    : tfTaggedRecord(tag, id, 1), m_object(object)
{
    m_size = tfObjectRecord::GetSize();
}

tfObjectRecord::~tfObjectRecord()
{
    if (m_owned)
        delete m_object;
}

uint32_t tfObjectRecord::GetSize() { return m_object ? HeaderSize + m_object->GetStreamSize() : HeaderSize; }

int tfObjectRecord::Write(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    if (!m_object)
        return tfErrNothing;
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    return m_object->WriteToStream(stream);
}

int tfObjectRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    if (m_object)
        return tfErrNotEmpty;
    const tfStreamObjectMaker maker = tfGetStreamObjectMaker(m_tag);
    std::unique_ptr<tfStreamObject> object = maker ? maker() : nullptr;
    if (!object)
        return tfErrMemory;
    if (const int code = object->ReadFromStream(stream); code != tfOK)
        return code;
    m_object = object.release();
    m_owned = true;
    return tfOK;
}

std::unique_ptr<tfStreamObject> tfObjectRecord::TakeObject()
{
    if (!m_owned)
        return nullptr;
    std::unique_ptr<tfStreamObject> object(m_object);
    m_object = nullptr;
    m_owned = false;
    return object;
}

tfMeshModelRecord::tfMeshModelRecord(tfStreamObject* model) : tfObjectRecord(tfTagMeshModel, 0, model)
{
    m_size = CalculateRecordSize();
}

bool tfMeshModelRecord::CreateWriteData()
{
    if (m_object && m_object->PrepareWrite())
        return true;
    ShowMessage("ERROR: tfMeshModelRecord::CreateWriteData - failed to create write data");
    return false;
}

uint32_t tfMeshModelRecord::CalculateRecordSize()
{
    if (!m_object || m_writeDataFailed)
        return 0;
    // A grid that was read has no write data until it is made; without it the size counted only
    // the stream form's fields.
    if (!m_prepared) {
        if (!CreateWriteData()) {
            m_writeDataFailed = true;
            ShowMessage("ERROR: tfMeshModelRecord::CalculateRecordSize - failed to create write data");
            return 0;
        }
        m_prepared = true;
    }
    return HeaderSize + m_object->GetStreamSize();
}

int tfMeshModelRecord::Write(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    if (const int code = PrepareWrite(); code != tfOK)
        return code;
    return WritePrepared(stream);
}

int tfMeshModelRecord::PrepareWrite()
{
    if (!m_object)
        return tfErrNothing;
    if (!m_object->PrepareWrite()) {
        m_prepared = false;
        ShowMessage("ERROR: tfMeshModelRecord::Write - failed to create write data");
        return tfErrMemory;
    }
    m_prepared = true;
    m_writeDataFailed = false;
    return tfOK;
}

int tfMeshModelRecord::WritePrepared(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    if (!m_object)
        return tfErrNothing;
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    return m_object->WriteToStream(stream);
}
