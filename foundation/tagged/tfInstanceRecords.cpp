#include "foundation/tagged/tfInstanceRecords.h"

#include <new>

#include "foundation/tagged/tfStreamIO.h"

tfModelInstanceInfoRecord::tfModelInstanceInfoRecord() : tfTaggedRecord(tfTagModelInstanceInfo, 0, 1)
{
    m_size = tfModelInstanceInfoRecord::GetSize();
}

tfModelInstanceInfoRecord::tfModelInstanceInfoRecord(const tfNodeProperties& properties, const GUID& m)
    : tfTaggedRecord(tfTagModelInstanceInfo, 0, 1), tfNodeProperties(properties), master(m)
{
    m_size = tfModelInstanceInfoRecord::GetSize();
}

int tfModelInstanceInfoRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    if (const int code = WriteTagged(stream); code != tfOK)
        return code;
    return tfWriteValue(stream, master) ? tfOK : tfErrWrite;
}

int tfModelInstanceInfoRecord::ReadPayload(tfStreamIO* stream)
{
    if (const int code = ReadTagged(stream); code != tfOK)
        return code;
    return tfReadValue(stream, master) ? tfOK : tfErrRead;
}

tfGroupInstanceInfoRecord::tfGroupInstanceInfoRecord() : tfTaggedRecord(tfTagGroupInstanceInfo, 0, 1)
{
    m_size = tfGroupInstanceInfoRecord::GetSize();
}

tfGroupInstanceInfoRecord::tfGroupInstanceInfoRecord(const tfNodeProperties& properties, std::vector<GUID> m)
    : tfTaggedRecord(tfTagGroupInstanceInfo, 0, 1), tfNodeProperties(properties), members(std::move(m))
{
    m_size = tfGroupInstanceInfoRecord::GetSize();
}

int tfGroupInstanceInfoRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    if (const int code = WriteTagged(stream); code != tfOK)
        return code;
    const uint32_t count = static_cast<uint32_t>(members.size());
    if (!tfWriteValue(stream, count))
        return tfErrWrite;
    for (const GUID& member : members)
        if (!tfWriteValue(stream, member))
            return tfErrWrite;
    return tfOK;
}

int tfGroupInstanceInfoRecord::ReadPayload(tfStreamIO* stream)
{
    if (const int code = ReadTagged(stream); code != tfOK)
        return code;
    uint32_t count = 0;
    if (!tfReadValue(stream, count))
        return tfErrRead;
    if (!tfCanRead(stream, 16ull * count))
        return tfErrRead;
    try {
        members.reserve(members.size() + count);
    } catch (const std::bad_alloc&) {
        return tfErrMemory;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GUID member;
        if (!tfReadValue(stream, member))
            return tfErrRead;
        members.push_back(member);
    }
    return tfOK;
}

tfDistortedInstanceInfoRecord::tfDistortedInstanceInfoRecord() : tfTaggedRecord(tfTagDistortedInstanceInfo, 0, 1)
{
    m_size = tfDistortedInstanceInfoRecord::GetSize();
}

tfDistortedInstanceInfoRecord::tfDistortedInstanceInfoRecord(const tfNodeProperties& properties, const GUID& m,
                                                             double v, const geMatrix3& t, tfStreamObject* envelope,
                                                             const uint32_t c[4])
    : tfTaggedRecord(tfTagDistortedInstanceInfo, 0, 1), tfNodeProperties(properties), master(m), value(v),
      transform(t), corners{c[0], c[1], c[2], c[3]}, contour(envelope)
{
    m_size = tfDistortedInstanceInfoRecord::GetSize();
}

int tfDistortedInstanceInfoRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    if (const int code = WriteTagged(stream); code != tfOK)
        return code;
    if (!tfWriteValue(stream, master) || !tfWriteValue(stream, value) || !tfWriteValue(stream, transform) ||
        !tfWriteValue(stream, corners))
        return tfErrWrite;
    return contour.Write(stream);
}

int tfDistortedInstanceInfoRecord::ReadPayload(tfStreamIO* stream)
{
    if (const int code = ReadTagged(stream); code != tfOK)
        return code;
    if (!tfReadValue(stream, master) || !tfReadValue(stream, value) || !tfReadValue(stream, transform) ||
        !tfReadValue(stream, corners))
        return tfErrRead;
    if (const int code = contour.ReadHeader(stream); code != tfOK)
        return code;
    if (contour.GetTag() != tfTagContour)
        return tfErrRead;
    return contour.ReadPayload(stream);
}

tfMasterModelRecord::tfMasterModelRecord() : tfTaggedRecord(tfTagMasterModel, 0, 1)
{
    m_size = tfMasterModelRecord::GetSize();
}

tfMasterModelRecord::tfMasterModelRecord(const tfNodeProperties& properties, tfStreamObject* grid)
    : tfTaggedRecord(tfTagMasterModel, 0, 1), instance(properties, GUID::Null()), model(grid)
{
    m_size = tfMasterModelRecord::GetSize();
}

int tfMasterModelRecord::Write(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    // The header counts the grid's record, so the grid is packed once, before it.
    if (const int code = model.PrepareWrite(); code != tfOK)
        return code;
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    if (const int code = instance.Write(stream); code != tfOK)
        return code;
    return model.WritePrepared(stream);
}

int tfMasterModelRecord::ReadPayload(tfStreamIO* stream)
{
    if (const int code = instance.ReadHeader(stream); code != tfOK)
        return code;
    if (instance.GetTag() != tfTagModelInstanceInfo)
        return tfErrRead;
    if (const int code = instance.ReadPayload(stream); code != tfOK)
        return code;
    if (const int code = model.ReadHeader(stream); code != tfOK)
        return code;
    if (model.GetTag() != tfTagMeshModel)
        return tfErrRead;
    return model.ReadPayload(stream);
}
