// The stored forms of the height grid: the write data, its LZMA packing, the archive form inside
// a node's record, the tagged-stream form of clipart files and the older 16-bit zlib block.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <zlib.h>

#include "components/cmMeshModel.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "foundation/text/utMessages.h"
#include "platform/Archive.h"

static_assert(std::endian::native == std::endian::little, "the write data is copied as little-endian words");

namespace {

constexpr float NoValue = utFloatGrid::NoValue;

constexpr uint32_t HeaderSize = 64; // format 2, and format 1 up to its tile records
constexpr uint32_t TiledHeaderSize = 72;
constexpr uint32_t TileSize = 16;
// Grids of this many cells or more cannot be held (the float grid's limit).
constexpr int64_t CellLimit = int64_t(1) << 30;
// Stored bytes are read this much at a time, so that a damaged size fails at the end of the
// stream before it costs memory.
constexpr size_t ReadPiece = size_t(1) << 20;

// Header words by offset / 4.
enum HeaderWord {
    WordFormat,
    WordCount,
    WordColumns,
    WordRows,
    WordTilesAcross,
    WordTilesDown,
    WordRealWidth,
    WordRealHeight,
    WordCellSizeX,
    WordCellSizeY,
    WordOriginX,
    WordOriginY,
    WordZBase,
    WordMinZ,
    WordMaxZ,
    WordMarker,        // format 1: the tile size
    WordBytesPerValue, // format 1 only
    WordTiledCheck,    // format 1 only: 15
};

uint32_t ReadU32(const uint8_t* bytes, int word)
{
    uint32_t v;
    std::memcpy(&v, bytes + 4 * word, 4);
    return v;
}

float ReadF32(const uint8_t* bytes, int word)
{
    float v;
    std::memcpy(&v, bytes + 4 * word, 4);
    return v;
}

// Reads size bytes through read(buffer, count) in pieces, the buffer growing only with what was
// read; false as soon as a piece fails.
template <class ReadFn> bool ReadInPieces(std::vector<uint8_t>& bytes, uint64_t size, ReadFn&& read)
{
    bytes.clear();
    while (bytes.size() < size) {
        const size_t start = bytes.size();
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - start, std::max(ReadPiece, start)));
        bytes.resize(start + piece);
        if (!read(bytes.data() + start, piece))
            return false;
    }
    return true;
}

std::string CompressError(int result)
{
    switch (result) {
    case 2: return "cmMeshModel::WriteToArchive - LZMA insufficient memory";
    case 5: return "cmMeshModel::WriteToArchive - LZMA incorrect parameter";
    case 7: return "cmMeshModel::WriteToArchive - LZMA output buffer overflow";
    case 12: return "cmMeshModel::WriteToArchive - LZMA thread error";
    default: return "cmMeshModel::WriteToArchive - LZMA unknown return value";
    }
}

const char* const ShortData = "cmMeshModel::InitialiseFromWriteData - LZMA data ends before the stored size";

std::string UncompressError(int result)
{
    switch (result) {
    case 1: return "cmMeshModel::InitialiseFromWriteData - LZMA error in data";
    case 2: return "cmMeshModel::InitialiseFromWriteData - LZMA insufficient memory";
    case 5: return "cmMeshModel::InitialiseFromWriteData - LZMA incorrect parameter";
    case 6: return ShortData;
    case 7: return "cmMeshModel::InitialiseFromWriteData - LZMA output buffer overflow";
    case 12: return "cmMeshModel::InitialiseFromWriteData - LZMA thread error";
    default: return "cmMeshModel::InitialiseFromWriteData - LZMA unknown return value";
    }
}

LzmaPiecesCompressor g_compressor = &LzmaCompressPieces;
LzmaHeadDecompressor g_decompressor = &LzmaUncompressAfterHead;

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// -- The write data.

