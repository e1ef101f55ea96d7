#include "platform/CompoundFile.h"

#include "platform/AtomicFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

void EnsureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// The format's directory entries hold 31 UTF-16 units and a terminator.
constexpr size_t kMaxNameUnits = 31;

bool IsValidName(const std::string& name)
{
    if (name.empty() || !g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr))
        return false;
    size_t units = 0;
    for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '/' || c == '\\' || c == ':' || c == '!')
            return false;
        units += c >= 0x10000 ? 2 : 1;
    }
    return units <= kMaxNameUnits;
}

// Names compare without letter case.
std::string NameKey(const char* name)
{
    gchar* upper = g_utf8_strup(name, -1);
    std::string key(upper ? upper : "");
    g_free(upper);
    return key;
}

bool IsStorage(GsfInput* entry) { return GSF_IS_INFILE(entry) && gsf_infile_num_children(GSF_INFILE(entry)) >= 0; }

// The entry of that name in a storage being read (a new reference), or null.
GsfInput* FindEntry(GsfInfile* dir, const std::string& name)
{
    if (!IsValidName(name))
        return nullptr;
    const std::string key = NameKey(name.c_str());
    const int count = gsf_infile_num_children(dir);
    for (int i = 0; i < count; ++i) {
        const char* entryName = gsf_infile_name_by_index(dir, i);
        if (entryName && NameKey(entryName) == key)
            return gsf_infile_child_by_index(dir, i);
    }
    return nullptr;
}

// ---- the directory, measured before libgsf reads it ----
//
// When it opens a file libgsf reads the whole directory at once: it recurses once for every
// sibling and child link it follows (about 250 bytes of stack a level, so a few thousand chained
// entries overflow a worker thread's stack and 60,000 the main one's) and inserts each storage's
// entries into a sorted list, in time quadratic in their number. The directory is therefore walked
// here first, the way libgsf will walk it, and refused beyond two limits.

// Entries, used or free, in the directory's sectors. A job file holds about fifteen and an
// engraving font five; 4096 is hundreds of times that and keeps libgsf's sorted inserts instant.
constexpr uint64_t kMaxDirectoryEntries = 4096;
// Links followed from the root to the deepest entry, which is libgsf's recursion depth (about
// 250 bytes of stack a link). A red-black tree of 4096 entries is at most 24 deep, but libgsf's
// own writer chains a storage's entries as right siblings, so the files this program writes are as
// deep as a storage is full: every file within the entry limit must read back, so the depth limit
// is the same (about 1 MB of stack, within any thread's 8 MB).
constexpr unsigned kMaxDirectoryDepth = 4096;

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderFatSectors = 109; // FAT sector numbers held in the header itself
constexpr size_t kEntrySize = 128;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Reads the header, the FAT sectors it needs and the directory sectors through the file's input.
// Everything libgsf would itself refuse (a bad header, an unreadable table) is left to it: the
// check answers for the two limits, and for sectors too small to be measured the same way.
class DirectoryCheck {
public:
    explicit DirectoryCheck(GsfInput* input) : m_input(input) {}

    // Empty when libgsf may read the directory, else why it may not.
    std::string Run()
    {
        uint8_t header[kHeaderSize];
        if (!ReadAt(0, header, sizeof header))
            return {};
        m_shift = header[30] | header[31] << 8;
        const auto fileSize = static_cast<uint64_t>(gsf_input_size(m_input));
        // libgsf takes sector shifts from 6 to 30. 64-byte sectors would split directory entries;
        // the format's sectors are 512 or 4096 bytes, so such a file is refused, not measured.
        if (m_shift < 6 || m_shift > 30 || (fileSize >> m_shift) < 1)
            return {};
        if (m_shift < 7)
            return "compound file sectors are smaller than a directory entry";
        m_sectorSize = uint64_t(1) << m_shift;
        m_fatCount = Le32(header + 44);
        m_difatSector = Le32(header + 68);
        m_difatLeft = Le32(header + 72);
        if (m_fatCount >= (fileSize - std::min<uint64_t>(fileSize, kHeaderSize)) / m_sectorSize)
            return {}; // more FAT sectors than the file holds: libgsf refuses the file
        for (size_t i = 0; i < kHeaderFatSectors && i < m_fatCount; ++i)
            m_fatSectors.push_back(Le32(header + 76 + 4 * i));

        std::vector<uint32_t> chain;
        if (std::string refusal = FollowDirectoryChain(Le32(header + 48), chain); !refusal.empty())
            return refusal;
        return WalkTree(chain);
    }

private:
    bool ReadAt(uint64_t offset, void* out, size_t size)
    {
        return !gsf_input_seek(m_input, static_cast<gsf_off_t>(offset), G_SEEK_SET) &&
               gsf_input_read(m_input, size, static_cast<guint8*>(out)) != nullptr;
    }

