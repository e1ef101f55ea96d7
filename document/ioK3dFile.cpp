// The reading frame of ".k3d" files and the job's reader of their first machining set.
#include "document/ioK3dFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

#include "components/cmMeshModel.h"
#include "document/kcdBufferedStream.h"
#include "foundation/files/utSSFile.h"
#include "foundation/params/utParameterList.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "platform/CompoundFile.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"

namespace {

// One mode serves the file, its storages and its streams. Compound files expect exclusive sharing
// for the elements nested inside them.
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// A storage of the current one, entered for the lifetime of the scope.
class StorageScope {
public:
    // Opening makes the named storage the current one, so later names are looked up inside it.
    // Nested scopes end in reverse order, innermost first.
    StorageScope(utSSFile& file, const std::string& name) : m_file(file), m_open(file.OpenStorage(name, kRead)) {}
    ~StorageScope()
    {
        // A scope whose open failed has entered nothing; closing then would leave the storage of
        // an enclosing scope.
        if (m_open)
            m_file.CloseStorage();
    }
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    utSSFile& m_file;
    bool m_open;
};

// Puts the archive's raw pointer under an owner at once. The result can be empty, and callers test
// it or store it as it is.
template <class T> std::unique_ptr<T> ReadOwned(Archive& ar) { return std::unique_ptr<T>(ar.ReadObjectAs<T>()); }

} // namespace

// Each key is asked for with its type. ioK3dDataReader::CheckVersion relies on this when it uses
// the results of Find without a null test.
bool HasK3dVersionKeys(const utParameterList& header)
{
    return header.Exists("ParametersVersion", utParameter::Int) && header.Exists("ProgramName", utParameter::String) &&
           header.Exists("ProgramVersion", utParameter::String) && header.Exists("BuildDate", utParameter::String) &&
           header.Exists("Author", utParameter::String) && header.Exists("ProductId", utParameter::Int) &&
           header.Exists("MajorVersion", utParameter::Int) && header.Exists("MinorVersion", utParameter::Int);
}

// Accepts only an object that this very read created. A record that refers back to an earlier
// object is refused even if it is a grid, because that object may already have an owner and would
// be deleted twice.
std::unique_ptr<cmMeshModel> ReadReliefObject(Archive& ar)
{
    SerialObject* object = ar.ReadObject();
    if (!object)
        return nullptr;
    // Reliefs are stored by the serialisable grid classes; nothing else is a relief.
    auto* relief = dynamic_cast<cmMeshModel*>(object);
    if (!relief || !ar.LastReadWasNew()) {
        // Only a newly made object is deleted here. The archive must forget it first, or it would
        // keep a pointer to freed memory for later back references.
        if (ar.LastReadWasNew()) {
            ar.ForgetObject(object);
            delete object;
        }
        // During ReadFile this ends in its catch block, which reports category 5 with code 1.
        throw ArchiveError(ArchiveError::BadClass, "a stored relief is not a height grid");
    }
    return std::unique_ptr<cmMeshModel>(relief);
}

// Buffered reads of a compound-file stream whose stated length the file can hold.
class ioStreamReader::Source : public kcdBufferedStream {
public:
    using kcdBufferedStream::kcdBufferedStream;
};

// Constructor and destructor are defined here because the owning pointers need the complete types,
// which the header only declares.
ioStreamReader::ioStreamReader() = default;
ioStreamReader::~ioStreamReader() = default;