uint64_t cmMeshModel::GetWriteData(uint8_t* destination) const
{
    const uint64_t size = HeaderSize + 4 * static_cast<uint64_t>(GetCellCount());
    if (!destination)
        return size;
    WriteDataHeader(destination);
    if (GetCellCount() > 0)
        std::memcpy(destination + HeaderSize, GetData(), 4 * static_cast<size_t>(GetCellCount()));
    return size;
}

void cmMeshModel::WriteDataHeader(uint8_t* destination) const
{
    const uint32_t words[16] = {
        2,
        1,
        static_cast<uint32_t>(GetColumns()),
        static_cast<uint32_t>(GetRows()),
        0,
        0,
        std::bit_cast<uint32_t>(m_realWidth),
        std::bit_cast<uint32_t>(m_realHeight),
        std::bit_cast<uint32_t>(m_cellSizeX),
        std::bit_cast<uint32_t>(m_cellSizeY),
        std::bit_cast<uint32_t>(m_originX),
        std::bit_cast<uint32_t>(m_originY),
        std::bit_cast<uint32_t>(m_zBase),
        std::bit_cast<uint32_t>(m_minZ),
        std::bit_cast<uint32_t>(m_maxZ),
        1,
    };
    static_assert(sizeof words == HeaderSize);
    std::memcpy(destination, words, sizeof words);
}

bool cmMeshModel::CheckWriteDataHeader(const uint8_t* header, uint64_t length, std::string* error) const
{
    if (!header || length < HeaderSize)
        return Fail(error, "cmMeshModel::FromWriteData - the data is shorter than its header");
    const uint32_t format = ReadU32(header, WordFormat);
    if (format != 1 && format != 2)
        return Fail(error, "cmMeshModel::FromWriteData - unknown data format");
    if (ReadU32(header, WordCount) != 1)
        return Fail(error, "cmMeshModel::FromWriteData - the data does not hold one grid");
    const int32_t columns = static_cast<int32_t>(ReadU32(header, WordColumns));
    const int32_t rows = static_cast<int32_t>(ReadU32(header, WordRows));
    if (columns <= 0 || rows <= 0 || int64_t(columns) * rows >= CellLimit)
        return Fail(error, "cmMeshModel::FromWriteData - invalid grid size");
    if (!IsEmpty() && (columns != GetColumns() || rows != GetRows()))
        return Fail(error, "cmMeshModel::FromWriteData - the data is of another grid size");
    if (format == 2 && length < HeaderSize + 4 * uint64_t(columns) * uint64_t(rows))
        return Fail(error, "cmMeshModel::FromWriteData - the data is shorter than its heights");
    return true;
}

void cmMeshModel::ReadWriteDataFields(const uint8_t* header)
{
    m_realWidth = ReadF32(header, WordRealWidth);
    m_realHeight = ReadF32(header, WordRealHeight);
    m_cellSizeX = ReadF32(header, WordCellSizeX);
    m_cellSizeY = ReadF32(header, WordCellSizeY);
    m_originX = ReadF32(header, WordOriginX);
    m_originY = ReadF32(header, WordOriginY);
    m_zBase = ReadF32(header, WordZBase);
    m_minZ = ReadF32(header, WordMinZ);
    m_maxZ = ReadF32(header, WordMaxZ);
    if (std::isnan(m_minZ) || std::isnan(m_maxZ))
        m_minZ = m_maxZ = NoValue;
}

