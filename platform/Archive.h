#pragma once
// The binary archive of persistent objects, byte-compatible with the class-library archive that
// stored job files were written with: little-endian values, length-prefixed UTF-16LE texts and
// polymorphic object records with class tags, schemas and back references.
//
// Contract: every read checks the stream; a short stream throws ArchiveError(EndOfFile) and
// nothing reads past what the stream holds. Version errors of a class's own record are thrown
// as SerializeError with the class's text ("kdSpan::Serialize - wrong version").

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Archive;
class SerialObject;

// A byte stream under an archive: memory, a file or a compound-file stream.
class ArchiveStream {
public:
    virtual ~ArchiveStream() = default;
    // Reads up to size bytes; returns how many were read (fewer only at the end of the stream).
    virtual size_t Read(void* data, size_t size) = 0;
    // Writes all bytes or throws ArchiveError(WriteFailed).
    virtual void Write(const void* data, size_t size) = 0;
    // How many bytes are left to read, when the stream knows; a reader may then refuse a stored
    // length beyond it before allocating for it.
    virtual std::optional<size_t> Remaining() const { return std::nullopt; }
    // Writes bytes that the caller keeps alive and unchanged until the stream has been read back
    // or destroyed; a stream may keep a reference in place of a copy. Written like any other
    // bytes by default.
    virtual void WriteLasting(const void* data, size_t size) { Write(data, size); }

protected:
    // Bytes a buffering stream holds ready to be read, from m_ready to m_readyEnd: an archive takes
    // a read that fits from them in place, without a call of Read, so that the many small values
    // of a drawing cost a copy each. A stream that sets them keeps them in step with its own
    // reads; others leave both null.
    const uint8_t* m_ready = nullptr;
    const uint8_t* m_readyEnd = nullptr;
    // Room a buffering stream keeps for writes, from m_room to m_roomEnd: an archive puts a write
    // that fits there in place and moves m_room past it, without a call of Write, so that the many
    // small values of a drawing cost a copy each. What lies before m_room belongs to the stream,
    // which passes it on in order with its own writes; others leave both null.
    uint8_t* m_room = nullptr;
    uint8_t* m_roomEnd = nullptr;

private:
    friend class Archive;
};

