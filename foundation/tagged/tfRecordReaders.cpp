// The readers of every record kind, one registry node per tag.

#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfTaggedRecord.h"

namespace {

// Instantiated once per record class and tag, so each table entry below is a plain function
// pointer without state. The lambda supplies a default-built R, so a class listed through this
// template needs a constructor callable without arguments.
template <class R, uint16_t Tag>
std::unique_ptr<tfTaggedRecord> ReadKind(const tfTaggedRecord& header, tfStreamIO* stream)
{
    return tfReadWith<R>(header, stream, Tag, [] { return std::make_unique<R>(); });
}

// Kept apart from ReadKind because the time record is built with the id from the stored header
// instead of the default 0.
std::unique_ptr<tfTaggedRecord> ReadTime(const tfTaggedRecord& header, tfStreamIO* stream)
{
    return tfReadWith<tfTimeRecord>(header, stream, tfTagTime,
                                    [&header] { return std::make_unique<tfTimeRecord>(header.GetId()); });
}

// Serves both text tags by choosing the record class from the header's tag; a tag other than these
// two gives no record.
std::unique_ptr<tfTaggedRecord> ReadText(const tfTaggedRecord& header, tfStreamIO* stream)
{
    const uint16_t tag = header.GetTag();
    if (tag != tfTagAppName && tag != tfTagCategory)
        return nullptr;
    if (tag == tfTagAppName)
        return ReadKind<tfAppNameRecord, tfTagAppName>(header, stream);
    return ReadKind<tfCategoryRecord, tfTagCategory>(header, stream);
}

} // namespace

void RegisterTaggedRecordReaders()
{
    // Being static, the table is built on the first call only and its entries live until the
    // program ends. A new record kind needs its own line here.
    static const tfRecordFactory readers[] = {
        {tfTagFileIdentifier, &ReadKind<tfFileIdentifierRecord, tfTagFileIdentifier>},
        {tfTagTime, &ReadTime},
        {tfTagVersionInfo, &ReadKind<tfVersionInfoRecord, tfTagVersionInfo>},
        {tfTagAppName, &ReadText},
        {tfTagThumbnail, &ReadKind<tfThumbnailRecord, tfTagThumbnail>},
        {tfTagCategory, &ReadText},
        {tfTagMeshModel, &ReadKind<tfMeshModelRecord, tfTagMeshModel>},
        {tfTagModelInstanceInfo, &ReadKind<tfModelInstanceInfoRecord, tfTagModelInstanceInfo>},
        {tfTagGroupInstanceInfo, &ReadKind<tfGroupInstanceInfoRecord, tfTagGroupInstanceInfo>},
        {tfTagDistortedInstanceInfo, &ReadKind<tfDistortedInstanceInfoRecord, tfTagDistortedInstanceInfo>},
        {tfTagMasterModel, &ReadKind<tfMasterModelRecord, tfTagMasterModel>},
        {tfTagContour, &ReadKind<tfContourRecord, tfTagContour>},
        {tfTagKinectDepthData, &ReadKind<tfKinectDepthDataRecord, tfTagKinectDepthData>},
        {tfTagKinectImageData, &ReadKind<tfKinectImageDataRecord, tfTagKinectImageData>},
        {tfTagUnits, &ReadKind<tfUnitsRecord, tfTagUnits>},
    };
    (void)readers;
}