// Works on a local stream and replaces the members only after every test has passed. A failed Open
// on a new reader therefore leaves no archive, and Ar must not be called.
bool ioStreamReader::Open(utSSFile& file, const std::string& name)
{
    auto stream = std::make_unique<CompoundStreamFile>();
    if (!file.OpenStream(name, *stream, kRead))
        return false;
    // The stated length is the directory's word; no stream holds more than its whole file.
    std::error_code error;
    // This overload reports through error instead of throwing, and on failure returns the largest
    // value of its type. The length test alone would then let any stream through, so error is
    // tested too.
    const uintmax_t fileSize = std::filesystem::file_size(file.GetPath(), error);
    const uint64_t length = stream->GetLength();
    if (error || length > fileSize)
        return false;
    // The archive reads from the source and the source from the stream, so on reuse they are taken
    // down in that order: archive, source, stream.
    m_ar.reset();
    m_source = std::make_unique<Source>(*stream);
    m_stream = std::move(stream);
    m_ar.emplace(*m_source, Archive::Load);
    return true;
}

// -- ioK3dFile

ioK3dFile::ioK3dFile(std::string path) : m_path(std::move(path)) {}

ioK3dFile::~ioK3dFile() = default;

// The base class refuses every header, so ReadFile can succeed only in a class that overrides this
// step. ReadSteps goes by the return value and does not look at handled.
bool ioK3dFile::CheckVersion(int32_t, const utParameterList&, bool& handled)
{
    handled = false;
    return false;
}

// The default steps answer true, which lets the frame go on to the next part; false from a step
// ends the whole read.
bool ioK3dFile::ReadRelief(utSSFile&, int32_t, int32_t, uint8_t) { return true; }
bool ioK3dFile::ReadTriangleModel(utSSFile&, int32_t, int32_t) { return true; }
bool ioK3dFile::ReadMachining(utSSFile&, int32_t, int32_t) { return true; }
bool ioK3dFile::ReadRotaryMachining(utSSFile&, int32_t, int32_t) { return true; }
// The object arrives by value, so this default deletes it on return.
bool ioK3dFile::ReadDefaultData(std::unique_ptr<SerialObject>) { return true; }
bool ioK3dFile::ReadMaterialData(utSSFile&) { return true; }
bool ioK3dFile::ReadApplicationData(utSSFile&) { return true; }

std::string ioK3dFile::FormatError(int category, int code) const
{
    std::string text;
    // Category 3, for example, becomes text 501 + (3 - 1) = 503.
    if (category >= kCategoryOpen && category <= kCategoryData)
        text = LoadStringId(TextCategoryFirst + unsigned(category - kCategoryOpen));
    else if (category != 0)
        text = "Internal Error";
    return text + "\r\n\r\n" + m_path + FormatTextInt("\r\n[%d]", code);
}

void ioK3dFile::ReportError(int category, int code)
{
    ShowMessage(FormatError(category, code), MB_OK | MB_ICONWARNING);
}

// Returns false so that a step can report, close and leave in one statement.
bool ioK3dFile::Fail(utSSFile& file, int category, int code)
{
    ReportError(category, code);
    file.Close();
    return false;
}

// A null block is allowed and means that the stored material block is not read. The header is
// dropped first, so a failed second read cannot show the one from before.
bool ioK3dFile::ReadFile(mcMaterialBlock* block)
{
    m_header.reset();
    utSSFile file;
    if (!file.Open(m_path, kRead)) {
        ReportError(kCategoryOpen, 100);
        return false;
    }
    try {
        // ReadSteps has already reported and closed the file when it returns false; calling Fail
        // here would show a second message.
        if (!ReadSteps(file, block))
            return false;
    } catch (const std::exception&) {
        // The storages entered are left as the exception unwinds; the file is closed here.
        return Fail(file, kCategoryData, 1);
    }
    file.Close();
    return true;
}

