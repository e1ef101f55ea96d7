#pragma once
// Older machining model files (".k3d") and photo-carving files (".fln") written with the
// program's own archive and compound-file writers, stream by stream, so that tests and fuzz seeds
// can build each file of the readers' tables and damage any one stream of it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/params/utParameterList.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace olderfiles {

using Bytes = std::vector<uint8_t>;
// Streams by path ("MachiningData/MachiningData_0/Relief"); a path ending in "/" is a storage alone.
using Streams = std::vector<std::pair<std::string, Bytes>>;

constexpr unsigned kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

template <class Write> Bytes Stored(Write write)
{
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        write(ar);
    }
    return stream.Bytes();
}

inline std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

inline bool WriteCompound(const std::filesystem::path& path, const Streams& streams)
{
    utSSFile file;
    if (!file.Create(path.string(), kCreateMode))
        return false;
    for (const auto& [name, bytes] : streams) {
        const std::vector<std::string> parts = SplitPath(name);
        while (file.GetStorageDepth() > 1)
            file.CloseStorage();
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            if (!file.OpenStorage(parts[i], kCreateMode) && !file.CreateStorage(parts[i], true, kCreateMode))
                return false;
        if (parts.back().empty())
            continue;
        CompoundStreamFile stream;
        if (!file.CreateStream(parts.back(), stream, kCreateMode))
            return false;
        stream.Write(bytes.data(), bytes.size());
        if (!stream.Close())
            return false;
    }
    while (file.GetStorageDepth() > 1)
        file.CloseStorage();
    return file.Close();
}

inline Streams Without(Streams streams, const std::string& prefix)
{
    std::erase_if(streams, [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
    return streams;
}

inline Streams With(Streams streams, const std::string& name, Bytes bytes)
{
    for (auto& entry : streams)
        if (entry.first == name) {
            entry.second = std::move(bytes);
            return streams;
        }
    streams.emplace_back(name, std::move(bytes));
    return streams;
}

// The "Version" stream: the header version and a header with every key (or without "Author").
inline Bytes K3dVersion(int32_t headerVersion = 1, int32_t product = 5, int32_t major = 1, bool allKeys = true)
{
    utParameterList header;
    header.SetInt("ParametersVersion", 1);
    header.SetString("ProgramName", "Calvora");
    header.SetString("ProgramVersion", "1.0");
    header.SetString("BuildDate", "Jan 1 2010");
    if (allKeys)
        header.SetString("Author", "Calvora");
    header.SetInt("ProductId", product);
    header.SetInt("MajorVersion", major);
    header.SetInt("MinorVersion", 0);
    return Stored([&](Archive& ar) {
        ar << headerVersion;
        ar.WriteObject(&header);
    });
}

inline Bytes MaterialObject(const mcMaterialBlock& block)
{
    return Stored([&](Archive& ar) {
        ar << int32_t(1);
        ar.WriteObject(&block);
    });
}

// A 90 degree V-bit toolpath in millimetres: a plunge to -2 at (x0, y0), a feed to (x1, y0), a
// retract; named as given.
inline std::unique_ptr<mcToolpath> CarvingToolpath(const std::string& name, float x0 = 10, float y0 = 10, float x1 = 30)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 20.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 1.0;
    auto toolpath =
        std::make_unique<mcToolpath>(name, std::make_unique<mcVBitTool>(90.0, data), mcToolpathPosData(), nullptr);
    int32_t size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        uint8_t* b = nullptr;
        std::unique_ptr<uint8_t[]> buffer;
        if (pass == 1) {
            buffer = std::make_unique<uint8_t[]>(size_t(size));
            b = buffer.get();
        }
        int32_t at = 0;
        at += WritePointRecord(mrStart, 0, 0, 20, b, at);
        at += WriteLineRecord(mrRapid, 0, 0, 20, x0, y0, 5, b, at);
        at += WriteLineRecord(mrPlunge, x0, y0, 5, x0, y0, -2, b, at);
        at += WriteLineRecord(mrFeed, x0, y0, -2, x1, y0, -2, b, at);
        at += WriteLineRecord(mrRetract, x1, y0, -2, x1, y0, 5, b, at);
        at += WritePointRecord(mrEnd, x1, y0, 5, b, at);
        size = at;
        if (pass == 1)
            toolpath->SetMoves(std::move(buffer), size);
    }
    return toolpath;
}

