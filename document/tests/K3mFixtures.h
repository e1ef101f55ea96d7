#pragma once
// Older model files (".k3m") and files with previews (tagged files with and without a thumbnail),
// written with the program's own compound-file layer, archive and encoders, for the tests, the
// fuzz seeds and the benchmarks.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/k3mModelFile.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "tools/mcMaterialBlock.h"

namespace k3mfiles {

using Bytes = std::vector<uint8_t>;

// The packed grid: minimum, range and the 16-bit samples, deflated (not scrambled).
inline Bytes PackHeights(float minimum, float range, const std::vector<uint16_t>& samples)
{
    Bytes raw(8 + 2 * samples.size());
    std::memcpy(raw.data(), &minimum, 4);
    std::memcpy(raw.data() + 4, &range, 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        raw[8 + 2 * i] = static_cast<uint8_t>(samples[i]);
        raw[9 + 2 * i] = static_cast<uint8_t>(samples[i] >> 8);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

// What a ".k3m" file holds; an empty optional leaves the storage out, an empty stream bytes
// block leaves the storage without its stream.
struct K3mFile {
    k3mVersionRecord record;
    std::optional<int32_t> positionVersion; // "PositionData" with a "Position" of this version
    bool positionWithoutStream = false;     // "PositionData" alone
    std::vector<uint16_t> samples;          // columns x rows, row by row
    float minimum = 0.0f, range = 0.0f;
    bool withRelief = true;                   // "ReliefData"/"ViewData"
    std::optional<int32_t> viewLength;        // a stored length other than the block's
    std::optional<uint8_t> scrambleWith;      // exclusive-or the packed bytes with this, not by layout
    bool withVersion = true;                  // "VersionData"/"Version"
    std::optional<int32_t> vectorVersion = 1; // "VectorData"/"Boundary" of this version
    bool withBoundaryGroup = true;            // a group in "Boundary", else a null object
    bool boundaryWithoutStream = false;       // "VectorData" alone
};

// A record of columns x rows over width x height, millimetres, stored origin (x, y, z).
inline k3mVersionRecord Record(int columns, int rows, float width, float height, int layout = 1)
{
    k3mVersionRecord r;
    r.productName = "Chamfrel Wizard";
    r.unused5 = r.unused6 = r.productName;
    r.layout = layout;
    r.columns = columns;
    r.rows = rows;
    r.width = width;
    r.height = height;
    r.originX = 10.0f;
    r.originY = 20.0f;
    r.originZ = 1.5f;
    return r;
}

inline Bytes Stored(void (*write)(Archive&, const K3mFile&), const K3mFile& file)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    write(ar, file);
    return stream.Bytes();
}

// The stream bytes of a ".k3m" file by stream, as the writer puts them.
inline Bytes VersionBytes(const K3mFile& f)
{
    return Stored([](Archive& ar, const K3mFile& file) { k3mVersionRecord(file.record).Serialize(ar); }, f);
}

inline Bytes ViewBytes(const K3mFile& f)
{
    Bytes packed = PackHeights(f.minimum, f.range, f.samples);
    if (f.scrambleWith) {
        for (uint8_t& b : packed)
            b ^= *f.scrambleWith;
    } else if (f.record.IsOlderLayout()) {
        ScrambleK3mBytes(packed.data(), packed.size());
    }
    const auto length = static_cast<uint32_t>(f.viewLength.value_or(static_cast<int32_t>(packed.size())));
    Bytes bytes = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    bytes.resize(4 + packed.size());
    std::copy(packed.begin(), packed.end(), bytes.begin() + 4);
    return bytes;
}

inline bool WriteStream(utSSFile& out, const char* storage, const char* name, const Bytes* bytes)
{
    constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (!out.CreateStorage(storage, true, kCreate))
        return false;
    bool ok = true;
    if (bytes) {
        CompoundStreamFile stream;
        ok = out.CreateStream(name, stream, kCreate);
        if (ok && !bytes->empty())
            stream.Write(bytes->data(), bytes->size());
        ok = ok && stream.Close();
    }
    return out.CloseStorage() && ok;
}

inline bool WriteK3mFile(const std::filesystem::path& path, const K3mFile& f)
{
    constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    utSSFile out;
    if (!out.Create(path.string(), kCreate))
        return false;
    bool ok = true;
    if (f.positionVersion || f.positionWithoutStream) {
        const Bytes position = Stored(
            [](Archive& ar, const K3mFile& file) {
                mcMaterialBlock block;
                block.SetBlock(true, 300, 200, 12, 0, {0, 0}, 0);
                ar << file.positionVersion.value_or(1);
                block.Serialize(ar);
                ar << uint8_t(1) << 2.5;
            },
            f);
        ok = ok && WriteStream(out, "PositionData", "Position", f.positionWithoutStream ? nullptr : &position);
    }
    if (f.withVersion) {
        const Bytes version = VersionBytes(f);
        ok = ok && WriteStream(out, "VersionData", "Version", &version);
    }
    if (f.withRelief) {
        const Bytes view = ViewBytes(f);
        ok = ok && WriteStream(out, "ReliefData", "ViewData", &view);
    }
    if (f.vectorVersion) {
        const Bytes boundary = Stored(
            [](Archive& ar, const K3mFile& file) {
                ar << *file.vectorVersion;
                if (!file.withBoundaryGroup) {
                    ar.WriteObject(nullptr);
                    return;
                }
                kdContourGroup group;
                auto contour = std::make_unique<kdContour>(0.01);
                contour->AddLine2D({0, 0}, {file.record.width, 0}, kdSpan::TypeLine);
                contour->AddLine2D({file.record.width, 0}, {0, file.record.height}, kdSpan::TypeLine);
                contour->AddLine2D({0, file.record.height}, {0, 0}, kdSpan::TypeLine);
                group.AddContour(std::move(contour));
                ar.WriteObject(&group);
            },
            f);
        ok = ok && WriteStream(out, "VectorData", "Boundary", f.boundaryWithoutStream ? nullptr : &boundary);
    }
    return out.Close() && ok;
}

// A 3 x 2 relief: a bump of samples 1 (the minimum), 65001 (minimum + range) and between, with
// one cell without data.
inline K3mFile SmallK3m(int layout)
{
    K3mFile f;
    f.record = Record(3, 2, 3.0f, 2.0f, layout);
    f.minimum = 1.0f;
    f.range = 4.0f;
    f.samples = {1, 65001, 32501, 0, 16251, 65001};
    return f;
}

// The picture's bytes in a format (PNG or GIF): a width x height gradient with a clear corner.
inline Bytes PictureBytes(int width, int height, int32_t format, bool withAlpha)
{
    KorvaneImage image(width, height, withAlpha ? 32 : 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelColor(x, y,
                                {uint8_t(40 + 200 * x / width), uint8_t(30 + 200 * y / height), 90,
                                 uint8_t(x == 0 && y == 0 ? 0 : 255)},
                                true);
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, format))
        return {};
    Bytes bytes(block, block + size);
    KorvaneImage::FreeMemory(block);
    return bytes;
}

// A tagged file with an identifier, a time and, when given, the thumbnail record (tag 6, id 1).
inline bool WriteTaggedFile(const std::filesystem::path& path, const Bytes* thumbnail)
{
    tfTaggedFile file;
    if (file.Add(std::make_unique<tfFileIdentifierRecord>()) != tfOK ||
        file.Add(std::make_unique<tfTimeRecord>(0)) != tfOK)
        return false;
    if (thumbnail &&
        file.Add(std::make_unique<tfThumbnailRecord>(1, uint32_t(thumbnail->size()), thumbnail->data())) != tfOK)
        return false;
    return file.Save(path);
}

// A job file's preview storage as the job file writer lays it out, either preview optional.
inline bool WritePreviewJob(const std::filesystem::path& path, const Bytes* gif, const Bytes* png)
{
    constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    utSSFile out;
    if (!out.Create(path.string(), kCreate) || !out.CreateStorage("PreviewData", true, kCreate))
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : {std::pair{"Preview2D_GIF", gif}, std::pair{"Preview3D_PNG", png}}) {
        if (!bytes)
            continue;
        CompoundStreamFile stream;
        ok = ok && out.CreateStream(name, stream, kCreate);
        if (ok)
            stream.Write(bytes->data(), bytes->size());
        ok = ok && stream.Close();
    }
    return out.CloseStorage() && out.Close() && ok;
}

} // namespace k3mfiles
