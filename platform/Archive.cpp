/*
 * Moves values, texts and object graphs between memory and a byte stream in a fixed little-endian
 * form, whatever the host's byte order. Object records share one numbering of classes and objects:
 * the storing side hands out indexes from its hash table, the loading side appends to its record
 * list, and both must add entries in the same order or back references reach the wrong record. A
 * class met on loading is found by name in a process-wide registry, so it has to be registered
 * before the read. Serialize recurses through WriteObject and ReadObject, under a common depth
 * limit.
 */
#include "platform/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Text.h"

namespace {

// Tags of object records; they are the class library's, on which stored files depend.
constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
// Short indexes end at 0x7FFE, because this value in the tag announces a 32-bit index behind it.
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassFlag = 0x80000000u;
// Keeps indexes clear of kBigClassFlag, which shares the 32-bit word with them.
constexpr uint32_t kMaxIndex = 0x7FFFFFFEu;

// Texts are read in pieces of this many code units, so a damaged length runs into the end of
// the stream before it can claim much memory.
constexpr size_t kTextChunk = 1 << 16;

// The transparent comparison std::less<> lets FromName look up a string_view without building a
// string.
struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, const RuntimeClass*, std::less<>> byName;
};

// Built on the first call, so classes can register from static initializers whatever order these
// run in.
ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}

// Widening sign-extends a negative value, and the low bytes kept are its two's complement form:
// int16_t -2 gives FE FF.
template <class T> void PutLE(uint8_t* out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

template <class T> T GetLE(const uint8_t* in)
{
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return static_cast<T>(v);
}

template <class T> T ReadLE(Archive& ar)
{
    uint8_t bytes[sizeof(T)];
    ar.Read(bytes, sizeof(T));
    return GetLE<T>(bytes);
}

} // namespace

// ---------------------------------------------------------------------------------------------