// Version and ApplicationData must be present; the storages between them are skipped when absent.
// A storage that is present can still fail the read, through a required stream or an overridden
// step.
bool ioK3dFile::ReadSteps(utSSFile& file, mcMaterialBlock* block)
{
    {
        // The inner block ends this reader before the first storage is entered.
        ioStreamReader version;
        if (!version.Open(file, "Version"))
            return Fail(file, kCategoryStorage, 300);
        int32_t headerVersion = 0;
        version.Ar() >> headerVersion;
        m_header = ReadOwned<utParameterList>(version.Ar());
        bool handled = false;
        // The tests run left to right: a null header is caught first, then missing keys, so
        // CheckVersion gets a header with every key in place.
        if (!m_header || !HasK3dVersionKeys(*m_header) || !CheckVersion(headerVersion, *m_header, handled))
            return Fail(file, kCategoryVersion, 200);
    }

    if (StorageScope material{file, "MaterialData"}) {
        if (block) {
            ioStreamReader stream;
            if (!stream.Open(file, "MaterialBlock"))
                return Fail(file, kCategoryData, 1700);
            int32_t version = 0;
            stream.Ar() >> version;
            // Read into a separate object first, so a null or broken record leaves the caller's
            // block unchanged. Once copied it stays copied, even if a later part fails the read.
            std::unique_ptr<mcMaterialBlock> stored = ReadOwned<mcMaterialBlock>(stream.Ar());
            if (!stored)
                return Fail(file, kCategoryData, 1700);
            *block = *stored;
        }
        if (!ReadMaterialData(file))
            return Fail(file, kCategoryData, 1700);
    }

    if (StorageScope model{file, "ModelData"}) {
        // Each inner scope ends with its if statement, so ReliefData is left before
        // TriangleModelData is looked up beside it in ModelData.
        if (StorageScope relief{file, "ReliefData"}) {
            ioStreamReader info;
            if (!info.Open(file, "ReliefInfo"))
                return Fail(file, kCategoryData, 600);
            int32_t a = 0, b = 0;
            uint8_t c = 0;
            info.Ar() >> a >> b >> c;
            if (!ReadRelief(file, a, b, c))
                return Fail(file, kCategoryStorage, 801);
        }
        if (StorageScope triangles{file, "TriangleModelData"}) {
            ioStreamReader info;
            if (!info.Open(file, "TriangleModelInfo"))
                return Fail(file, kCategoryData, 800);
            int32_t a = 0, b = 0;
            info.Ar() >> a >> b;
            if (!ReadTriangleModel(file, a, b))
                return Fail(file, kCategoryData, 801);
        }
    }

    if (StorageScope machining{file, "MachiningData"}) {
        ioStreamReader info;
        // Unlike the info streams under ModelData, a missing one here is no failure; the sets are
        // just not read.
        if (info.Open(file, "MachiningDataInfo")) {
            int32_t version = 0, count = 0;
            info.Ar() >> version >> count;
            if (!ReadMachining(file, version, count))
                return Fail(file, kCategoryData, 1200);
        }
    }
    if (StorageScope rotary{file, "RotaryMachiningData"}) {
        ioStreamReader info;
        if (info.Open(file, "RotaryMachiningDataInfo")) {
            int32_t a = 0, b = 0;
            info.Ar() >> a >> b;
            if (!ReadRotaryMachining(file, a, b))
                return Fail(file, kCategoryData, 1200);
        }
    }

    if (StorageScope classes{file, "ClassData"}) {
        ioStreamReader defaults;
        if (defaults.Open(file, "DefaultData")) {
            int32_t version = 0;
            defaults.Ar() >> version;
            // A null record is passed on as an empty pointer, so an override of ReadDefaultData
            // must expect one.
            std::unique_ptr<SerialObject> object(defaults.Ar().ReadObject());
            if (!ReadDefaultData(std::move(object)))
                return Fail(file, kCategoryData, 1410);
        }
    }

    // Declared outside an if because its absence is an error. The scope lasts until the function
    // returns, so on success the storage is left before ReadFile closes the file.
    StorageScope application{file, "ApplicationData"};
    if (!application)
        return Fail(file, kCategoryData, 1800);
    if (!ReadApplicationData(file))
        return Fail(file, kCategoryData, 1900);
    return true;
}

// -- ioK3dDataReader