    // Where libgsf finds a sector: after the header, or after a first sector as large as the others.
    uint64_t SectorOffset(uint32_t sector) const
    {
        return std::max<uint64_t>(kHeaderSize, m_sectorSize) + (uint64_t(sector) << m_shift);
    }

    uint64_t FatEntries() const { return uint64_t(m_fatCount) * (m_sectorSize / 4); }

    // The sector holding part index of the FAT, from the header or the chain of DIFAT sectors; 0
    // where the DIFAT ends early (libgsf's table is zero-filled there). False when a DIFAT sector
    // is unreadable. Only the numbers up to the FAT's size are read, whatever the sector size.
    bool FatSector(uint64_t index, uint32_t& sector)
    {
        const uint64_t perDifat = m_sectorSize / 4 - 1; // the last word links to the next one
        while (index >= m_fatSectors.size() && m_fatSectors.size() < m_fatCount && m_difatLeft > 0) {
            const uint64_t offset = SectorOffset(m_difatSector);
            const uint64_t take = std::min<uint64_t>(perDifat, m_fatCount - m_fatSectors.size());
            std::vector<uint8_t> words(4 * take);
            uint8_t link[4];
            if (!ReadAt(offset, words.data(), words.size()) || !ReadAt(offset + 4 * perDifat, link, sizeof link))
                return false;
            --m_difatLeft;
            for (uint64_t i = 0; i < take; ++i)
                m_fatSectors.push_back(Le32(&words[4 * i]));
            m_difatSector = Le32(link);
        }
        sector = index < m_fatSectors.size() ? m_fatSectors[index] : 0;
        return true;
    }

    // The FAT's link from a sector; false when the table cannot be read (libgsf refuses then).
    bool NextSector(uint32_t sector, uint32_t& next)
    {
        const uint64_t perFat = m_sectorSize / 4;
        uint32_t fatSector = 0;
        if (!FatSector(sector / perFat, fatSector))
            return false;
        if (fatSector == kFreeSector) {
            next = kFreeSector; // libgsf takes such a FAT sector as all free
            return true;
        }
        uint8_t word[4];
        if (!ReadAt(SectorOffset(fatSector) + 4 * (sector % perFat), word, sizeof word))
            return false;
        next = Le32(word);
        return true;
    }

    std::string FollowDirectoryChain(uint32_t sector, std::vector<uint32_t>& chain)
    {
        const uint64_t maxSectors = std::max<uint64_t>(1, kMaxDirectoryEntries * kEntrySize / m_sectorSize);
        std::unordered_set<uint32_t> seen;
        while (sector < FatEntries()) {
            if (!seen.insert(sector).second)
                return "compound file directory runs in a loop";
            if (chain.size() == maxSectors)
                return "compound file directory holds more than " + std::to_string(kMaxDirectoryEntries) + " entries";
            chain.push_back(sector);
            if (!NextSector(sector, sector))
                return {};
        }
        return {};
    }

    // libgsf's walk: from the root, each entry's left sibling, then its right sibling, then (for a
    // storage) its child; an entry met again, out of range, unreadable or of no known kind is
    // passed over. Done with a stack of our own in the same order, so the depth is libgsf's.
    // The root has no siblings in a valid file, and libgsf loses the entries it makes of them.
    std::string WalkTree(const std::vector<uint32_t>& chain)
    {
        struct Pending {
            uint32_t entry;
            unsigned depth;
            bool besideRoot;
        };
        const uint64_t perSector = m_sectorSize / kEntrySize;
        const uint64_t count = chain.size() * perSector;
        std::vector<bool> seen(count);
        std::vector<Pending> pending{{0, 1, false}};
        while (!pending.empty()) {
            const auto [entry, depth, besideRoot] = pending.back();
            pending.pop_back();
            if (entry >= count || seen[entry])
                continue;
            seen[entry] = true;
            if (depth > kMaxDirectoryDepth)
                return "compound file directory is more than " + std::to_string(kMaxDirectoryDepth) + " links deep";
            uint8_t data[kEntrySize];
            const uint64_t offset = SectorOffset(chain[entry / perSector]) + (entry % perSector) * kEntrySize;
            if (!ReadAt(offset, data, sizeof data))
                continue;
            const uint8_t type = data[66];
            if (type != 1 && type != 2 && type != 5) // storage, stream, root
                continue;
            if (besideRoot)
                return "compound file root entry has siblings";
            const bool isStorage = entry == 0 || type != 2;
            if (isStorage)
                pending.push_back({Le32(data + 76), depth + 1, false});
            pending.push_back({Le32(data + 72), depth + 1, entry == 0});
            pending.push_back({Le32(data + 68), depth + 1, entry == 0});
        }
        return {};
    }