bool cmMeshModel::FromWriteData(const uint8_t* bytes, uint64_t length, std::string* error)
{
    if (!CheckWriteDataHeader(bytes, length, error))
        return false;
    const uint32_t format = ReadU32(bytes, WordFormat);
    const int32_t columns = static_cast<int32_t>(ReadU32(bytes, WordColumns));
    const int32_t rows = static_cast<int32_t>(ReadU32(bytes, WordRows));
    const uint64_t cells = uint64_t(columns) * uint64_t(rows);

    // Checked in full before anything changes, so a damaged block leaves the grid as it was.
    uint64_t tilesAcross = 0, tiles = 0;
    if (format != 2) {
        if (ReadU32(bytes, WordMarker) != TileSize || ReadU32(bytes, WordBytesPerValue) != 4 ||
            ReadU32(bytes, WordTiledCheck) != 15 || length <= TiledHeaderSize)
            return Fail(error, "cmMeshModel::FromWriteData - invalid tiled data header");
        tilesAcross = ReadU32(bytes, WordTilesAcross);
        const uint64_t tilesDown = ReadU32(bytes, WordTilesDown);
        // Tiles that leave part of the grid uncovered would have a few bytes allocate a grid of
        // up to 2^30 cells that they never fill.
        if (tilesAcross < (uint64_t(columns) + TileSize - 1) / TileSize ||
            tilesDown < (uint64_t(rows) + TileSize - 1) / TileSize)
            return Fail(error, "cmMeshModel::FromWriteData - invalid tiled data header");
        tiles = tilesAcross * tilesDown;
        uint64_t at = TiledHeaderSize;
        for (uint64_t i = 0; i < tiles; ++i) {
            if (at >= length)
                return Fail(error, "cmMeshModel::FromWriteData - the tiled data ends early");
            const uint8_t kind = bytes[at];
            const uint64_t recordSize = kind == 1 ? 5 : kind == 2 ? 1 + 4 * TileSize * TileSize : 0;
            if (recordSize == 0)
                return Fail(error, "cmMeshModel::FromWriteData - unknown tile kind");
            if (length - at < recordSize)
                return Fail(error, "cmMeshModel::FromWriteData - the tiled data ends early");
            at += recordSize;
        }
    }

    if (IsEmpty()) {
        if (!AllocateCells(columns, rows))
            return Fail(error, "cmMeshModel::ReadFromArchive - insufficient memory");
        if (format == 1)
            Fill(NoValue); // cells no tile covers
    }
    InvalidateMinMax();
    float* target = GetData();
    if (format == 2) {
        std::memcpy(target, bytes + HeaderSize, 4 * cells);
    } else {
        uint64_t at = TiledHeaderSize;
        for (uint64_t i = 0; i < tiles; ++i) {
            const uint64_t left = (i % tilesAcross) * TileSize;
            const uint64_t bottom = (i / tilesAcross) * TileSize;
            const uint8_t kind = bytes[at++];
            for (uint64_t r = 0; r < TileSize; ++r) {
                for (uint64_t c = 0; c < TileSize; ++c) {
                    const uint64_t value = kind == 1 ? at : at + 4 * (r * TileSize + c);
                    if (left + c < uint64_t(columns) && bottom + r < uint64_t(rows))
                        std::memcpy(target + (left + c) + (bottom + r) * columns, bytes + value, 4);
                }
            }
            at += kind == 1 ? 4 : 4 * TileSize * TileSize;
        }
    }
    ReadWriteDataFields(bytes);
    return true;
}

bool cmMeshModel::FromWriteData(const uint8_t* header, LzmaBlock& cells, std::string* error)
{
    if (!CheckWriteDataHeader(header, HeaderSize + cells.size, error))
        return false;
    if (ReadU32(header, WordFormat) != 2) {
        // The tiled form is laid out anew anyway: joined, it takes the general way.
        std::vector<uint8_t> joined(header, header + HeaderSize);
        joined.insert(joined.end(), cells.bytes.get(), cells.bytes.get() + cells.size);
        return FromWriteData(joined.data(), joined.size(), error);
    }
    // A new grid takes the decoded heights as its own memory as they lie; one that has heights
    // keeps its memory, which others may hold.
    const int32_t columns = static_cast<int32_t>(ReadU32(header, WordColumns));
    const int32_t rows = static_cast<int32_t>(ReadU32(header, WordRows));
    if (IsEmpty()) {
        AdoptCells(Cells(reinterpret_cast<float*>(cells.bytes.release())), columns, rows);
        cells.size = 0;
    } else {
        std::memcpy(GetData(), cells.bytes.get(), 4 * size_t(GetCellCount()));
    }
    InvalidateMinMax();
    ReadWriteDataFields(header);
    return true;
}

