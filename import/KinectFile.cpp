/*
 * Collects the depth and image frames of a capture file into one KinectData.
 * RegisterKinectRecordMakers has to run before LoadKinectData, which loads the tagged file and
 * lets GetData move each frame from its record into a slot.
 */
#include "import/KinectFile.h"

#include "document/KinectDepthData.h"
#include "foundation/tagged/tfObjectRecords.h"

KinectData::~KinectData()
{
    if (!ownsFrames)
        return;
    delete firstFrame;
    delete secondFrame;
    delete image;
}

KinectFile::~KinectFile() = default;

namespace {

// The frame a record read, to its new owner; none when it holds none of that kind.
template <class Frame, class Record> std::unique_ptr<Frame> TakeFrame(Record& record)
{
    // Checked before TakeData, so a record with an object of another kind keeps it; a record with
    // no object also ends here.
    if (!dynamic_cast<Frame*>(record.GetObject()))
        return nullptr;
    return std::unique_ptr<Frame>(static_cast<Frame*>(record.TakeData().release()));
}

template <class Frame> void Replace(Frame*& slot, std::unique_ptr<Frame> frame)
{
    // Frees the frame of an earlier record for the same slot, which would leak otherwise.
    delete slot;
    slot = frame.release();
}

} // namespace

std::unique_ptr<KinectData> KinectFile::GetData()
{
    if (GetCount() == 0)
        return nullptr;
    auto data = std::make_unique<KinectData>();
    for (size_t i = 0; i < GetCount(); ++i) {
        tfTaggedRecord* record = GetAt(i);
        if (auto* depth = dynamic_cast<tfKinectDepthDataRecord*>(record)) {
            // Ids 5 and 7 both go to the second slot, where the later record wins.
            if (std::unique_ptr<KinectDepthData> frame = TakeFrame<KinectDepthData>(*depth))
                Replace(depth->GetId() == 0 ? data->firstFrame : data->secondFrame, std::move(frame));
        } else if (auto* picture = dynamic_cast<tfKinectImageDataRecord*>(record)) {
            if (std::unique_ptr<KinectImageData> frame = TakeFrame<KinectImageData>(*picture))
                Replace(data->image, std::move(frame));
        }
    }
    return data;
}

std::unique_ptr<KinectData> LoadKinectData(const std::filesystem::path& path)
{
    KinectFile file;
    if (!file.Load(path))
        return nullptr;
    return file.GetData();
}

void RegisterKinectRecordMakers()
{
    tfSetStreamObjectMaker(tfTagKinectDepthData, &KinectDepthData::Make);
    tfSetStreamObjectMaker(tfTagKinectImageData, &KinectImageData::Make);
}
