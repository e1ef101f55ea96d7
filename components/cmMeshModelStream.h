#pragma once
// A height grid as the object of the tagged format's mesh-model record: preparing a write
// validates and packs the grid, and the record then writes the packed form; reading fills the
// grid. The grid is owned (one made for reading) or borrowed (one being written).

#include <memory>

#include "components/cmMeshModel.h"
#include "foundation/tagged/tfObjectRecords.h"

class cmMeshModelStream : public tfStreamObject {
public:
    // Owns a new empty grid.
    cmMeshModelStream();
    // Borrows the grid, which must outlive this object.
    explicit cmMeshModelStream(cmMeshModel* model);
    ~cmMeshModelStream() override;

    bool PrepareWrite() override;
    uint32_t GetStreamSize() override { return cmMeshModel::GetStreamSize(m_pack); }
    int WriteToStream(tfStreamIO* stream) override;
    int ReadFromStream(tfStreamIO* stream) override;

    cmMeshModel* GetModel() const { return m_model; }
    // The owned grid to the caller; none for a borrowed one.
    std::unique_ptr<cmMeshModel> TakeModel();

    // The maker of empty objects that the mesh-model records read into.
    static std::unique_ptr<tfStreamObject> Make();

private:
    std::unique_ptr<cmMeshModel> m_owned;
    cmMeshModel* m_model;
    cmPackedHeights m_pack;
};