// -- Packing.

LzmaPiecesCompressor cmMeshModel::SetCompressor(LzmaPiecesCompressor compressor)
{
    return std::exchange(g_compressor, compressor ? compressor : &LzmaCompressPieces);
}

LzmaHeadDecompressor cmMeshModel::SetDecompressor(LzmaHeadDecompressor decompressor)
{
    return std::exchange(g_decompressor, decompressor ? decompressor : &LzmaUncompressAfterHead);
}

int cmMeshModel::Pack(std::unique_ptr<uint8_t[]>& packed, size_t& packedSize, uint8_t* props) const
{
    // The encoder reads the header and the cells where they are: the write data of a large grid
    // runs to hundreds of megabytes, and copying it into a buffer of its own first cost a good
    // part of the encoder's time in page faults alone. The output buffer, twice the input of
    // which the encoder fills a fraction, is left uninitialised for the same reason.
    const uint64_t rawSize = GetWriteData(nullptr);
    uint8_t header[HeaderSize];
    WriteDataHeader(header);
    const LzmaPiece pieces[2] = {{header, HeaderSize},
                                 {reinterpret_cast<const uint8_t*>(GetData()), size_t(rawSize - HeaderSize)}};
    packedSize = 2 * rawSize;
    size_t propsSize = LzmaPropsSize;
    packed.reset(new (std::nothrow) uint8_t[packedSize]);
    if (!packed)
        return 2;
    const int result =
        g_compressor(packed.get(), &packedSize, pieces, 2, props, &propsSize, 5, 0x100000, 3, 0, 2, 32, 2);
    // Properties of another length are no stream this program can read back.
    return result == 0 && propsSize != LzmaPropsSize ? -1 : result;
}

bool cmMeshModel::PackRaw(cmPackedHeights& pack, int result) const
{
    ShowMessage("Warning: insufficient memory to compress model data - writing uncompressed\n\nWarning = " +
                CompressError(result));
    try {
        pack.bytes.resize(pack.rawSize);
    } catch (const std::bad_alloc&) {
        pack.Release();
        return false;
    }
    GetWriteData(pack.bytes.data());
    pack.storedSize = pack.rawSize;
    pack.compressed = false;
    return true;
}

bool cmMeshModel::WriteToArchive(cmPackedHeights& pack) const
{
    pack.Release();
    const uint64_t rawSize = GetWriteData(nullptr);
    // Every stored form holds the sizes in 32 bits, the tagged one with 16 bytes around them.
    if (rawSize > UINT32_MAX - 16)
        return false;
    std::unique_ptr<uint8_t[]> packed;
    size_t packedSize = 0;
    const int result = Pack(packed, packedSize, pack.props);
    pack.rawSize = static_cast<uint32_t>(rawSize);
    if (result != 0) {
        packed.reset();
        return PackRaw(pack, result);
    }
    try {
        pack.bytes.assign(packed.get(), packed.get() + packedSize);
    } catch (const std::bad_alloc&) {
        pack.Release();
        return false;
    }
    pack.storedSize = static_cast<uint32_t>(packedSize);
    pack.compressed = true;
    return true;
}

