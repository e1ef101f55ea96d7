// The older 3D model file (".k3m", k3mModelFile.h) imported as a component with its 2D preview.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3mModelFile.h"
#include "document/kcdStreamBytes.h"
#include "foundation/files/utSSFile.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "tools/mcMaterialBlock.h"

namespace {

constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// Commands posted to the main window once a component came: show the 2D view, zoom every view.
constexpr int kCommandShow2dView = 32918, kCommandZoomAll = 33047;
// Flat ground at height 0 that reaches the border is the file's background, not its relief.
constexpr float kBackgroundTolerance = 0.0001f;
// Deflate packs at best about 1032 bytes into one, so a grid that would inflate from a block
// more than that many times smaller cannot be the block's; its cells are never allocated.
constexpr uint64_t kMostInflation = 1032;
constexpr uint64_t kZlibFraming = 64;

bool HasK3mExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".k3m";
}

thread_local std::string t_lastError;

bool Fail(std::string why)
{
    t_lastError = std::move(why);
    return false;
}

// Reads the named stream of the current storage whole and hands it to read through an archive
// that knows what is left; false when the stream is missing or read throws.
template <class F> bool ReadK3mStream(utSSFile& file, const char* name, F&& read)
{
    std::vector<uint8_t> bytes;
    if (!ReadStreamBytes(file, name, bytes))
        return Fail(std::string(name) + ": missing");
    MemoryArchiveStream stream(std::move(bytes));
    Archive ar(stream, Archive::Load);
    try {
        return read(ar) || (t_lastError.empty() && Fail(std::string(name) + ": damaged"));
    } catch (const std::exception& e) {
        return Fail(std::string(name) + ": " + e.what());
    }
}

// Steps into the storage, runs step, and steps out; true, without running it, for a storage the
// file does not have (missing is then set).
template <class F> bool InStorage(utSSFile& file, const char* storage, bool& missing, F&& step)
{
    missing = !file.OpenStorage(storage, kRead);
    if (missing)
        return true;
    const bool ok = step();
    file.CloseStorage();
    return ok;
}

// What a file gives: its relief (none without a version record, or when its cells cannot be had)
// placed and in the job's units, and whether a boundary came.
struct K3mContents {
    k3mVersionRecord record;
    bool hasRecord = false;
    std::unique_ptr<cmMeshModel> relief;
    bool hasVectorData = false;
    bool hasBoundary = false;
};

bool ReadPosition(Archive& ar)
{
    int32_t version = 0;
    ar >> version;
    if (version != kK3mPositionVersion)
        throw SerializeError(kK3mWrongPositionVersion);
    mcMaterialBlock block;
    block.Serialize(ar);
    uint8_t flag = 0;
    double value = 0;
    ar >> flag >> value;
    return true;
}

bool IsUsableRecord(const k3mVersionRecord& r)
{
    return std::isfinite(r.width) && std::isfinite(r.height) && std::isfinite(r.originX) && std::isfinite(r.originY) &&
           std::isfinite(r.originZ);
}

// "ViewData": the packed grid into a new relief of the record's size. The stored length is held
// against the stream before anything is made for it, and the grid's size against what that many
// bytes can inflate to. A grid whose cells cannot be had leaves no relief (true). The block is
// taken apart where it was read, without a copy: a large grid's is megabytes.
bool ReadRelief(utSSFile& file, const k3mVersionRecord& record, std::unique_ptr<cmMeshModel>& relief)
{
    std::vector<uint8_t> bytes;
    if (!ReadStreamBytes(file, "ViewData", bytes))
        return Fail("ViewData: missing");
    int32_t length = 0;
    const size_t left = bytes.size() < 4 ? 0 : bytes.size() - 4;
    if (bytes.size() >= 4)
        std::memcpy(&length, bytes.data(), 4); // little-endian, as the archive stores it
    if (length <= 0 || static_cast<size_t>(length) > left)
        return Fail("ViewData: a length of " + std::to_string(length) + " with " + std::to_string(left) +
                    " bytes left");
    if (record.columns <= 0 || record.rows <= 0)
        return true; // no cells to fill
    const uint64_t inflated = 8 + 2 * static_cast<uint64_t>(record.columns) * static_cast<uint64_t>(record.rows);
    if (inflated > kMostInflation * static_cast<uint64_t>(length) + kZlibFraming)
        return Fail("ViewData: too few bytes for the grid");
    uint8_t* packed = bytes.data() + 4;
    if (record.IsOlderLayout())
        ScrambleK3mBytes(packed, static_cast<size_t>(length));
    auto grid = std::make_unique<cmMeshModel>(record.columns, record.rows, record.width, record.height);
    if (grid->IsEmpty())
        return true;
    if (!grid->ReadPackedHeights16(packed, static_cast<size_t>(length)))
        return Fail("ViewData: the grid does not inflate to its size");
    relief = std::move(grid);
    return true;
}

