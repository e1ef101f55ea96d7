#include "foundation/tagged/tfNodeProperties.h"

#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Text.h"

static_assert(sizeof(GUID) == 16 && sizeof(gePoint2) == 16 && sizeof(geBox2) == 32 && sizeof(geMatrix3) == 72,
              "the tagged form stores these values as held in memory");

tfNodeProperties::tfNodeProperties() : id(GUID::Create()) { name = Utf8ToUtf16(id.ToString()); }

tfNodeProperties::~tfNodeProperties() = default;

void tfNodeProperties::SetTiltData(double, double, double, double, double) {}
void tfNodeProperties::SetFadeData(double, double, double, double, double) {}

bool tfNodeProperties::HasParameters() const { return parameters && !parameters->IsEmpty(); }

uint32_t tfNodeProperties::GetTaggedSize() const
{
    uint32_t size = 2 + 16 + tfStringSize(name) + tfSizedIntSize + 1 + 12 + tfSizedIntSize + 4 + (1 + 8 + 32) * 2 +
                    144 + 64 + 32 + 1;
    if (HasParameters())
        size += parameters->GetStreamSize();
    return size;
}

int tfNodeProperties::WriteTagged(tfStreamIO* stream) const
{
    if (!stream)
        return tfErrNoStream;
    const uint16_t version = 1;
    const uint8_t hasParameters = HasParameters() ? 1 : 0;
    const bool ok =
        tfWriteValue(stream, version) && tfWriteValue(stream, id) && tfWriteString(stream, name) &&
        tfWriteSizedInt(stream, combineMode) && tfWriteValue(stream, visible) && tfWriteValue(stream, zScale) &&
        tfWriteValue(stream, zOffset) && tfWriteValue(stream, zOffsetFactor) && tfWriteSizedInt(stream, colourMode) &&
        tfWriteValue(stream, colour) && tfWriteValue(stream, useTilt) && tfWriteValue(stream, tiltAngle) &&
        tfWriteValue(stream, tiltStart) && tfWriteValue(stream, tiltEnd) && tfWriteValue(stream, useFade) &&
        tfWriteValue(stream, fadeAmount) && tfWriteValue(stream, fadeStart) && tfWriteValue(stream, fadeEnd) &&
        tfWriteValue(stream, localToWorld) && tfWriteValue(stream, worldToLocal) && tfWriteValue(stream, localBounds) &&
        tfWriteValue(stream, worldBounds) && tfWriteValue(stream, parentId) && tfWriteValue(stream, previewId) &&
        tfWriteValue(stream, hasParameters);
    if (!ok)
        return tfErrWrite;
    return hasParameters ? parameters->WriteToStream(stream) : tfOK;
}

int tfNodeProperties::ReadTagged(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint16_t version = 0;
    if (!tfReadValue(stream, version))
        return tfErrRead;
    if (version > 1)
        return tfErrVersion;
    const bool ok = tfReadValue(stream, id) && tfReadString(stream, name) && tfReadSizedInt(stream, combineMode) &&
                    tfReadValue(stream, visible) && tfReadValue(stream, zScale) && tfReadValue(stream, zOffset) &&
                    tfReadValue(stream, zOffsetFactor) && tfReadSizedInt(stream, colourMode) &&
                    tfReadValue(stream, colour) && tfReadValue(stream, useTilt) && tfReadValue(stream, tiltAngle) &&
                    tfReadValue(stream, tiltStart) && tfReadValue(stream, tiltEnd) && tfReadValue(stream, useFade) &&
                    tfReadValue(stream, fadeAmount) && tfReadValue(stream, fadeStart) && tfReadValue(stream, fadeEnd) &&
                    tfReadValue(stream, localToWorld) && tfReadValue(stream, worldToLocal) &&
                    tfReadValue(stream, localBounds) && tfReadValue(stream, worldBounds) &&
                    tfReadValue(stream, parentId) && tfReadValue(stream, previewId);
    if (!ok)
        return tfErrRead;
    if (useTilt) {
        const gePoint2 a = localToWorld.project(tiltStart), b = localToWorld.project(tiltEnd);
        SetTiltData(a.x, a.y, b.x, b.y, tiltAngle);
    }
    if (useFade) {
        const gePoint2 a = localToWorld.project(fadeStart), b = localToWorld.project(fadeEnd);
        SetFadeData(a.x, a.y, b.x, b.y, fadeAmount);
    }
    minHeight = maxHeight = utFloatGrid::NoValue;
    uint8_t hasParameters = 0;
    if (!tfReadValue(stream, hasParameters))
        return tfErrRead;
    parameters.reset();
    if (hasParameters == 1) {
        const tfStreamObjectMaker maker = tfGetStreamObjectMaker(tfParameterListMakerKey);
        std::shared_ptr<tfStreamObject> list = maker ? std::shared_ptr<tfStreamObject>(maker()) : nullptr;
        if (!list)
            return tfErrMemory;
        if (list->ReadFromStream(stream) != tfOK)
            return tfErrRead;
        parameters = std::move(list);
    }
    return tfOK;
}