bool cmMeshModel::InitialiseFromWriteData(const cmPackedHeights& pack, std::string& error)
{
    error.clear();
    if (pack.bytes.empty() || pack.storedSize == 0 || pack.storedSize > pack.bytes.size()) {
        error = "cmMeshModel::InitialiseFromWriteData - Invalid data passed in";
        return false;
    }
    const uint8_t* data = pack.bytes.data();
    uint64_t length = pack.storedSize;
    if (pack.compressed && pack.rawSize > HeaderSize) {
        uint8_t header[HeaderSize];
        LzmaBlock cells;
        const int result =
            g_decompressor(header, HeaderSize, cells, pack.rawSize, data, pack.storedSize, pack.props, LzmaPropsSize);
        if (result != 0) {
            error = UncompressError(result);
            return false;
        }
        if (cells.size != pack.rawSize - HeaderSize) {
            error = ShortData;
            return false;
        }
        if (!FromWriteData(header, cells, &error))
            return false;
        CheckValid();
        return true;
    }
    LzmaBlock raw;
    if (pack.compressed) {
        const int result = LzmaUncompress(raw, pack.rawSize, data, pack.storedSize, pack.props, LzmaPropsSize);
        if (result != 0) {
            error = UncompressError(result);
            return false;
        }
        if (raw.size != pack.rawSize) {
            error = ShortData;
            return false;
        }
        data = raw.bytes.get();
        length = raw.size;
    }
    if (!FromWriteData(data, length, &error))
        return false;
    CheckValid();
    return true;
}

// -- The archive form.

void cmMeshModel::Serialize(Archive& ar)
{
    if (ar.IsLoading()) {
        ReadFromArchive(ar);
        return;
    }
    CheckValid();
    // The encoder's output goes to the archive from its own buffer: a copy of it first cost its
    // size in page faults again.
    const uint64_t rawSize = GetWriteData(nullptr);
    if (rawSize > UINT32_MAX - 16)
        throw SerializeError("cmMeshModel::WriteToArchive - insufficient memory");
    cmPackedHeights pack;
    pack.rawSize = static_cast<uint32_t>(rawSize);
    std::unique_ptr<uint8_t[]> packed;
    size_t packedSize = 0;
    const int result = Pack(packed, packedSize, pack.props);
    if (result == 0) {
        ar << uint32_t(0) << pack.rawSize << uint32_t(LzmaPropsSize);
        ar.Write(pack.props, LzmaPropsSize);
        ar << static_cast<uint32_t>(packedSize);
        ar.Write(packed.get(), packedSize);
        return;
    }
    packed.reset();
    if (!PackRaw(pack, result))
        throw SerializeError("cmMeshModel::WriteToArchive - insufficient memory");
    ar << pack.rawSize;
    ar.Write(pack.bytes.data(), pack.storedSize);
}

void cmMeshModel::ReadFromArchive(Archive& ar)
{
    cmPackedHeights pack;
    uint32_t first = 0;
    ar >> first;
    if (first != 0) {
        pack.rawSize = pack.storedSize = first;
    } else {
        uint32_t propsSize = 0;
        ar >> pack.rawSize >> propsSize;
        // Only this program's writer made these records, and it always writes 5 bytes.
        if (propsSize != LzmaPropsSize)
            throw SerializeError("cmMeshModel::ReadFromArchive - LZMA properties are not 5 bytes");
        ar.Read(pack.props, LzmaPropsSize);
        ar >> pack.storedSize;
        pack.compressed = true;
    }
    try {
        ReadInPieces(pack.bytes, pack.storedSize, [&](uint8_t* to, size_t count) {
            ar.Read(to, count);
            return true;
        });
    } catch (const std::bad_alloc&) {
        throw SerializeError("cmMeshModel::ReadFromArchive - insufficient memory");
    }
    std::string error;
    if (!InitialiseFromWriteData(pack, error))
        throw SerializeError(error);
}

// -- The tagged-stream form.

int cmMeshModel::WriteToStream(const cmPackedHeights& pack, tfStreamIO* stream) const
{
    if (!stream)
        return tfErrNoStream;
    if (pack.storedSize > pack.bytes.size())
        return tfErrWrite;
    const uint16_t version = 1;
    const uint8_t compressed = pack.compressed ? 1 : 0;
    if (!tfWriteValue(stream, version) || !tfWriteValue(stream, pack.storedSize) || !tfWriteValue(stream, compressed) ||
        !tfWriteValue(stream, pack.rawSize) || !tfWriteBytes(stream, pack.props, LzmaPropsSize))
        return tfErrWrite;
    if (pack.storedSize > 0 && !stream->Write(pack.bytes.data(), pack.storedSize))
        return tfErrWrite;
    return tfOK;
}

