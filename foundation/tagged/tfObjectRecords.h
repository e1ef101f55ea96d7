#pragma once
// Records that carry one object of a higher library in its own stream form: a component height
// grid, a contour, a depth-camera frame or colour image. The format knows only the record around
// the object; the object's library implements tfStreamObject and, for reading, installs a maker
// of empty objects for the tag (tfSetStreamObjectMaker). A record that was read owns its object
// until it is taken; a record built over an object for writing only borrows it.

#include <cstdint>
#include <memory>

#include "foundation/tagged/tfTaggedRecord.h"

class tfStreamObject {
public:
    virtual ~tfStreamObject();
    // Gets the object ready to be written (a height grid compresses its cells); false on failure.
    virtual bool PrepareWrite() { return true; }
    // The byte size of the stream form as last prepared.
    virtual uint32_t GetStreamSize() = 0;
    virtual int WriteToStream(tfStreamIO* stream) = 0;
    // Fills an empty object from the stream; a tagged-format code.
    virtual int ReadFromStream(tfStreamIO* stream) = 0;
    // True when there is nothing worth storing (a parameter list without parameters).
    virtual bool IsEmpty() const { return false; }
};

using tfStreamObjectMaker = std::unique_ptr<tfStreamObject> (*)();
// Installs the maker of empty objects for a record tag and returns the one it replaces; none
// leaves records of that tag unreadable (their reader fails with tfErrMemory).
tfStreamObjectMaker tfSetStreamObjectMaker(uint16_t tag, tfStreamObjectMaker maker);
// The maker of empty objects for a tag, or none.
tfStreamObjectMaker tfGetStreamObjectMaker(uint16_t tag);
// The key under which the parameter lists of component nodes are made (no record has tag 0).
constexpr uint16_t tfParameterListMakerKey = 0;

class tfObjectRecord : public tfTaggedRecord {
public:
    // Borrows object, which may be none.
    tfObjectRecord(uint16_t tag, uint16_t id, tfStreamObject* object);
    ~tfObjectRecord() override;
    // tfErrNothing without an object.
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override;
    // tfErrNotEmpty when an object is held; the object read is kept only on tfOK.
    int ReadPayload(tfStreamIO* stream);

    tfStreamObject* GetObject() const { return m_object; }
    bool OwnsObject() const { return m_owned; }
    // The owned object to the caller; none when the record only borrows one or holds none.
    std::unique_ptr<tfStreamObject> TakeObject();

protected:
    tfStreamObject* m_object;
    bool m_owned = false;
};

class tfContourRecord : public tfObjectRecord {
public:
    explicit tfContourRecord(tfStreamObject* contour = nullptr) : tfObjectRecord(tfTagContour, 0, contour) {}
    tfStreamObject* GetContour() const { return m_object; }
};

// The height grid's write data is made when the record is built, or first sized after it was
// read, to know its size, and again for each write, before the header, so that the header
// announces the size that follows; failures are shown to the user.
class tfMeshModelRecord : public tfObjectRecord {
public:
    explicit tfMeshModelRecord(tfStreamObject* model = nullptr);
    // PrepareWrite, then WritePrepared.
    int Write(tfStreamIO* stream) override;
    // Makes fresh write data for the next WritePrepared: tfErrNothing without a grid, tfErrMemory
    // (with the message shown) when it cannot be made. A record that holds this one prepares it
    // before writing its own header, whose size counts this record's.
    int PrepareWrite();
    // Writes the record from the write data made last, without making it again.
    int WritePrepared(tfStreamIO* stream);
    // The size a write makes: 0 without a grid or when its write data could not be made. A grid
    // that has none yet (one that was read) has it made first.
    uint32_t GetSize() override { return CalculateRecordSize(); }
    uint32_t CalculateRecordSize();
    bool CreateWriteData();
    std::unique_ptr<tfStreamObject> TakeModel() { return TakeObject(); }

private:
    bool m_prepared = false; // write data made, not since failed
    bool m_writeDataFailed = false;
};

class tfKinectDepthDataRecord : public tfObjectRecord {
public:
    // The id chooses the frame: 0 the first depth frame, any other the second.
    explicit tfKinectDepthDataRecord(tfStreamObject* data = nullptr, uint16_t id = 0)
        : tfObjectRecord(tfTagKinectDepthData, id, data)
    {
    }
    std::unique_ptr<tfStreamObject> TakeData() { return TakeObject(); }
};

class tfKinectImageDataRecord : public tfObjectRecord {
public:
    explicit tfKinectImageDataRecord(tfStreamObject* data = nullptr) : tfObjectRecord(tfTagKinectImageData, 0, data) {}
    std::unique_ptr<tfStreamObject> TakeData() { return TakeObject(); }
};