inline Bytes ToolpathPart(const mcToolpath* toolpath, int32_t version = 1)
{
    return Stored([&](Archive& ar) {
        ar << version;
        ar.WriteObject(toolpath);
    });
}

// A relief of columns x rows cells over width x height from (x, y): heights from the function,
// 9999999 where it gives that.
template <class Height> std::unique_ptr<rlfDrawableRelief> Relief(int columns, int rows, double width, double height,
                                                                  float x, float y, Height heightAt)
{
    auto relief = std::make_unique<rlfDrawableRelief>(columns, rows, width, height);
    relief->SetOrigin(x, y, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            relief->SetHeight(c, r, heightAt(c, r));
    return relief;
}

inline Bytes ReliefPart(const cmMeshModel& relief, int32_t version = 1)
{
    const auto* object = dynamic_cast<const SerialObject*>(&relief);
    return Stored([&](Archive& ar) {
        ar << version;
        ar.WriteObject(object);
    });
}

inline Bytes BoundaryPart(const std::vector<gePoint2>& corners, int32_t version = 1)
{
    kdContourGroup group(true);
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D(corners.front());
    for (size_t i = 1; i < corners.size(); ++i)
        contour->LineTo2D(corners[i]);
    contour->LineTo2D(corners.front());
    group.AddContour(std::move(contour));
    return Stored([&](Archive& ar) {
        ar << version;
        ar.WriteObject(&group);
    });
}

inline Bytes MachiningSide(int32_t side = 2, int32_t last = 0, int32_t version = 1)
{
    return Stored([&](Archive& ar) { ar << version << std::string("Side") << int32_t(0) << side << last; });
}

inline Bytes Ints(std::initializer_list<int32_t> values)
{
    return Stored([&](Archive& ar) {
        for (int32_t v : values)
            ar << v;
    });
}

// A ".k3d" with one machining set: a 4 x 3 relief over (0, 0)-(40, 30), a rectangle boundary and
// one finishing toolpath "Finish" (the count as given), in millimetres zeroed on the surface.
inline Streams K3dStreams(const mcMaterialBlock& block, const mcToolpath& finishing, int32_t count = 1)
{
    auto relief = Relief(4, 3, 40, 30, 0, 0, [](int c, int r) { return float(c + r); });
    return {
        {"Version", K3dVersion()},
        {"MaterialData/MaterialBlock", MaterialObject(block)},
        {"MachiningData/MachiningDataInfo", Ints({1, count})},
        {"MachiningData/MachiningData_0/Relief", ReliefPart(*relief)},
        {"MachiningData/MachiningData_0/Boundary", BoundaryPart({{0, 0}, {40, 0}, {40, 30}, {0, 30}})},
        {"MachiningData/MachiningData_0/Finishing_0", ToolpathPart(&finishing)},
        {"MachiningData/MachiningData_0/MachiningSideInfo", MachiningSide()},
        {"ApplicationData/", {}},
    };
}

// The photograph's stream: format code, byte count and the PNG bytes.
inline Bytes ImageStream(const KorvaneImage& image)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, KorvaneImage::FormatPng))
        return {};
    Bytes bytes = Stored([&](Archive& ar) {
        ar << int32_t(KorvaneImage::FormatPng) << size;
        ar.Write(block, size_t(size));
    });
    KorvaneImage::FreeMemory(block);
    return bytes;
}

inline Bytes BlockForm(mcMaterialBlock block)
{
    return Stored([&](Archive& ar) { block.Serialize(ar); });
}

// An ".fln" with a 4 x 4 photograph, its mask (the cells of the first row without data) and the
// toolpath.
inline Streams FlnStreams(const mcMaterialBlock& block, const KorvaneImage& photograph, const cmMeshModel& mask,
                          const mcToolpath* toolpath)
{
    const auto* maskObject = dynamic_cast<const SerialObject*>(&mask);
    Streams streams = {
        {"FotolynData/Data", Ints({1})},
        {"FotolynData/MaterialSize", BlockForm(block)},
        {"FotolynData/Simulation", Ints({1})},
        {"FotolynData/ToolpathParameters", Ints({1})},
        {"FotolynData/Tools", Ints({1})},
        {"ReliefData/LithoRelief", Stored([&](Archive& ar) { ar.WriteObject(maskObject); })},
        {"ImageData/LithoImage", ImageStream(photograph)},
    };
    if (toolpath)
        streams.emplace_back("ToolpathData/Toolpath", ToolpathPart(toolpath, 7));
    return streams;
}

} // namespace olderfiles
