/*
 * Carries one height grid, owned or borrowed, to and from a tagged stream; PrepareWrite packs the
 * heights into m_pack and WriteToStream sends that copy, so pack again after the grid changes.
 */
#include "components/cmMeshModelStream.h"

#include "foundation/tagged/tfTaggedRecord.h"

// m_owned must be declared before m_model, which is initialised from it.
cmMeshModelStream::cmMeshModelStream() : m_owned(std::make_unique<cmMeshModel>()), m_model(m_owned.get()) {}

cmMeshModelStream::cmMeshModelStream(cmMeshModel* model) : m_model(model) {}

cmMeshModelStream::~cmMeshModelStream() = default;

bool cmMeshModelStream::PrepareWrite()
{
    m_pack.Release();
    if (!m_model)
        return false;
    // A stored grid carries no NaN and a fresh range, as in a node's archive record.
    m_model->CheckValid();
    return m_model->WriteToArchive(m_pack);
}

int cmMeshModelStream::WriteToStream(tfStreamIO* stream)
{
    if (!m_model)
        return tfErrNothing;
    return m_model->WriteToStream(m_pack, stream);
}

int cmMeshModelStream::ReadFromStream(tfStreamIO* stream)
{
    if (!m_model)
        return tfErrNothing;
    return m_model->ReadFromStream(stream);
}

std::unique_ptr<cmMeshModel> cmMeshModelStream::TakeModel()
{
    // A borrowed grid is not handed out and stays attached.
    if (!m_owned)
        return nullptr;
    // Later reads and writes then fail instead of touching a grid the caller now owns.
    m_model = nullptr;
    return std::move(m_owned);
}

std::unique_ptr<tfStreamObject> cmMeshModelStream::Make() { return std::make_unique<cmMeshModelStream>(); }
