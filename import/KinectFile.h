#pragma once
// Depth-camera capture files (.kkinect): a tagged file of depth records (tag 14, id 0 the first
// frame, any other id the second) and an image record (tag 15). KinectFile reads one; GetData
// gathers its frames into a KinectData that the caller owns. Captures come only from files: no
// camera is read.

#include <filesystem>
#include <memory>

#include "foundation/tagged/tfTaggedFile.h"

struct KinectDepthData;
struct KinectImageData;

class KinectData {
public:
    KinectData() = default;
    ~KinectData();
    KinectData(const KinectData&) = delete;
    KinectData& operator=(const KinectData&) = delete;

    // When set (the default) the frames are deleted with the object; otherwise whoever took them
    // through the pointers owns them.
    bool ownsFrames = true;
    KinectDepthData* firstFrame = nullptr;
    KinectDepthData* secondFrame = nullptr; // the single-frame capture
    KinectImageData* image = nullptr;
};

class KinectFile : public tfTaggedFile {
public:
    KinectFile() = default;
    ~KinectFile() override;

    // The frames of the records read, in file order, each record handing its frame over: the
    // last record for a slot fills it. None when the file holds no records.
    std::unique_ptr<KinectData> GetData();
};

// The capture in the file; none when the tagged format cannot read it whole (the wizard then
// shows its message) or it holds no records.
std::unique_ptr<KinectData> LoadKinectData(const std::filesystem::path& path);

// Makes the records of tags 14 and 15 readable (RegisterImportServices calls it).
void RegisterKinectRecordMakers();