    GsfInput* m_input;
    unsigned m_shift = 0;
    uint64_t m_sectorSize = 0;
    uint32_t m_fatCount = 0;
    uint32_t m_difatSector = 0;
    uint32_t m_difatLeft = 0;
    std::vector<uint32_t> m_fatSectors;
};

std::string TakeMessage(GError*& error, const char* otherwise)
{
    std::string message = error && error->message ? error->message : otherwise;
    g_clear_error(&error);
    return message;
}

} // namespace

namespace compound {

// A storage of a file being written, with the names already taken in it.
struct WriteNode {
    struct Entry {
        std::string key;
        std::unique_ptr<WriteNode> storage; // null for a stream
    };
    GsfOutfile* dir = nullptr; // owned reference
    std::vector<Entry> entries;

    ~WriteNode()
    {
        entries.clear();
        if (dir)
            g_object_unref(dir);
    }
    Entry* Find(const std::string& name)
    {
        const std::string key = NameKey(name.c_str());
        for (auto& entry : entries)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }
    void CloseStorages()
    {
        for (auto& entry : entries)
            if (entry.storage) {
                entry.storage->CloseStorages();
                gsf_output_close(GSF_OUTPUT(entry.storage->dir));
            }
    }
};

struct FileState {
    GsfInfile* readRoot = nullptr; // owned reference, when reading

    // When writing: the temporary file under the gsf sink, and the tree written into it.
    std::unique_ptr<AtomicFile> atomic;
    FILE* file = nullptr;
    GsfOutput* sink = nullptr;
    std::unique_ptr<WriteNode> tree;
    CompoundStreamFile* writer = nullptr; // the stream being written, if any
    uint64_t sinceWriteback = 0;          // bytes written since the last writeback was started
    bool failed = false;
    bool ended = false;
    int commitError = 0;
    std::string temporaryPath;

    ~FileState() { End(false); }

    bool IsWriting() const { return tree != nullptr; }

    void FinishWriter()
    {
        if (writer)
            writer->Close(); // clears writer
    }

    // Starts the system's writeback of what the file holds so far, without waiting for it. Saving
    // spends seconds in encoders between its streams, so the disk takes the early streams then,
    // and the sync before the rename waits only for the tail. What ends on disk, and when it is
    // safe there, is unchanged: the sync before the rename stays.
    static constexpr uint64_t kWritebackStep = uint64_t(4) << 20;
    // A stream's tail is sent on at its close only when it is worth a call: small streams stay
    // in the file's small-block stream until the end, and the call can wait for the disk.
    static constexpr uint64_t kTailWriteback = uint64_t(256) << 10;
    void CountWritten(uint64_t size)
    {
        sinceWriteback += size;
        if (sinceWriteback >= kWritebackStep)
            StartWriteback();
    }
    void StartWriteback()
    {
        sinceWriteback = 0;
        if (file)
            ::sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE); // a hint: its failure changes nothing
    }

    // Closes the gsf objects of a written file; true when the sink took every byte.
    bool CloseWriteTree()
    {
        bool ok = true;
        tree->CloseStorages();
        ok = gsf_output_close(GSF_OUTPUT(tree->dir)) && ok; // writes the directory, closes the sink
        ok = gsf_output_error(sink) == nullptr && ok;
        tree.reset();
        g_object_unref(sink);
        sink = nullptr;
        return ok;
    }

    // Ends the file. A written file replaces its target only when kept and every write
    // succeeded; true then, and for a file that was read.
    bool End(bool keep)
    {
        if (ended)
            return false;
        ended = true;
        if (readRoot) {
            g_object_unref(readRoot);
            readRoot = nullptr;
            return true;
        }
        if (!keep)
            failed = true;
        FinishWriter();
        bool ok = CloseWriteTree() && !failed;
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
        ok = ok && atomic->Commit(); // syncs, then renames over the target
        if (!ok) {
            commitError = atomic->Error();
            atomic->Abandon();
        }
        atomic.reset();
        return ok;
    }
};

} // namespace compound

