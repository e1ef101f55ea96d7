#pragma once
// Shared pieces of the tagged-format tests: a record's bytes, little-endian field readers and a
// small stream object standing in for the objects of higher libraries.

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"

namespace tftest {

inline std::vector<uint8_t> BytesOf(tfTaggedRecord& record)
{
    tfMemoryIO stream;
    EXPECT_EQ(record.Write(&stream), tfOK);
    return stream.Bytes();
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

inline std::unique_ptr<tfTaggedRecord> ReadBack(const std::vector<uint8_t>& bytes)
{
    tfMemoryIO stream(bytes);
    return tfReadRecord(&stream);
}

// Stream form: u16 version 1, u32 count, count bytes. A version above 1 reads as tfErrVersion.
class Blob : public tfStreamObject {
public:
    explicit Blob(std::vector<uint8_t> bytes = {}) : data(std::move(bytes)) {}
    bool PrepareWrite() override
    {
        ++prepared;
        return !failPrepare;
    }
    uint32_t GetStreamSize() override { return 6 + static_cast<uint32_t>(data.size()); }
    int WriteToStream(tfStreamIO* s) override
    {
        const uint16_t version = 1;
        const uint32_t n = static_cast<uint32_t>(data.size());
        if (!tfWriteValue(s, version) || !tfWriteValue(s, n) || (n && !tfWriteBytes(s, data.data(), n)))
            return tfErrWrite;
        return tfOK;
    }
    int ReadFromStream(tfStreamIO* s) override
    {
        uint16_t version = 0;
        uint32_t n = 0;
        if (!tfReadValue(s, version))
            return tfErrRead;
        if (version > 1)
            return tfErrVersion;
        if (!tfReadValue(s, n) || !tfCanRead(s, n))
            return tfErrRead;
        data.resize(n);
        return n == 0 || tfReadBytes(s, data.data(), n) ? tfOK : tfErrRead;
    }
    bool IsEmpty() const override { return data.empty(); }

    std::vector<uint8_t> data;
    int prepared = 0;
    bool failPrepare = false;
};

inline std::unique_ptr<tfStreamObject> MakeBlob() { return std::make_unique<Blob>(); }

// Installs the maker of one tag for the scope; the maker that was there comes back after it.
class ScopedStreamObjectMaker {
public:
    ScopedStreamObjectMaker(uint16_t tag, tfStreamObjectMaker maker)
        : m_tag(tag), m_saved(tfSetStreamObjectMaker(tag, maker))
    {
    }
    ~ScopedStreamObjectMaker() { tfSetStreamObjectMaker(m_tag, m_saved); }
    ScopedStreamObjectMaker(const ScopedStreamObjectMaker&) = delete;
    ScopedStreamObjectMaker& operator=(const ScopedStreamObjectMaker&) = delete;

private:
    uint16_t m_tag;
    tfStreamObjectMaker m_saved;
};

// Installs the blob as the object of the given tags (and the node parameter lists) for a test.
class ScopedBlobMakers {
public:
    ScopedBlobMakers()
    {
        for (uint16_t tag : kTags)
            m_saved.push_back(tfSetStreamObjectMaker(tag, &MakeBlob));
    }
    ~ScopedBlobMakers()
    {
        for (size_t i = 0; i < std::size(kTags); ++i)
            tfSetStreamObjectMaker(kTags[i], m_saved[i]);
    }

private:
    static constexpr uint16_t kTags[] = {tfParameterListMakerKey, tfTagMeshModel, tfTagContour, tfTagKinectDepthData,
                                         tfTagKinectImageData};
    std::vector<tfStreamObjectMaker> m_saved;
};

} // namespace tftest