size_t MemoryArchiveStream::Read(void* data, size_t size)
{
    // At the end n is 0, and Archive::ReadFromStream takes a return of 0 as the end of the stream.
    const size_t n = std::min(size, m_bytes.size() - m_pos);
    if (n > 0)
        std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

void MemoryArchiveStream::Write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Grow to twice what is needed, so that the small records after a big one (a move buffer) do
    // not copy it again, and many small writes reallocate only now and then.
    if (m_bytes.capacity() - m_bytes.size() < size)
        m_bytes.reserve(2 * (m_bytes.size() + size));
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

LendingMemoryStream::LendingMemoryStream(size_t reserve) { m_bytes.reserve(reserve); }

// Copied runs are kept as offsets, not pointers, because m_bytes may move when it grows. Write of
// 4 bytes, WriteLasting of 100 and Write of 2 give three pieces: copied at offset 0, lent, copied
// at offset 4.
void LendingMemoryStream::Write(const void* data, size_t size)
{
    if (size == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A run of copied bytes grows while the writes are copied ones.
    if (m_pieces.empty() || m_pieces.back().lent)
        m_pieces.push_back({nullptr, m_bytes.size(), 0});
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    m_pieces.back().size += size;
    m_size += size;
}

void LendingMemoryStream::WriteLasting(const void* data, size_t size)
{
    if (size == 0)
        return;
    m_pieces.push_back({static_cast<const uint8_t*>(data), 0, size});
    m_size += size;
}

void LendingMemoryStream::Rewind() { m_pos = m_piece = m_inPiece = 0; }

size_t LendingMemoryStream::Read(void* data, size_t size)
{
    auto* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    // One read may span pieces. With pieces of 4, 100 and 2 bytes, a first read of 10 takes 4 from
    // the first and 6 from the second, leaving m_piece = 1 and m_inPiece = 6.
    while (done < size && m_piece < m_pieces.size()) {
        const Piece& piece = m_pieces[m_piece];
        const size_t n = std::min(size - done, piece.size - m_inPiece);
        const uint8_t* from = piece.lent ? piece.lent : m_bytes.data() + piece.offset;
        std::memcpy(out + done, from + m_inPiece, n);
        done += n;
        m_inPiece += n;
        if (m_inPiece == piece.size) {
            ++m_piece;
            m_inPiece = 0;
        }
    }
    m_pos += done;
    return done;
}

// Gathered bytes go out before any that do not fit, which keeps the order. With 250 of the 256
// bytes used, 10 more cause a flush and are then gathered, while 300 go straight to the archive
// after the flush.
ArchiveRecordWriter& ArchiveRecordWriter::Bytes(const void* data, size_t size)
{
    if (m_size + size > kCapacity) {
        Flush();
        if (size > kCapacity) {
            m_ar.Write(data, size);
            return *this;
        }
    }
    std::memcpy(m_bytes + m_size, data, size);
    m_size += size;
    return *this;
}

void ArchiveRecordWriter::Flush()
{
    m_ar.Write(m_bytes, m_size);
    m_size = 0;
}

[[noreturn]] void ThrowWrongVersion(std::string_view operation)
{
    throw SerializeError(std::string(operation) + " - wrong version");
}

[[noreturn]] void ThrowUnsupportedVersion(std::string_view operation)
{
    throw SerializeError(std::string(operation) + " - unsupported version");
}

[[noreturn]] void ThrowOutOfMemory(std::string_view operation)
{
    throw SerializeError(std::string(operation) + " - out of memory");
}

// With lowest 3 and highest 5, versions 3 to 5 return, 2 is reported as unsupported, and 0, -1 and
// 6 as wrong.
void CheckVersion(int32_t version, int32_t lowest, int32_t highest, std::string_view className)
{
    if (version >= lowest && version <= highest)
        return;
    const std::string operation = std::string(className) + "::Serialize";
    if (version >= 1 && version < lowest)
        ThrowUnsupportedVersion(operation);
    ThrowWrongVersion(operation);
}

// ---------------------------------------------------------------------------------------------

bool RuntimeClass::IsDerivedFrom(const RuntimeClass* other) const
{
    // Starts with the class itself, so a class counts as derived from itself. Records are compared
    // by address, not by name.
    for (const RuntimeClass* cls = this; cls; cls = cls->base)
        if (cls == other)
            return true;
    return false;
}

const RuntimeClass* RuntimeClass::FromName(std::string_view name)
{
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byName.find(name);
    return it == registry.byName.end() ? nullptr : it->second;
}

void RuntimeClass::Register(const RuntimeClass* cls)
{
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // emplace leaves an existing entry alone, so the first class under a name stays registered
    // when a second one throws. The name is copied into the key, but the record is kept by pointer
    // and must stay alive.
    auto [it, added] = registry.byName.emplace(cls->name, cls);
    if (!added && it->second != cls)
        throw std::logic_error(std::string("two stored classes named ") + cls->name);
}

std::vector<const RuntimeClass*> RuntimeClass::Registered()
{
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // The pointers are copied under the lock, so the caller can walk the list without holding it.
    std::vector<const RuntimeClass*> classes;
    classes.reserve(registry.byName.size());
    for (const auto& [name, cls] : registry.byName)
        classes.push_back(cls);
    return classes;
}

// Schema 0xFFFF is what WriteObject refuses, so a plain SerialObject cannot be stored. The null
// base ends the walk in IsDerivedFrom.
const RuntimeClass SerialObject::classSerialObject = {"SerialObject", 0xFFFF, nullptr, nullptr};

const RuntimeClass* SerialObject::GetRuntimeClass() const { return &classSerialObject; }

void SerialObject::Serialize(Archive&) {}

// ---------------------------------------------------------------------------------------------

Archive::Archive(ArchiveStream& stream, Mode mode) : m_stream(stream), m_mode(mode)
{
    // Fills index 0, which no record has because tag 0 means null. Stored indexes then address
    // both lists directly.
    if (mode == Load) {
        m_loadMap.push_back(nullptr);
        m_loadIsClass.push_back(false);
    }
}

void Archive::WriteToStream(const void* data, size_t size)
{
    if (size > 0)
        m_stream.Write(data, size);
}

void Archive::WriteLasting(const void* data, size_t size)
{
    if (size > 0)
        m_stream.WriteLasting(data, size);
}

void Archive::ReadFromStream(void* data, size_t size)
{
    auto* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    // A stream may hand out less than asked, so the rest is asked for again until a read brings 0
    // bytes. Bytes copied before the throw stay in data.
    while (done < size) {
        const size_t n = m_stream.Read(out + done, size - done);
        if (n == 0)
            throw ArchiveError(ArchiveError::EndOfFile, "unexpected end of archive");
        done += n;
    }
}

Archive& Archive::operator<<(const std::string& utf8)
{
    WriteText16(Utf8ToUtf16(utf8));
    return *this;
}

Archive& Archive::operator<<(const char* utf8) { return *this << std::string(utf8 ? utf8 : ""); }

Archive& Archive::operator>>(bool& v)
{
    // Any byte other than 0 reads as true, not just the 1 that the writer puts there.
    v = ReadLE<uint8_t>(*this) != 0;
    return *this;
}
Archive& Archive::operator>>(int8_t& v)
{
    v = ReadLE<int8_t>(*this);
    return *this;
}
Archive& Archive::operator>>(uint8_t& v)
{
    v = ReadLE<uint8_t>(*this);
    return *this;
}
Archive& Archive::operator>>(int16_t& v)
{
    v = ReadLE<int16_t>(*this);
    return *this;
}
Archive& Archive::operator>>(uint16_t& v)
{
    v = ReadLE<uint16_t>(*this);
    return *this;
}
Archive& Archive::operator>>(int32_t& v)
{
    v = ReadLE<int32_t>(*this);
    return *this;
}
Archive& Archive::operator>>(uint32_t& v)
{
    v = ReadLE<uint32_t>(*this);
    return *this;
}
Archive& Archive::operator>>(int64_t& v)
{
    v = ReadLE<int64_t>(*this);
    return *this;
}
Archive& Archive::operator>>(uint64_t& v)
{
    v = ReadLE<uint64_t>(*this);
    return *this;
}

Archive& Archive::operator>>(float& v)
{
    const uint32_t bits = ReadLE<uint32_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

Archive& Archive::operator>>(double& v)
{
    const uint64_t bits = ReadLE<uint64_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

Archive& Archive::operator>>(std::string& utf8)
{
    utf8 = Utf16ToUtf8(ReadText16());
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Texts: 0xFF and the marker 0xFFFE announce UTF-16, then the length escapes of the older
// single-byte form: a byte below 0xFF, else 0xFF and 16 bits below 0xFFFF, else 0xFFFF and 32 bits.

void Archive::WriteTextLength(size_t length)
{
    // ReadTextLength takes 0xFFFFFFFF as a further escape, so the longest length written is one
    // less.
    if (length > 0xFFFFFFFEu)
        throw ArchiveError(ArchiveError::BadText, "text too long for the archive");
    *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    // A length of 3 gives FF FE FF 03 in all, and 300 gives FF FE FF FF 2C 01. From 0xFFFE on the
    // 32-bit form is used, so the marker's value never stands as a 16-bit length.
    if (length < 0xFF) {
        *this << static_cast<uint8_t>(length);
    } else if (length < 0xFFFE) {
        *this << uint8_t(0xFF) << static_cast<uint16_t>(length);
    } else {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << static_cast<uint32_t>(length);
    }
}

// A first byte below 0xFF is the whole length of a single-byte text. After the marker the escapes
// start over: FF FE FF 03 gives wide and 3, while FF 2C 01 gives 300 single bytes.
uint32_t Archive::ReadTextLength(bool& wide)
{
    wide = false;
    uint8_t b;
    *this >> b;
    if (b < 0xFF)
        return b;
    uint16_t w;
    *this >> w;
    if (w == 0xFFFE) {
        wide = true;
        *this >> b;
        if (b < 0xFF)
            return b;
        *this >> w;
    }
    if (w < 0xFFFF)
        return w;
    uint32_t d;
    *this >> d;
    if (d == 0xFFFFFFFFu)
        throw ArchiveError(ArchiveError::BadText, "text length beyond 32 bits");
    return d;
}

// The length counts UTF-16 units, so a surrogate pair counts as two. An empty text writes its
// length and nothing more.
void Archive::WriteText16(const std::u16string& text)
{
    WriteTextLength(text.size());
    std::vector<uint8_t> bytes(std::min(text.size(), kTextChunk) * 2);
    for (size_t start = 0; start < text.size(); start += kTextChunk) {
        const size_t n = std::min(kTextChunk, text.size() - start);
        for (size_t i = 0; i < n; ++i)
            PutLE<uint16_t>(&bytes[2 * i], text[start + i]);
        Write(bytes.data(), 2 * n);
    }
}

std::u16string Archive::ReadText16()
{
    bool wide;
    const uint32_t length = ReadTextLength(wide);
    const size_t unitSize = wide ? 2 : 1;
    std::u16string text;
    std::vector<uint8_t> bytes(std::min<size_t>(length, kTextChunk) * unitSize);
    for (size_t done = 0; done < length;) {
        const size_t n = std::min<size_t>(kTextChunk, length - done);
        Read(bytes.data(), n * unitSize);
        for (size_t i = 0; i < n; ++i)
            text += wide ? static_cast<char16_t>(GetLE<uint16_t>(&bytes[2 * i])) : Windows1252ToChar16(bytes[i]);
        done += n;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Object records.

void Archive::WriteIndexTag(uint32_t index, bool isClass)
{
    // Class 5 becomes 0x8005 and object 5 becomes 0x0005. Index 0x7FFF needs the long form: tag
    // 0x7FFF, then 0x00007FFF for an object or 0x80007FFF for a class.
    if (index < kBigObjectTag) {
        *this << static_cast<uint16_t>(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << (isClass ? (kBigClassFlag | index) : index);
    }
}

size_t Archive::StoreIndex::Home(const void* record) const
{
    // Records stored one after another mostly lie near each other in memory, so the records of
    // one 4 KB page keep to one run of 128 slots: the page picks the run by Fibonacci hashing
    // (the top bits of the product), the place in the page the slot in it, a slot for each 32
    // bytes. Stored objects are bigger than that, so records allocated side by side take slots
    // side by side, a few to a cache line, and a large drawing's lookups miss the cache once a
    // few records rather than once a record.
    const auto address = reinterpret_cast<uintptr_t>(record);
    // With 256 slots m_shift is 56, so the top 8 bits of the product choose where the run starts.
    // A run that passes the end of the table wraps round through the mask.
    const auto run = static_cast<size_t>(((address >> 12) * 0x9E3779B97F4A7C15ull) >> m_shift);
    return (run + ((address >> 5) & 127)) & (m_slots.size() - 1);
}

uint32_t Archive::StoreIndex::Find(const void* record) const
{
    if (m_slots.empty())
        return 0;
    const size_t mask = m_slots.size() - 1;
    // Ends at the latest at an empty slot, which exists because Probe keeps half the table free.
    // Records are never removed, so an empty slot proves that the record is absent.
    for (size_t i = Home(record);; i = (i + 1) & mask) {
        if (m_slots[i].record == record)
            return m_slots[i].index;
        if (!m_slots[i].record)
            return 0;
    }
}

uint32_t Archive::StoreIndex::Add(const void* record) { return Place(Probe(record), record); }

// Makes room before it searches, so its answer holds until the next Probe or Add. A table of 256
// slots takes 128 records: the next probe finds 2 * 129 > 256 and doubles it.
size_t Archive::StoreIndex::Probe(const void* record)
{
    if (2 * (m_count + 1) > m_slots.size())
        Grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(record);
    while (m_slots[i].record && m_slots[i].record != record)
        i = (i + 1) & mask;
    return i;
}

// Counting up first makes the first index 1 and leaves 0 to mean absent.
uint32_t Archive::StoreIndex::Place(size_t slot, const void* record)
{
    const auto index = static_cast<uint32_t>(++m_count);
    m_slots[slot] = {record, index};
    return index;
}

uint32_t Archive::StoreIndex::FindClass(const void* cls)
{
    // Run-time classes are static records a few dozen bytes apart.
    Slot& cached = m_classCache[(reinterpret_cast<uintptr_t>(cls) >> 5) % kClassCache];
    if (cached.record == cls)
        return cached.index;
    // Only a found index is cached, so a class asked for too early is still found after it has
    // been added. Grow leaves the cache valid, since it holds indexes and not slot positions.
    const uint32_t index = Find(cls);
    if (index)
        cached = {cls, index};
    return index;
}

void Archive::StoreIndex::Grow()
{
    const size_t size = m_slots.empty() ? 256 : 2 * m_slots.size();
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    // For a power of two countr_zero is the exponent: 256 gives 8, hence a shift of 56. It must be
    // set before the loop, because Home uses it.
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(m_slots.size()));
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old)
        if (slot.record) {
            // Records are distinct and keep their index, so the first empty slot will do and
            // nothing is compared.
            size_t i = Home(slot.record);
            while (m_slots[i].record)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
}

Archive::DepthScope::DepthScope(Archive& ar) : m_ar(ar)
{
    // Thrown before the increment, which keeps the count balanced: no destructor runs for a scope
    // whose constructor threw.
    if (m_ar.m_depth >= kMaxObjectDepth)
        throw ArchiveError(ArchiveError::TooDeep,
                           "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    ++m_ar.m_depth;
}

// An object gets its index before its Serialize runs, so a cycle leading back to it ends in a back
// reference instead of endless recursion. In a new archive the first object's class takes index 1
// and the object 2; a second object of that class is written with tag 0x8001 and takes 3.
void Archive::WriteObject(const SerialObject* object)
{
    if (!object) {
        *this << kNullTag;
        return;
    }
    const size_t slot = m_storeMap.Probe(object);
    if (const uint32_t index = m_storeMap.IndexAt(slot)) {
        WriteIndexTag(index, false);
        return;
    }
    const RuntimeClass* cls = object->GetRuntimeClass();
    if (cls->schema == 0xFFFF)
        throw ArchiveError(ArchiveError::BadClass, std::string("class ") + cls->name + " cannot be stored");
    // Leaves room for two, as a new class takes an index besides the object's.
    if (m_storeMap.Size() + 2 > kMaxIndex)
        throw ArchiveError(ArchiveError::BadIndex, "too many objects in one archive");
    if (const uint32_t index = m_storeMap.FindClass(cls)) {
        WriteIndexTag(index, true);
        // The slot from Probe still holds, because FindClass adds nothing to the table.
        m_storeMap.Place(slot, object);
    } else {
        const size_t nameLength = std::strlen(cls->name);
        *this << kNewClassTag << cls->schema << static_cast<uint16_t>(nameLength);
        Write(cls->name, nameLength);
        // The class takes its index first, and may have moved the slot the object was to have.
        m_storeMap.Add(cls);
        m_storeMap.Add(object);
    }
    const DepthScope level(*this);
    const_cast<SerialObject*>(object)->Serialize(*this);
}

// Appends the class ahead of the object that follows, the order in which WriteObject numbered
// them. The 16-bit length limits the name to 65535 bytes.
const RuntimeClass* Archive::ReadNewClass()
{
    uint16_t schema, nameLength;
    *this >> schema >> nameLength;
    std::string name(nameLength, '\0');
    Read(name.data(), nameLength);
    const RuntimeClass* cls = RuntimeClass::FromName(name);
    if (!cls)
        throw ArchiveError(ArchiveError::BadClass, "unknown class " + name);
    if (cls->schema != schema)
        throw ArchiveError(ArchiveError::BadSchema, "class " + name + " stored with schema " + std::to_string(schema));
    m_loadMap.push_back(cls);
    m_loadIsClass.push_back(true);
    return cls;
}

void Archive::CheckLoadIndex(uint32_t index, bool isClass) const
{
    // The size test must come before the element accesses. A null entry is an object whose read
    // failed or one that ForgetObject dropped.
    if (index == 0 || index >= m_loadMap.size() || m_loadIsClass[index] != isClass || !m_loadMap[index])
        throw ArchiveError(ArchiveError::BadIndex, "reference to record " + std::to_string(index) + " out of range");
}

namespace {
// A counter and not a flag, so that a failed read nested inside such a deletion does not end the
// state for the outer one.
thread_local int t_discardingFailedRead = 0;
} // namespace

bool Archive::IsDiscardingFailedRead() { return t_discardingFailedRead > 0; }

void Archive::ForgetObject(const SerialObject* object)
{
    if (!object)
        return;
    // Entries are cleared rather than erased, because later records are addressed by their
    // position.
    for (size_t i = 1; i < m_loadMap.size(); ++i)
        if (!m_loadIsClass[i] && m_loadMap[i] == object)
            m_loadMap[i] = nullptr;
}

SerialObject* Archive::ReadObject(const RuntimeClass* expected)
{
    m_lastReadNew = false;
    uint16_t tag;
    *this >> tag;
    if (tag == kNullTag)
        return nullptr;

    const RuntimeClass* cls = nullptr;
    // Tested before the class bit, which 0xFFFF carries as well.
    if (tag == kNewClassTag) {
        cls = ReadNewClass();
    } else {
        uint32_t index = tag;
        bool isClass = (tag & kClassTag) != 0;
        // In the long form bit 31 marks a class: after tag 0x7FFF, the value 0x80008000 means
        // class record 0x8000.
        if (tag == kBigObjectTag) {
            uint32_t big;
            *this >> big;
            isClass = (big & kBigClassFlag) != 0;
            index = big & ~kBigClassFlag;
        } else if (isClass) {
            index = tag & ~kClassTag;
        }
        CheckLoadIndex(index, isClass);
        if (!isClass) {
            auto* object = static_cast<SerialObject*>(const_cast<void*>(m_loadMap[index]));
            // Back references are checked too, because ReadObjectAs casts the result without a
            // check of its own.
            if (expected && !object->IsKindOf(expected))
                throw ArchiveError(ArchiveError::BadClass, std::string("object of class ") +
                                                               object->GetRuntimeClass()->name + " is not a " +
                                                               expected->name);
            return object;
        }
        cls = static_cast<const RuntimeClass*>(m_loadMap[index]);
    }

    // Comes before the creation, so a wrong class leaves nothing to delete.
    if (expected && !cls->IsDerivedFrom(expected))
        throw ArchiveError(ArchiveError::BadClass, std::string("class ") + cls->name + " is not a " + expected->name);
    const DepthScope level(*this);
    SerialObject* object = cls->CreateObject();
    if (!object)
        throw ArchiveError(ArchiveError::BadClass, std::string("class ") + cls->name + " cannot be created");
    const size_t slot = m_loadMap.size();
    // Entered before Serialize, to match the numbering of WriteObject and to let the object's
    // members refer back to it. Such a reference yields an object that is still being filled.
    m_loadMap.push_back(object);
    m_loadIsClass.push_back(false);
    // Nested reads change m_loadSchema. Restoring it on both ways out keeps GetObjectSchema right
    // for the outer object after it has read a member.
    const uint16_t outerSchema = m_loadSchema;
    m_loadSchema = cls->schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        m_loadMap[slot] = nullptr; // later references to it fail as out of range
        m_loadSchema = outerSchema;
        ++t_discardingFailedRead;
        delete object;
        --t_discardingFailedRead;
        throw;
    }
    m_loadSchema = outerSchema;
    // Set after Serialize, because objects read inside it change the flag as well.
    m_lastReadNew = true;
    return object;
}