int cmMeshModel::ReadFromStream(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint16_t version = 0;
    if (!tfReadValue(stream, version))
        return tfErrRead;
    if (version > 1)
        return tfErrVersion;
    cmPackedHeights pack;
    uint8_t compressed = 0;
    if (!tfReadValue(stream, pack.storedSize) || !tfReadValue(stream, compressed) ||
        !tfReadValue(stream, pack.rawSize) || !tfReadBytes(stream, pack.props, LzmaPropsSize))
        return tfErrRead;
    pack.compressed = compressed != 0;
    if (!tfCanRead(stream, pack.storedSize))
        return tfErrRead;
    try {
        if (!ReadInPieces(pack.bytes, pack.storedSize,
                          [&](uint8_t* to, size_t count) { return stream->Read(to, static_cast<uint32_t>(count)); }))
            return tfErrRead;
    } catch (const std::bad_alloc&) {
        return tfErrMemory;
    }
    std::string error;
    if (!InitialiseFromWriteData(pack, error)) {
        ShowMessage("ERROR: " + error);
        return tfErrRead;
    }
    return tfOK;
}

// -- The older 16-bit block.

namespace {

// Inflates the next output of the zlib stream, handing it more input when it has taken all it
// was given; Z_OK, Z_STREAM_END or an error (Z_BUF_ERROR when the input ended first).
int InflateMore(z_stream& z, const uint8_t*& input, size_t& inputLeft)
{
    if (z.avail_in == 0 && inputLeft > 0) {
        z.next_in = const_cast<Bytef*>(input);
        z.avail_in = static_cast<uInt>(std::min<size_t>(inputLeft, UINT32_MAX));
        input += z.avail_in;
        inputLeft -= z.avail_in;
    }
    return inflate(&z, Z_NO_FLUSH);
}

} // namespace

bool cmMeshModel::ReadPackedHeights16(const uint8_t* bytes, size_t length)
{
    if (!bytes || length == 0 || IsEmpty())
        return false;
    // Inflated a block at a time straight into the cells, so that a large grid's samples never
    // stand in memory whole beside its heights.
    const uint64_t cells = static_cast<uint64_t>(GetCellCount());
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    uint8_t head[8];
    z.next_out = head;
    z.avail_out = sizeof head;
    int status = Z_OK;
    while (status == Z_OK && z.avail_out > 0)
        status = InflateMore(z, bytes, length);
    float base = 0, range = 0;
    std::memcpy(&base, head, 4);
    std::memcpy(&range, head + 4, 4);
    InvalidateMinMax();
    float* target = GetData();
    uint64_t done = 0;
    uint8_t block[65536];
    size_t carried = 0; // the first byte of a sample split between two blocks
    while (status == Z_OK) {
        z.next_out = block + carried;
        z.avail_out = static_cast<uInt>(sizeof block - carried);
        status = InflateMore(z, bytes, length);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const size_t have = sizeof block - z.avail_out;
        const uint64_t samples = have / 2;
        if (samples > cells - done) {
            status = Z_DATA_ERROR; // more samples than the grid has cells
            break;
        }
        for (uint64_t i = 0; i < samples; ++i) {
            uint16_t d;
            std::memcpy(&d, block + 2 * i, 2);
            target[done + i] = d == 0 ? NoValue : static_cast<float>(d - 1) / 65000.0f * range + base;
        }
        done += samples;
        carried = have % 2;
        if (carried)
            block[0] = block[have - 1];
    }
    inflateEnd(&z);
    if (status == Z_STREAM_END && done == cells && carried == 0)
        return true;
    // Cells written before the block turned out wrong are not left behind: a failed read leaves
    // every cell without height.
    Reset(NoValue);
    return false;
}