bool HasWriteAccess(unsigned mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

// ---- CompoundStreamFile ----

CompoundStreamFile::~CompoundStreamFile() { Close(); }

size_t CompoundStreamFile::Read(void* data, size_t size)
{
    if (!m_in || size == 0)
        return 0;
    const gsf_off_t remaining = gsf_input_remaining(m_in);
    if (remaining <= 0)
        return 0;
    const size_t count = std::min<size_t>(size, static_cast<size_t>(remaining));
    if (!gsf_input_read(m_in, count, static_cast<guint8*>(data)))
        return 0; // a damaged chain of blocks reads as the end of the stream
    return count;
}

void CompoundStreamFile::Write(const void* data, size_t size)
{
    if (!m_out)
        throw ArchiveError(ArchiveError::WriteFailed, "compound stream not open for writing");
    if (size == 0)
        return;
    const bool ok = gsf_output_write(m_out, size, static_cast<const guint8*>(data));
    if (!ok || gsf_output_error(m_file->sink)) {
        m_file->failed = true;
        throw ArchiveError(ArchiveError::WriteFailed, "compound stream write failed");
    }
    m_written += size;
    m_file->CountWritten(size);
}

uint64_t CompoundStreamFile::GetLength() const
{
    if (m_in)
        return static_cast<uint64_t>(gsf_input_size(m_in));
    return m_out ? m_written : 0;
}

bool CompoundStreamFile::Close()
{
    bool ok = true;
    if (m_in) {
        g_object_unref(m_in);
        m_in = nullptr;
    }
    if (m_out) {
        ok = gsf_output_close(m_out) && gsf_output_error(m_file->sink) == nullptr;
        if (!ok)
            m_file->failed = true;
        else if (m_file->sinceWriteback >= compound::FileState::kTailWriteback)
            m_file->StartWriteback(); // the stream's tail goes too while the next one is made
        g_object_unref(m_out);
        m_out = nullptr;
        if (m_file->writer == this)
            m_file->writer = nullptr;
    }
    m_file.reset();
    m_written = 0;
    return ok;
}

// ---- CompoundStorage ----

CompoundStorage::CompoundStorage(const CompoundStorage& other)
    : m_file(other.m_file), m_in(other.m_in), m_out(other.m_out)
{
    if (m_in)
        g_object_ref(m_in);
}

CompoundStorage& CompoundStorage::operator=(const CompoundStorage& other)
{
    if (this != &other) {
        CompoundStorage copy(other);
        std::swap(m_file, copy.m_file);
        std::swap(m_in, copy.m_in);
        std::swap(m_out, copy.m_out);
    }
    return *this;
}

CompoundStorage::~CompoundStorage()
{
    if (m_in)
        g_object_unref(m_in);
}

CompoundStorage CompoundStorage::OpenStorage(const std::string& name, unsigned mode) const
{
    CompoundStorage result;
    if (!m_file || m_file->ended)
        return result;
    if (m_in) {
        if (HasWriteAccess(mode))
            return result;
        GsfInput* entry = FindEntry(m_in, name);
        if (!entry)
            return result;
        if (!IsStorage(entry)) {
            g_object_unref(entry);
            return result;
        }
        result.m_file = m_file;
        result.m_in = GSF_INFILE(entry); // takes the reference
        return result;
    }
    // In a file being written, a storage made earlier in this session can be entered again.
    if (!IsValidName(name))
        return result;
    compound::WriteNode::Entry* entry = m_out->Find(name);
    if (!entry || !entry->storage)
        return result;
    result.m_file = m_file;
    result.m_out = entry->storage.get();
    return result;
}

CompoundStorage CompoundStorage::CreateStorage(const std::string& name, unsigned mode) const
{
    CompoundStorage result;
    if (!m_out || m_file->ended || !HasWriteAccess(mode) || !IsValidName(name) || m_out->Find(name))
        return result;
    GsfOutput* dir = gsf_outfile_new_child(m_out->dir, name.c_str(), TRUE);
    if (!dir)
        return result;
    auto node = std::make_unique<compound::WriteNode>();
    node->dir = GSF_OUTFILE(dir);
    result.m_file = m_file;
    result.m_out = node.get();
    m_out->entries.push_back({NameKey(name.c_str()), std::move(node)});
    return result;
}

bool CompoundStorage::OpenStream(const std::string& name, CompoundStreamFile& stream, unsigned mode) const
{
    stream.Close();
    if (!m_in || m_file->ended || HasWriteAccess(mode))
        return false; // streams of a file being written cannot be read back
    GsfInput* entry = FindEntry(m_in, name);
    if (!entry)
        return false;
    if (IsStorage(entry)) {
        g_object_unref(entry);
        return false;
    }
    stream.m_file = m_file;
    stream.m_in = entry;
    return true;
}

bool CompoundStorage::CreateStream(const std::string& name, CompoundStreamFile& stream, unsigned mode) const
{
    stream.Close();
    if (!m_out || m_file->ended || !HasWriteAccess(mode) || !IsValidName(name) || m_out->Find(name))
        return false;
    // Streams past the small-block size go straight into the file, one after the other.
    m_file->FinishWriter();
    GsfOutput* output = gsf_outfile_new_child(m_out->dir, name.c_str(), FALSE);
    if (!output)
        return false;
    m_out->entries.push_back({NameKey(name.c_str()), nullptr});
    stream.m_file = m_file;
    stream.m_out = output;
    m_file->writer = &stream;
    return true;
}

// ---- CompoundFile ----

CompoundFile::CompoundFile(std::shared_ptr<compound::FileState> state) : m_state(std::move(state)) {}

CompoundFile::~CompoundFile() { Discard(); }

std::unique_ptr<CompoundFile> CompoundFile::Open(const std::string& path, std::string* error)
{
    EnsureGsf();
    auto refuse = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    GError* gerror = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &gerror);
    if (!input)
        return refuse(TakeMessage(gerror, "cannot open the file"));
    if (std::string refusal = DirectoryCheck(input).Run(); !refusal.empty()) {
        g_object_unref(input);
        return refuse(std::move(refusal));
    }
    GsfInfile* root = gsf_infile_msole_new(input, &gerror);
    g_object_unref(input); // the reader keeps its own reference
    if (!root)
        return refuse(TakeMessage(gerror, "not a compound file"));
    if (error)
        error->clear();
    auto state = std::make_shared<compound::FileState>();
    state->readRoot = root;
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(state)));
}