ioK3dDataReader::ioK3dDataReader(const std::string& path, mcMaterialBlock* block) : ioK3dFile(path)
{
    // Virtual calls made during construction stop at this class: its own CheckVersion and
    // ReadMachining run, but overrides in a class derived from it would not. The members are
    // already initialised here, so the steps can fill them.
    m_failed = !ReadFile(block);
}

ioK3dDataReader::~ioK3dDataReader() = default;

bool ioK3dDataReader::CheckVersion(int32_t headerVersion, const utParameterList& header, bool& handled)
{
    handled = true;
    // The keys are tested again because this method is public and can be called without ReadSteps;
    // the pointers from Find are used unchecked below.
    if (headerVersion != 1 || !HasK3dVersionKeys(header))
        return false;
    const utParameter* product = header.Find("ProductId", utParameter::Int);
    const utParameter* major = header.Find("MajorVersion", utParameter::Int);
    const int32_t id = product->GetInt();
    // ProductId 6 with MajorVersion 1 passes, while 7 with 1 or 6 with 2 does not. There is no
    // lower bound, so MajorVersion 0 passes as well.
    return (id == 5 || id == 6 || id == 9) && major->GetInt() <= 1;
}

bool ioK3dDataReader::ReadMachining(utSSFile& file, int32_t version, int32_t count)
{
    if (version != 1)
        return false;
    // A file without sets is valid: the read succeeds with no relief, boundary or toolpaths.
    if (count == 0)
        return true;
    if (count < 1 || count > 4)
        return false;
    // Only the first set is taken, whatever the count says.
    if (!file.OpenStorage("MachiningData_0", kRead))
        return false;
    // The answer is held so that the storage is left whether the set was accepted or not.
    const bool read = ReadMachiningSet(file);
    file.CloseStorage();
    return read;
}

// Fills the members part by part, and only MachiningSideInfo is required. A failure midway leaves
// the parts already read in place, so callers should ask IsFailed before using them.
bool ioK3dDataReader::ReadMachiningSet(utSSFile& file)
{
    // A part whose stream version is not ours: its message, and the set is not read.
    auto partVersion = [](Archive& ar) {
        int32_t version = 0;
        ar >> version;
        if (version == kPartVersion)
            return true;
        // This message comes in addition to the frame's: the false return travels up through
        // ReadMachining, and ReadSteps then reports code 1200.
        ShowMessageId(TextBadPartVersion, MB_OK | MB_ICONWARNING);
        return false;
    };

    ioStreamReader relief;
    if (relief.Open(file, "Relief")) {
        if (!partVersion(relief.Ar()))
            return false;
        m_relief = ReadReliefObject(relief.Ar());
    }
    ioStreamReader boundary;
    if (boundary.Open(file, "Boundary")) {
        if (!partVersion(boundary.Ar()))
            return false;
        m_boundary = ReadOwned<kdContourGroup>(boundary.Ar());
    }
    // Toolpaths are kept in this order, but a missing stream or null record leaves no gap. Without
    // Roughing_0 the finishing toolpath comes first, so an index does not tell the kind.
    for (const char* name : {"Roughing_0", "Finishing_0", "CutOut_0"}) {
        ioStreamReader part;
        if (!part.Open(file, name))
            continue;
        if (!partVersion(part.Ar()))
            return false;
        if (std::unique_ptr<mcToolpath> toolpath = ReadOwned<mcToolpath>(part.Ar()))
            m_toolpaths.push_back(std::move(toolpath));
    }
    ioStreamReader side;
    if (!side.Open(file, "MachiningSideInfo"))
        return false;
    if (!partVersion(side.Ar()))
        return false;
    std::string name;
    int32_t first = 0, machiningSide = 0, last = 0;
    // The fields must be read in stored order; name and first are read only to reach the ones
    // after them.
    side.Ar() >> name >> first >> machiningSide >> last;
    m_machiningSide = machiningSide;
    // A last field other than zero refuses the set, although m_machiningSide has been stored by
    // then.
    return last == 0;
}
