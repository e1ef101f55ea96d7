#pragma once
// The records of the component tree in a clipart file: a model instance (its properties and its
// master model's id), a group (its properties and its members' ids), a distorted instance (with
// its envelope contour as a nested contour record) and a master model (a nested model-instance
// record and a nested height-grid record).

#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "foundation/tagged/tfNodeProperties.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfTaggedRecord.h"

class tfModelInstanceInfoRecord : public tfTaggedRecord, public tfNodeProperties {
public:
    tfModelInstanceInfoRecord();
    tfModelInstanceInfoRecord(const tfNodeProperties& properties, const GUID& master);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + GetTaggedSize() + 16; }
    int ReadPayload(tfStreamIO* stream);

    GUID master = GUID::Null();
};

class tfGroupInstanceInfoRecord : public tfTaggedRecord, public tfNodeProperties {
public:
    tfGroupInstanceInfoRecord();
    tfGroupInstanceInfoRecord(const tfNodeProperties& properties, std::vector<GUID> members);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override
    {
        return HeaderSize + 4 + GetTaggedSize() + 16 * static_cast<uint32_t>(members.size());
    }
    int ReadPayload(tfStreamIO* stream);

    std::vector<GUID> members;
};

class tfDistortedInstanceInfoRecord : public tfTaggedRecord, public tfNodeProperties {
public:
    tfDistortedInstanceInfoRecord();
    // Borrows the envelope contour.
    tfDistortedInstanceInfoRecord(const tfNodeProperties& properties, const GUID& master, double value,
                                  const geMatrix3& transform, tfStreamObject* envelope, const uint32_t corners[4]);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return 122 + GetTaggedSize() + contour.GetSize(); }
    int ReadPayload(tfStreamIO* stream);

    GUID master = GUID::Null();
    double value = 0.0;
    geMatrix3 transform = geMatrix3::identity();
    uint32_t corners[4] = {0, 0, 0, 0};
    tfContourRecord contour;
};

class tfMasterModelRecord : public tfTaggedRecord {
public:
    tfMasterModelRecord();
    // The properties with a null master id, and a height-grid record over the borrowed model.
    tfMasterModelRecord(const tfNodeProperties& properties, tfStreamObject* model);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + instance.GetSize() + model.GetSize(); }
    int ReadPayload(tfStreamIO* stream);

    tfModelInstanceInfoRecord instance;
    tfMeshModelRecord model;
};