bool ReadK3mContents(utSSFile& file, bool jobMetric, K3mContents& out)
{
    bool missing = false;
    if (!InStorage(file, "PositionData", missing, [&] { return ReadK3mStream(file, "Position", ReadPosition); }))
        return false;
    const bool versionRead = InStorage(file, "VersionData", missing, [&] {
        return ReadK3mStream(file, "Version", [&](Archive& ar) {
            out.record.Serialize(ar);
            return IsUsableRecord(out.record) || Fail("Version: a size or origin that is not a number");
        });
    });
    if (!versionRead)
        return false;
    out.hasRecord = !missing;
    bool fileMetric = jobMetric;
    if (out.hasRecord) {
        fileMetric = out.record.IsMetric();
        if (!InStorage(file, "ReliefData", missing, [&] { return ReadRelief(file, out.record, out.relief); }))
            return false;
    }
    if (cmMeshModel* relief = out.relief.get()) {
        const k3mVersionRecord& r = out.record;
        if (r.IsOlderLayout())
            relief->SetOrigin(-0.5f * r.width, -0.5f * r.height, 0.0f);
        else
            relief->SetOrigin(r.originX, r.originY, r.originZ);
        if (fileMetric != jobMetric)
            relief->ConvertUnits(jobMetric);
    }
    return InStorage(file, "VectorData", missing, [&] {
        out.hasVectorData = true;
        return ReadK3mStream(file, "Boundary", [&](Archive& ar) {
            int32_t version = 0;
            ar >> version;
            if (version != kK3mVectorVersion)
                throw SerializeError(kK3mWrongVectorVersion);
            // The first object of a stream is new or none. The group only has to read: the
            // relief's own cells give the component its outline, so it is not kept (nor scaled).
            const std::unique_ptr<SerialObject> group(ar.ReadObject(kdContourGroup::ThisClass()));
            out.hasBoundary = group != nullptr;
            return true;
        });
    });
}

} // namespace

const std::string& GetLastK3mError() { return t_lastError; }

void ScrambleK3mBytes(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] ^= kK3mScrambleByte;
}

void k3mVersionRecord::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << version << productName << unused3 << unused4 << unused5 << unused6 << unused7 << layout << combine
           << unused10 << columns << rows << units << width << height << originX << originY << originZ;
        return;
    }
    ar >> version;
    if (version > 1)
        throw SerializeError("ChamfrelWizardDoc::SerializeVersionInfo - wrong version");
    ar >> productName >> unused3 >> unused4 >> unused5 >> unused6 >> unused7 >> layout >> combine >> unused10 >>
        columns >> rows >> units >> width >> height >> originX >> originY >> originZ;
}

bool KorvaneCadDoc::ReadK3x_file(const std::string& path, const utPixelPoint* screenPoint, bool select)
{
    // The file's own extension chooses the reader: a folder named "x.k3m" must not.
    t_lastError.clear();
    if (!HasK3mExtension(path))
        return Fail("not a .k3m file name");
    utSSFile file;
    if (!file.Open(path, kRead))
        return Fail(file.GetOpenError());
    K3mContents contents;
    if (!ReadK3mContents(file, IsMetric(), contents))
        return false;
    file.Close();
    if (!contents.hasVectorData)
        return true;
    if (contents.hasBoundary && contents.relief && m_modelManager) {
        cmMeshModel* relief = contents.relief.get();
        relief->RemoveBackground(0.0f, utFloatGrid::NoValue, kBackgroundTolerance);
        // A relief that is background throughout gives no component; the file itself was read.
        if (!relief->IsTransparent()) {
            const cmCombineMode mode =
                contents.record.combine == 1 ? cmCombineMode::MergeLowest : cmCombineMode::MergeHeighest;
            const std::string name = std::filesystem::path(path).stem().string();
            cmInstanceNode* node =
                m_modelManager->AddComponentFromRelief(relief, mode, true, name, false, nullptr, true, false);
            if (!node)
                return Fail("the relief gives no component");
            kcCadObject* preview = FindComponentPreview(node);
            if (screenPoint)
                PlacePreviewAtScreenPoint(screenPoint, preview);
            if (select)
                SelectComponentPreview(preview);
        }
    }
    PostMainWindowCommand(kCommandShow2dView);
    PostMainWindowCommand(kCommandZoomAll);
    return true;
}
