#include "calc/models/triModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "foundation/ge/geArchive.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

CALVORA_IMPLEMENT_SERIAL(triModel, k3dDrawable, 1)

namespace {

constexpr int32_t kModelVersion = 2;
constexpr unsigned kInformationFlags = 0x80;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kXAxisColour = 200;   // RGB 200, 0, 0
constexpr uint32_t kYAxisColour = 38400; // RGB 0, 150, 0

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

double Distance(const triVertex& a, const triVertex& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

triModel::triModel() = default;
triModel::~triModel() = default;

void triModel::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kModelVersion << m_name << m_colour;
        SerializeGeMatrix4(ar, m_transform);
        ar << m_showAxes << int32_t(m_meshes.size());
        for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
            ar.WriteObject(mesh.get());
        ar << m_wireframeColour << m_wireframe;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kModelVersion, "triModel");
    ar >> m_name >> m_colour;
    SerializeGeMatrix4(ar, m_transform);
    int32_t count = 0;
    ar >> m_showAxes >> count;
    m_meshes.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<triIndexedTriMesh> mesh(ar.ReadObjectAs<triIndexedTriMesh>());
        if (mesh && !ar.LastReadWasNew()) {
            (void)mesh.release(); // owned by the model that read it first
            throw SerializeError("triModel::Serialize - shared mesh");
        }
        if (mesh && !mesh->HasFaces()) {
            ar.ForgetObject(mesh.get());
            continue;
        }
        AddMesh(std::move(mesh));
    }
    m_wireframe = false;
    m_wireframeColour = 0;
    if (version >= 2)
        ar >> m_wireframeColour >> m_wireframe;
    InvalidateAllBounds();
}

bool triModel::Draw(IKorvaneGraphicsView* view)
{
    if (!view)
        return false;
    view->PushTransform(m_transform);
    if (m_wireframe) {
        view->SetDepthTest(false);
        view->SetFacesAsOutlines(true);
        view->SetColourMaterial(true);
        view->SetColour(int32_t(m_wireframeColour));
    } else {
        view->SetLighting(true);
        view->SetDepthTest(true);
        view->SetFacesAsOutlines(false);
        view->SetTwoSidedLighting(true);
        view->SetColourMaterial(true);
        view->SetColour(int32_t(m_colour));
    }
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        view->DrawIndexedTriangles(mesh->GetVertices().GetData(), mesh->GetFaces(), mesh->GetFaceCount());
    view->PopTransform();
    view->SetColour(int32_t(kWhite));
    view->SetTwoSidedLighting(false);
    view->SetColourMaterial(false);
    view->SetDepthTest(false);
    view->SetLighting(false);

    const geBox3& bounds = GetBounds();
    if (m_showAxes && !bounds.isUnset()) {
        const double d = std::min(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y) / 2;
        k3dArrow arrow;
        arrow.length = d;
        const double shape[7] = {0.1, 0.2, 0.1, 0.1 * d, 0.1 * d, 0.1 * d, 0.1};
        std::copy(std::begin(shape), std::end(shape), arrow.shape);
        arrow.solid = true;
        arrow.start = gePoint3(bounds.min.x, bounds.min.y - 0.3 * d, bounds.min.z);
        arrow.colour = kXAxisColour;
        view->DrawXArrow(arrow);
        arrow.start = gePoint3(bounds.min.x - 0.3 * d, bounds.min.y, bounds.min.z);
        arrow.colour = kYAxisColour;
        view->DrawYArrow(arrow);
    }
    return true;
}

void triModel::ComputeBounds()
{
    geBox3 box;
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes) {
        const geBox3& bounds = mesh->GetBounds();
        if (!bounds.isUnset()) {
            box.extend(bounds.min.x, bounds.min.y, bounds.min.z);
            box.extend(bounds.max.x, bounds.max.y, bounds.max.z);
        }
    }
    if (!box.isUnset())
        SetCachedBounds(box);
}

void triModel::InvalidateAllBounds()
{
    InvalidateBounds();
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        mesh->InvalidateBounds();
}

void triModel::AddMesh(std::unique_ptr<triIndexedTriMesh> mesh)
{
    if (!mesh || !mesh->HasFaces())
        return;
    m_meshes.push_back(std::move(mesh));
    InvalidateBounds();
}

int64_t triModel::GetTriangleCount() const
{
    int64_t count = 0;
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        count += mesh->GetFaceCount();
    return count;
}