std::unique_ptr<CompoundFile> CompoundFile::Create(const std::string& path, bool replace)
{
    EnsureGsf();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && (!replace || !std::filesystem::is_regular_file(status)))
        return nullptr;
    auto atomic = std::make_unique<AtomicFile>(path);
    if (!atomic->Open())
        return nullptr;
    // gsf seeks in its sink, so it writes the temporary file through a stdio file of its own.
    FILE* file = std::fopen(atomic->TemporaryPath().c_str(), "wb");
    if (!file)
        return nullptr;
    // Streams arrive in the archive's 4 KB blocks: a larger buffer passes them on in fewer calls.
    std::setvbuf(file, nullptr, _IOFBF, size_t(256) << 10);
    GsfOutput* sink = gsf_output_stdio_new_FILE(path.c_str(), file, TRUE); // leaves the file to us
    GsfOutfile* root = sink ? gsf_outfile_msole_new(sink) : nullptr;
    if (!root) {
        if (sink)
            g_object_unref(sink);
        std::fclose(file);
        return nullptr;
    }
    auto state = std::make_shared<compound::FileState>();
    state->temporaryPath = atomic->TemporaryPath().string();
    state->atomic = std::move(atomic);
    state->file = file;
    state->sink = sink;
    state->tree = std::make_unique<compound::WriteNode>();
    state->tree->dir = root;
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(state)));
}

bool CompoundFile::IsWriting() const { return m_state->IsWriting(); }

CompoundStorage CompoundFile::Root() const
{
    CompoundStorage root;
    if (m_state->ended)
        return root;
    root.m_file = m_state;
    if (m_state->readRoot) {
        root.m_in = m_state->readRoot;
        g_object_ref(root.m_in);
    } else {
        root.m_out = m_state->tree.get();
    }
    return root;
}

bool CompoundFile::Commit() { return m_state->End(true); }

void CompoundFile::Discard() { m_state->End(false); }

int CompoundFile::GetCommitError() const { return m_state->commitError; }

std::string CompoundFile::GetTemporaryPath() const { return m_state->temporaryPath; }

bool IsCompoundFile(const std::string& path)
{
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char head[8] = {};
    const bool ok =
        std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, signature, sizeof head) == 0;
    std::fclose(file);
    return ok;
}