// A growable buffer in memory; reading starts at position 0.
class MemoryArchiveStream : public ArchiveStream {
public:
    MemoryArchiveStream() = default;
    explicit MemoryArchiveStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    size_t Read(void* data, size_t size) override;
    void Write(const void* data, size_t size) override;
    std::optional<size_t> Remaining() const override { return m_bytes.size() - m_pos; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Position() const { return m_pos; }
    void Rewind() { m_pos = 0; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// A stream for a copy made at once: objects are stored and read straight back while the stored
// objects live on unchanged (a deep copy). Lasting writes (a toolpath's moves) are kept as
// references to the writer's bytes, so that a big buffer is copied once, from the original
// into the copy, instead of into the stream and out again; other writes are copied. The bytes
// read are those written, in order.
class LendingMemoryStream : public ArchiveStream {
public:
    // reserve: bytes kept ready for the copied writes.
    explicit LendingMemoryStream(size_t reserve = 0);
    size_t Read(void* data, size_t size) override;
    void Write(const void* data, size_t size) override;
    void WriteLasting(const void* data, size_t size) override;
    std::optional<size_t> Remaining() const override { return m_size - m_pos; }
    void Rewind();

private:
    // A run of the stream: copied bytes at an offset of m_bytes, or the writer's own bytes.
    struct Piece {
        const uint8_t* lent; // none for copied bytes
        size_t offset;       // of copied bytes in m_bytes
        size_t size;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Piece> m_pieces;
    size_t m_size = 0;  // of the whole stream
    size_t m_pos = 0;   // read position in the whole stream
    size_t m_piece = 0; // the piece holding m_pos
    size_t m_inPiece = 0;
};

// The values of a small record gathered in place and handed to the archive in one write, so that
// the writers of the many small records of a drawing (spans, contours) reach the stream once a
// record rather than once a value. The bytes are those of the archive's own operators; a record
// longer than the buffer goes out in several writes. Flush writes what is gathered: a record
// dropped without it writes nothing.
class ArchiveRecordWriter {
public:
    explicit ArchiveRecordWriter(Archive& ar) : m_ar(ar) {}
    ArchiveRecordWriter(const ArchiveRecordWriter&) = delete;
    ArchiveRecordWriter& operator=(const ArchiveRecordWriter&) = delete;

    ArchiveRecordWriter& operator<<(bool v) { return Put<uint8_t>(v ? 1 : 0); }
    ArchiveRecordWriter& operator<<(int8_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(uint8_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(int16_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(uint16_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(int32_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(uint32_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(int64_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(uint64_t v) { return Put(v); }
    ArchiveRecordWriter& operator<<(float v) { return Put(std::bit_cast<uint32_t>(v)); }
    ArchiveRecordWriter& operator<<(double v) { return Put(std::bit_cast<uint64_t>(v)); }
    ArchiveRecordWriter& Bytes(const void* data, size_t size);
    void Flush();

private:
    static constexpr size_t kCapacity = 256;
    template <class T> ArchiveRecordWriter& Put(T value)
    {
        if (m_size + sizeof(T) > kCapacity)
            Flush();
        for (size_t i = 0; i < sizeof(T); ++i)
            m_bytes[m_size + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        m_size += sizeof(T);
        return *this;
    }
    Archive& m_ar;
    size_t m_size = 0;
    uint8_t m_bytes[kCapacity];
};

// Errors of the archive itself (not of a class's record).
class ArchiveError : public std::runtime_error {
public:
    // ReadFailed: the stream could not be read (an I/O error, not its end). TooDeep: objects
    // nested deeper than Archive::kMaxObjectDepth.
    enum Cause { EndOfFile, BadClass, BadSchema, BadIndex, BadText, WriteFailed, ReadFailed, TooDeep };
    ArchiveError(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};

// The text a class's Serialize throws: "<class>::<operation> - wrong version" and the like.
class SerializeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void ThrowWrongVersion(std::string_view operation);       // "... - wrong version"
[[noreturn]] void ThrowUnsupportedVersion(std::string_view operation); // "... - unsupported version"
[[noreturn]] void ThrowOutOfMemory(std::string_view operation);        // "... - out of memory"
// The one check of a class's stored record version, made by every Serialize that reads one.
// Versions lowest to highest are read. Versions count from 1, so one from 1 up to below lowest was
// written once and is read no more: "<className>::Serialize - unsupported version". Any other
// outside the range, newer or never written (0, negative), is "<className>::Serialize - wrong
// version".
void CheckVersion(int32_t version, int32_t lowest, int32_t highest, std::string_view className);

// The run-time record of a class: name, schema, factory (null when not creatable) and base.
struct RuntimeClass {
    const char* name;
    uint16_t schema;
    SerialObject* (*create)();
    const RuntimeClass* base;

    bool IsDerivedFrom(const RuntimeClass* other) const;
    SerialObject* CreateObject() const { return create ? create() : nullptr; }
    // The class registered under that name (exact, case-sensitive), or null.
    static const RuntimeClass* FromName(std::string_view name);
    // Registers a class for dynamic creation by name. Each library lists its stored classes in one
    // registration function that start-up (and every test program) calls: a static initializer
    // alone is dropped by the linker with any object file the program names nothing of.
    // Registering a class again does nothing; another class under a name already taken throws
    // std::logic_error.
    static void Register(const RuntimeClass* cls);
    // Every registered class, in name order.
    static std::vector<const RuntimeClass*> Registered();
};

// Base of every persistent object.
class SerialObject {
public:
    virtual ~SerialObject() = default;
    virtual const RuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(Archive& ar);
    bool IsKindOf(const RuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    static const RuntimeClass classSerialObject;
};

#define CALVORA_CLASS(cls) (&cls::class##cls)

#define CALVORA_DECLARE_DYNAMIC(cls) \
public: \
    static const RuntimeClass class##cls; \
    static const RuntimeClass* ThisClass() { return &class##cls; } \
    const RuntimeClass* GetRuntimeClass() const override { return &class##cls; }

#define CALVORA_DECLARE_SERIAL(cls) \
    CALVORA_DECLARE_DYNAMIC(cls) \
    static SerialObject* CreateObject();

#define CALVORA_IMPLEMENT_DYNAMIC(cls, basecls) \
    const RuntimeClass cls::class##cls = {#cls, 0xFFFF, nullptr, CALVORA_CLASS(basecls)};

#define CALVORA_IMPLEMENT_SERIAL(cls, basecls, schema) \
    SerialObject* cls::CreateObject() { return new cls; } \
    const RuntimeClass cls::class##cls = {#cls, schema, &cls::CreateObject, CALVORA_CLASS(basecls)};

class Archive {
public:
    enum Mode { Store, Load };
    // How deep object records may nest (an object read or written while reading or writing
    // another counts one level more). No real job comes near it; a crafted one nested tens of
    // thousands deep would otherwise overflow the stack of the reader's recursion.
    static constexpr unsigned kMaxObjectDepth = 1000;
    Archive(ArchiveStream& stream, Mode mode);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return m_mode == Store; }
    bool IsLoading() const { return m_mode == Load; }

    // Raw bytes. Read throws ArchiveError(EndOfFile) when the stream holds fewer than size bytes.
    void Write(const void* data, size_t size)
    {
        if (size <= static_cast<size_t>(m_stream.m_roomEnd - m_stream.m_room)) {
            if (size != 0)
                std::memcpy(m_stream.m_room, data, size);
            m_stream.m_room += size;
            return;
        }
        WriteToStream(data, size);
    }
    // Bytes the caller keeps alive and unchanged while the stream lives (see
    // ArchiveStream::WriteLasting); the same bytes on disk as Write.
    void WriteLasting(const void* data, size_t size);
    void Read(void* data, size_t size)
    {
        if (size != 0 && size <= static_cast<size_t>(m_stream.m_readyEnd - m_stream.m_ready)) {
            std::memcpy(data, m_stream.m_ready, size);
            m_stream.m_ready += size;
            return;
        }
        ReadFromStream(data, size);
    }
    // Bytes left in the stream when it knows (see ArchiveStream::Remaining).
    std::optional<size_t> Remaining() const { return m_stream.Remaining(); }

    Archive& operator<<(bool v); // one byte, 0 or 1 (a stored 32-bit flag is written as int32_t)
    Archive& operator<<(int8_t v);
    Archive& operator<<(uint8_t v);
    Archive& operator<<(int16_t v);
    Archive& operator<<(uint16_t v);
    Archive& operator<<(int32_t v);
    Archive& operator<<(uint32_t v);
    Archive& operator<<(int64_t v);
    Archive& operator<<(uint64_t v);
    Archive& operator<<(float v);
    Archive& operator<<(double v);
    Archive& operator<<(const std::string& utf8); // archive text form, UTF-16LE on disk
    Archive& operator<<(const char* utf8);

    Archive& operator>>(bool& v);
    Archive& operator>>(int8_t& v);
    Archive& operator>>(uint8_t& v);
    Archive& operator>>(int16_t& v);
    Archive& operator>>(uint16_t& v);
    Archive& operator>>(int32_t& v);
    Archive& operator>>(uint32_t& v);
    Archive& operator>>(int64_t& v);
    Archive& operator>>(uint64_t& v);
    Archive& operator>>(float& v);
    Archive& operator>>(double& v);
    Archive& operator>>(std::string& utf8);

    // Texts where a caller counts UTF-16 code units. Reading accepts the UTF-16 form and the
    // older single-byte form (Windows-1252); a length that needs the 64-bit escape throws
    // ArchiveError(BadText). Long texts are read in pieces, so a damaged length fails at the
    // end of the stream without a huge allocation.
    void WriteText16(const std::u16string& text);
    std::u16string ReadText16();

    // Object records. WriteObject writes null, a new-class tag with the object, a known-class tag
    // with the object, or a back reference to an object already written. A class without a
    // schema (CALVORA_IMPLEMENT_DYNAMIC) cannot be stored: ArchiveError(BadClass).
    void WriteObject(const SerialObject* object);
    // Reads one object record. Objects met again come back as the same pointer; the caller owns
    // new objects. Throws ArchiveError(BadClass) for an unknown class or one that is not derived
    // from expected (when given), ArchiveError(BadSchema) when the stored schema is not the
    // class's, ArchiveError(BadIndex) for a reference out of range or to a record of the wrong
    // kind. When reading an object's own record throws, that object is deleted and the error
    // goes on to the caller.
    SerialObject* ReadObject(const RuntimeClass* expected = nullptr);
    // True on this thread while objects whose record failed to read are being deleted: their
    // destructors must then leave alone what their record only named (a component a preview
    // stands for belongs to the job, not to the half-read preview).
    static bool IsDiscardingFailedRead();
    // A reader that deletes an object it read (one it only needed on the way) makes later
    // references to that record fail instead of reaching freed memory.
    void ForgetObject(const SerialObject* object);
    template <class T> T* ReadObjectAs() { return static_cast<T*>(ReadObject(T::ThisClass())); }

    // Schema of the object being read, as stored in its class tag.
    uint16_t GetObjectSchema() const { return m_loadSchema; }
    // Whether the last ReadObject made a new object (false for null and for a back reference),
    // so that an owner never takes the same object twice.
    bool LastReadWasNew() const { return m_lastReadNew; }

private:
    void ReadFromStream(void* data, size_t size);
    void WriteToStream(const void* data, size_t size);
    template <class T> Archive& PutValue(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        Write(bytes, sizeof(T));
        return *this;
    }
    void WriteTextLength(size_t length);
    // Reads a text's length escapes; wide tells whether the UTF-16 marker was present.
    uint32_t ReadTextLength(bool& wide);
    void WriteIndexTag(uint32_t index, bool isClass);
    const RuntimeClass* ReadNewClass();
    void CheckLoadIndex(uint32_t index, bool isClass) const;

    ArchiveStream& m_stream;
    Mode m_mode;
    uint16_t m_loadSchema = 0xFFFF;
    bool m_lastReadNew = false;
    unsigned m_depth = 0; // object records open around the current one
    // One level more for the scope of one object's record; refuses a level past the bound.
    class DepthScope {
    public:
        explicit DepthScope(Archive& ar);
        ~DepthScope() { --m_ar.m_depth; }
        DepthScope(const DepthScope&) = delete;
        DepthScope& operator=(const DepthScope&) = delete;

    private:
        Archive& m_ar;
    };
    // Storing: object or class record -> index, open addressing over a power-of-two table: a job
    // stores tens of thousands of small objects, and a node map paid an allocation and a cache
    // miss for each. Loading: index -> record.
    class StoreIndex {
    public:
        // The record's index, or 0 when it has none yet.
        uint32_t Find(const void* record) const;
        // Gives a record not yet in the table the next index and answers it.
        uint32_t Add(const void* record);
        // The slot holding the record, or the empty one it would take, with room made first for
        // one more: an object met for the first time is then looked up and placed in one probe.
        size_t Probe(const void* record);
        uint32_t IndexAt(size_t slot) const { return m_slots[slot].index; } // 0 when empty
        // Gives the record the next index in the empty slot Probe answered for it, when nothing
        // was added since.
        uint32_t Place(size_t slot, const void* record);
        // A class's index, or 0 when it has none yet: the few classes of a drawing answer from a
        // small cache in front of the table, as each record's class is looked up.
        uint32_t FindClass(const void* cls);
        size_t Size() const { return m_count; }

    private:
        struct Slot {
            const void* record;
            uint32_t index;
        };
        size_t Home(const void* record) const;
        void Grow();
        std::vector<Slot> m_slots; // empty slots hold no record
        size_t m_count = 0;
        unsigned m_shift = 64;
        static constexpr size_t kClassCache = 16;
        Slot m_classCache[kClassCache] = {};
    };
    StoreIndex m_storeMap;
    std::vector<const void*> m_loadMap; // [0] unused; classes are RuntimeClass*, objects SerialObject*
    std::vector<bool> m_loadIsClass;
};

// The values are written in place: a drawing stores hundreds of thousands of them.
inline Archive& Archive::operator<<(bool v) { return PutValue<uint8_t>(v ? 1 : 0); }
inline Archive& Archive::operator<<(int8_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(uint8_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(int16_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(uint16_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(int32_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(uint32_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(int64_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(uint64_t v) { return PutValue(v); }
inline Archive& Archive::operator<<(float v) { return PutValue(std::bit_cast<uint32_t>(v)); }
inline Archive& Archive::operator<<(double v) { return PutValue(std::bit_cast<uint64_t>(v)); }