bool triModel::ForEachTriangle(triTriangleCallback callback, void* context) const
{
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        if (!mesh->ForEachTriangle(callback, context))
            return false;
    return true;
}

void triModel::Transform(const geMatrix4& matrix, bool recompute)
{
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        mesh->Transform(matrix, recompute);
    InvalidateBounds();
}

void triModel::ComputeNormals()
{
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        mesh->ComputeFaceNormals();
}

triIndexedTriMesh* triModel::FindMesh(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (const std::unique_ptr<triIndexedTriMesh>& mesh : m_meshes)
        if (SameTextIgnoringCase(mesh->GetName(), name))
            return mesh.get();
    return nullptr;
}

bool triModel::RemoveMeshes(const std::string& name)
{
    if (name.empty() || m_meshes.empty())
        return false;
    const size_t before = m_meshes.size();
    std::erase_if(m_meshes, [&](const std::unique_ptr<triIndexedTriMesh>& mesh) {
        return SameTextIgnoringCase(mesh->GetName(), name);
    });
    if (m_meshes.size() == before)
        return false;
    InvalidateBounds();
    return true;
}

std::unique_ptr<triModel> triModel::LoadModelFile(const std::string& path, int kind, utProgressBar* progress)
{
    auto model = std::make_unique<triModel>();
    bool read = false;
    if (kind == kStlFile) {
        read = model->ReadStl(path, progress);
    } else if (kind == kOffFile) {
        read = model->ReadOff(path);
    } else if (kind == kRhinoFile) {
        bool readOk = false, fromBreps = false, plain = false;
        read = model->Read3dm(path, true, readOk, fromBreps, plain, progress);
        if (readOk && !fromBreps && !plain)
            ShowMessage(LoadStringId(917), kInformationFlags);
    }
    if (!read)
        return nullptr;
    model->SetName(std::filesystem::path(path).stem().string());
    return model;
}

void triReportNonFiniteTriangles(int64_t count)
{
    if (count > 0)
        ShowMessage(std::to_string(count) + " triangles with corners that are not numbers were left out of the model.",
                    kInformationFlags);
}

std::unique_ptr<triIndexedTriMesh> triConvertPolygonMesh(const std::vector<triVertex>& vertices,
                                                         const std::vector<std::array<int32_t, 4>>& faces,
                                                         int64_t* leftOut)
{
    int64_t faceCount = 0, vertexCount = 0;
    for (const std::array<int32_t, 4>& face : faces) {
        for (int32_t index : face)
            if (index < 0 || size_t(index) >= vertices.size())
                return nullptr;
        const bool quad = face[2] != face[3];
        faceCount += quad ? 2 : 1;
        vertexCount += quad ? 4 : 3;
    }
    if (faceCount == 0 || faceCount >= triIndexedTriMesh::kMaxFaces || vertexCount >= triVertexArray::kMaxCount)
        return nullptr;
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(faceCount), uint32_t(vertexCount));
    if (!mesh->HasFaces())
        return nullptr;
    triFace* out = mesh->GetFaces();
    triVertexArray& corners = mesh->GetVertices();
    int32_t next = 0;
    const auto addFace = [&](int32_t a, int32_t b, int32_t c) {
        *out++ = triFace{{next + a, next + b, next + c}, {0, 0, 0}};
    };
    for (const std::array<int32_t, 4>& face : faces) {
        const bool quad = face[2] != face[3];
        const int own = quad ? 4 : 3;
        for (int k = 0; k < own; ++k)
            corners[size_t(next + k)] = vertices[size_t(face[k])];
        if (!quad) {
            addFace(0, 1, 2);
        } else if (Distance(vertices[size_t(face[1])], vertices[size_t(face[3])]) <
                   Distance(vertices[size_t(face[0])], vertices[size_t(face[2])])) {
            addFace(1, 2, 3);
            addFace(1, 3, 0);
        } else {
            addFace(0, 1, 2);
            addFace(0, 2, 3);
        }
        next += own;
    }
    mesh->InvalidateBounds();
    const int32_t removed = mesh->RemoveNonFiniteFaces();
    if (leftOut)
        *leftOut += removed;
    if (mesh->GetFaceCount() == 0)
        return nullptr;
    mesh->MergeVertices(false);
    mesh->ComputeFaceNormals();
    return mesh;
}
