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
#include <filesystem>
#include <mutex>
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
    bool failed = false;
    bool ended = false;

    ~FileState() { End(false); }

    bool IsWriting() const { return tree != nullptr; }

    void FinishWriter()
    {
        if (writer)
            writer->Close(); // clears writer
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
        if (!ok)
            atomic->Abandon();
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

std::unique_ptr<CompoundFile> CompoundFile::Open(const std::string& path)
{
    EnsureGsf();
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
    if (!input) {
        g_clear_error(&error);
        return nullptr;
    }
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_object_unref(input); // the reader keeps its own reference
    if (!root) {
        g_clear_error(&error);
        return nullptr;
    }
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
    GsfOutput* sink = gsf_output_stdio_new_FILE(path.c_str(), file, TRUE); // leaves the file to us
    GsfOutfile* root = sink ? gsf_outfile_msole_new(sink) : nullptr;
    if (!root) {
        if (sink)
            g_object_unref(sink);
        std::fclose(file);
        return nullptr;
    }
    auto state = std::make_shared<compound::FileState>();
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
