#include "platform/Guid.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <random>
#include <sys/random.h>

#include "platform/Archive.h"
#include "platform/Text.h"

namespace {

// Reads count hexadecimal digits from text at pos into value.
bool ReadHex(std::string_view text, size_t& pos, int count, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        const int v = pos < text.size() ? HexDigitValue(text[pos]) : -1;
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

bool ReadDash(std::string_view text, size_t& pos) { return pos < text.size() && text[pos++] == '-'; }

// Identities come from a generator of each thread's own (xoshiro256**), seeded once from the
// system's random source: no lock and no system call per identity, which a paste of thousands of
// objects would otherwise pay for each. Seeds of 256 random bits make two threads' or two
// processes' sequences meet with negligible chance. A forked child would repeat its parent's
// sequence: a fork starts a new generation, and a thread whose seed is of an older one reseeds.
// (posix_spawn children exec at once and never draw.)
struct GuidGenerator {
    uint64_t state[4];
    uint64_t generation; // 0: never seeded
};

std::atomic<uint64_t> g_generation{1};
thread_local GuidGenerator t_generator{}; // constant-initialised: no guard on each access

void StartNewGeneration() { g_generation.fetch_add(1, std::memory_order_relaxed); }

// 32 bytes of the system's random source; getrandom blocks only until the pool is first ready.
void SystemRandomBytes(uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(out + done, size - done, 0);
        if (got > 0)
            done += size_t(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (done == size)
        return;
    // Without getrandom (a kernel before 3.17): the random device, read through the library.
    std::random_device device;
    for (; done < size; ++done)
        out[done] = static_cast<uint8_t>(device());
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t NextRandom(GuidGenerator& g)
{
    uint64_t* s = g.state;
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

GuidGenerator& ThreadGenerator()
{
    static const bool forkWatched = (pthread_atfork(nullptr, nullptr, &StartNewGeneration), true);
    (void)forkWatched;
    GuidGenerator& g = t_generator;
    const uint64_t generation = g_generation.load(std::memory_order_relaxed);
    if (g.generation != generation) {
        do
            SystemRandomBytes(reinterpret_cast<uint8_t*>(g.state), sizeof g.state);
        while ((g.state[0] | g.state[1] | g.state[2] | g.state[3]) == 0); // the one state that stays 0
        g.generation = generation;
    }
    return g;
}

} // namespace

GUID GUID::Create()
{
    GuidGenerator& generator = ThreadGenerator();
    const uint64_t high = NextRandom(generator);
    const uint64_t low = NextRandom(generator);
    GUID g;
    g.Data1 = static_cast<uint32_t>(high >> 32);
    g.Data2 = static_cast<uint16_t>(high >> 16);
    // Version 4 (random) in the top bits of Data3, the standard variant (10) in those of Data4[0].
    g.Data3 = static_cast<uint16_t>((high & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(low >> (56 - 8 * i));
    g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

bool GUID::IsNull() const { return *this == GUID{}; }

std::string GUID::ToString(TextForm form) const
{
    const bool upper = form == TextForm::BracedUpper;
    char buf[40];
    std::snprintf(buf, sizeof buf,
                  upper ? "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
                        : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  Data1, Data2, Data3, Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return buf;
}

bool GUID::FromString(std::string_view text, GUID& out)
{
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return false;
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return false;
    size_t pos = 0;
    uint32_t d1, d2, d3, v;
    GUID g;
    if (!ReadHex(text, pos, 8, d1) || !ReadDash(text, pos) || !ReadHex(text, pos, 4, d2) || !ReadDash(text, pos) ||
        !ReadHex(text, pos, 4, d3) || !ReadDash(text, pos))
        return false;
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !ReadDash(text, pos))
            return false;
        if (!ReadHex(text, pos, 2, v))
            return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    g.Data1 = d1;
    g.Data2 = static_cast<uint16_t>(d2);
    g.Data3 = static_cast<uint16_t>(d3);
    out = g;
    return true;
}

void GUID::ToBytes(uint8_t out[16]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(Data1 >> (8 * i));
    out[4] = static_cast<uint8_t>(Data2);
    out[5] = static_cast<uint8_t>(Data2 >> 8);
    out[6] = static_cast<uint8_t>(Data3);
    out[7] = static_cast<uint8_t>(Data3 >> 8);
    std::memcpy(out + 8, Data4, 8);
}

GUID GUID::FromBytes(const uint8_t in[16])
{
    GUID g;
    g.Data1 = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
    g.Data2 = static_cast<uint16_t>(in[4] | (in[5] << 8));
    g.Data3 = static_cast<uint16_t>(in[6] | (in[7] << 8));
    std::memcpy(g.Data4, in + 8, 8);
    return g;
}

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

bool operator<(const GUID& a, const GUID& b)
{
    uint8_t x[16], y[16];
    a.ToBytes(x);
    b.ToBytes(y);
    return std::memcmp(x, y, 16) < 0;
}

void utUuidCreate(GUID& out) { out = GUID::Create(); }

void utUuidCreateNil(GUID& out) { out = GUID::Null(); }

bool utUuidIsNil(const GUID& id) { return id.IsNull(); }

bool utUuidIsEqual(const GUID& a, const GUID& b) { return a == b; }

int utCompareUuid(const GUID& a, const GUID& b)
{
    // The memory order's four little-endian words are Data1, Data2 with Data3 above it, and the
    // two halves of Data4; most pairs differ in the first. Lookups over many objects sort and
    // search by this, so it reads the fields rather than copying bytes.
    if (a.Data1 != b.Data1)
        return a.Data1 < b.Data1 ? -1 : 1;
    const uint32_t a1 = uint32_t(a.Data2) | uint32_t(a.Data3) << 16;
    const uint32_t b1 = uint32_t(b.Data2) | uint32_t(b.Data3) << 16;
    if (a1 != b1)
        return a1 < b1 ? -1 : 1;
    auto word = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    for (int half = 0; half < 2; ++half) {
        const uint32_t u = word(a.Data4 + 4 * half), v = word(b.Data4 + 4 * half);
        if (u != v)
            return u < v ? -1 : 1;
    }
    return 0;
}

std::string utUuidToString(const GUID& id) { return id.ToString(GUID::TextForm::PlainLower); }

Archive& operator<<(Archive& ar, const GUID& guid)
{
    uint8_t bytes[16];
    guid.ToBytes(bytes);
    ar.Write(bytes, 16);
    return ar;
}

ArchiveRecordWriter& operator<<(ArchiveRecordWriter& record, const GUID& guid)
{
    uint8_t bytes[16];
    guid.ToBytes(bytes);
    return record.Bytes(bytes, 16);
}

Archive& operator>>(Archive& ar, GUID& guid)
{
    uint8_t bytes[16];
    ar.Read(bytes, 16);
    guid = GUID::FromBytes(bytes);
    return ar;
}
