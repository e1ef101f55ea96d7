#pragma once
// ioK3dFile: the reading frame of the older machining model files (".k3d"), compound files with a
// parameter-list version header and storages for the material, the relief and triangle models,
// the machining sets and further class data. ReadFile walks the storages in a fixed order and
// hands each part to an overridable step; what a step is not overridden for is passed over. Every
// failure is reported once through ReportError (a category and a code) and ends the read; the
// file is only read, never changed.
//
// ioK3dDataReader is the reader the job uses: it keeps the relief, the boundary and the toolpaths
// of the file's first machining set, and owns them until a caller takes them out.
//
// Every stream is read through ioStreamReader: a damaged stream size asks for no more memory than
// the file holds, and every count and length inside is held against the bytes left.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Archive.h"

class SerialObject;
class CompoundStreamFile;
class cmMeshModel;
class kdContourGroup;
class mcMaterialBlock;
class mcToolpath;
class utParameterList;
class utSSFile;

// One stream of the current storage under an archive that knows how much of it is left, so that
// every stored count and length is held against the bytes left before anything is allocated. A
// stream that claims more bytes than the whole file holds is refused before it is read; small
// values reach the archive through a buffer, large blocks (a toolpath's moves) go straight from
// the file into their own memory.
class ioStreamReader {
public:
    ioStreamReader();
    ~ioStreamReader();
    ioStreamReader(const ioStreamReader&) = delete;
    ioStreamReader& operator=(const ioStreamReader&) = delete;
    // False when the stream is missing or claims more than the file holds.
    bool Open(utSSFile& file, const std::string& name);
    // Valid after Open succeeded.
    Archive& Ar() { return *m_ar; }

private:
    class Source;
    std::unique_ptr<CompoundStreamFile> m_stream;
    std::unique_ptr<Source> m_source;
    std::optional<Archive> m_ar;
};

class ioK3dFile {
public:
    // The categories of ReportError: opening, reading, the version, the file's layout, a part.
    static constexpr int kCategoryOpen = 1, kCategoryRead = 2, kCategoryVersion = 3, kCategoryStorage = 4;
    static constexpr int kCategoryData = 5;
    // The texts of categories 1 to 5.
    static constexpr unsigned TextCategoryFirst = 501;

    explicit ioK3dFile(std::string path);
    virtual ~ioK3dFile();
    ioK3dFile(const ioK3dFile&) = delete;
    ioK3dFile& operator=(const ioK3dFile&) = delete;

    // Reads the file; a given block takes the file's material block. False after the report.
    bool ReadFile(mcMaterialBlock* block);

    // -- The steps, in the order of the frame's table.

    // Whether the header is one this reader takes; handled says whether the reader looked.
    virtual bool CheckVersion(int32_t headerVersion, const utParameterList& header, bool& handled);
    virtual bool ReadRelief(utSSFile& file, int32_t a, int32_t b, uint8_t c);
    virtual bool ReadTriangleModel(utSSFile& file, int32_t a, int32_t b);
    // "MachiningData" is the current storage.
    virtual bool ReadMachining(utSSFile& file, int32_t version, int32_t count);
    virtual bool ReadRotaryMachining(utSSFile& file, int32_t a, int32_t b);
    // Takes the object of "DefaultData" (none when the stream held none).
    virtual bool ReadDefaultData(std::unique_ptr<SerialObject> object);
    // "MaterialData" is the current storage.
    virtual bool ReadMaterialData(utSSFile& file);
    // "ApplicationData" is the current storage.
    virtual bool ReadApplicationData(utSSFile& file);
    // Shows the text of the category (501 to 505; none for 0, "Internal Error" for any other),
    // then "\r\n\r\n", the path and "\r\n[code]".
    virtual void ReportError(int category, int code);

    // The message ReportError shows.
    std::string FormatError(int category, int code) const;
    const std::string& GetPath() const { return m_path; }
    // The version header read, or none.
    const utParameterList* GetVersionHeader() const { return m_header.get(); }

private:
    bool ReadSteps(utSSFile& file, mcMaterialBlock* block);
    bool Fail(utSSFile& file, int category, int code);

    std::string m_path;
    std::unique_ptr<utParameterList> m_header;
};

class ioK3dDataReader : public ioK3dFile {
public:
    // The stream version of every part of a machining set; another one shows text 506.
    static constexpr int32_t kPartVersion = 1;
    static constexpr unsigned TextBadPartVersion = 506;

    // Reads the file at once (see IsFailed); a given block takes the file's material block.
    ioK3dDataReader(const std::string& path, mcMaterialBlock* block);
    ~ioK3dDataReader() override;

    // Only header version 1 with "ProductId" 5, 6 or 9 and "MajorVersion" at most 1, holding
    // every key of the header with its type.
    bool CheckVersion(int32_t headerVersion, const utParameterList& header, bool& handled) override;
    // The first machining set ("MachiningData_0", whatever the count from 1 to 4): its relief,
    // its boundary, its roughing, finishing and cut-out toolpaths, and the machining side.
    bool ReadMachining(utSSFile& file, int32_t version, int32_t count) override;

    bool IsFailed() const { return m_failed; }
    std::vector<std::unique_ptr<mcToolpath>>& GetToolpaths() { return m_toolpaths; }
    cmMeshModel* GetRelief() const { return m_relief.get(); }
    kdContourGroup* GetBoundary() const { return m_boundary.get(); }
    int32_t GetMachiningSide() const { return m_machiningSide; }
    // The caller keeps what it takes; the reader deletes what it still holds.
    std::unique_ptr<cmMeshModel> TakeRelief() { return std::move(m_relief); }
    std::unique_ptr<kdContourGroup> TakeBoundary() { return std::move(m_boundary); }

private:
    bool ReadMachiningSet(utSSFile& file);

    bool m_failed = true;
    std::vector<std::unique_ptr<mcToolpath>> m_toolpaths;
    std::unique_ptr<cmMeshModel> m_relief;
    std::unique_ptr<kdContourGroup> m_boundary;
    int32_t m_machiningSide = 0;
};

// The keys every version header holds, with their types.
bool HasK3dVersionKeys(const utParameterList& header);

// Reads one object record whose class is a height grid (a stored relief); the caller owns it.
// Throws ArchiveError(BadClass) for an object of another kind; none for a null record.
std::unique_ptr<cmMeshModel> ReadReliefObject(Archive& ar);
