/*
 * Checks how a GUID is parsed, printed, stored, ordered and created, along with the utUuid calls
 * on the same type. One known identity, held both as sixteen bytes and as text, links the tests:
 * parsing the text must give the bytes, and the bytes must print as the text. Creation is tried in
 * one thread, in several threads and across a fork, with a std::set to expose duplicates, so those
 * tests also lean on operator<. Two different orders exist, operator< by bytes and utCompareUuid
 * by 32-bit words.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/Archive.h"
#include "platform/Guid.h"
#include "platform/Text.h"

namespace {

// The identifier that leads every tagged file: its bytes on disk and its text.
const uint8_t kTaggedIdBytes[16] = {0x7D, 0x82, 0xAE, 0xA4, 0x91, 0x69, 0xF7, 0x43,
                                    0xA3, 0x75, 0x09, 0xDD, 0xF9, 0x13, 0x59, 0xE7};
const char* const kTaggedIdText = "{A4AE827D-6991-43F7-A375-09DDF91359E7}";

TEST(Guid, TextAndBytesOfAKnownIdentity)
{
    GUID g;
    ASSERT_TRUE(GUID::FromString(kTaggedIdText, g));
    // The first three fields are little-endian in the byte form: 7D 82 AE A4 becomes 0xA4AE827D
    // and 91 69 becomes 0x6991. The last eight bytes stand in the order of the text.
    EXPECT_EQ(g.Data1, 0xA4AE827Du);
    EXPECT_EQ(g.Data2, 0x6991);
    EXPECT_EQ(g.Data3, 0x43F7);
    uint8_t bytes[16];
    g.ToBytes(bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), std::vector<uint8_t>(kTaggedIdBytes, kTaggedIdBytes + 16));
    EXPECT_EQ(g.ToString(), kTaggedIdText);
    EXPECT_EQ(g.ToString(GUID::TextForm::PlainLower), "a4ae827d-6991-43f7-a375-09ddf91359e7");

    MemoryArchiveStream stream;
    {
        // The inner scope destroys the storing archive before the bytes are compared, so the check
        // does not depend on when the archive passes its data on.
        Archive ar(stream, Archive::Store);
        ar << g;
    }
    EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>(kTaggedIdBytes, kTaggedIdBytes + 16));
    Archive in(stream, Archive::Load);
    GUID back{};
    in >> back;
    EXPECT_EQ(back, g);
}

TEST(Guid, FromStringAcceptsBothFormsAndRejectsOthers)
{
    GUID g;
    EXPECT_TRUE(GUID::FromString("a4ae827d-6991-43f7-a375-09ddf91359e7", g));
    EXPECT_EQ(g, GUID::FromBytes(kTaggedIdBytes));

    // A failed parse must leave its output untouched, so each bad text starts from this non-null
    // value and has to end with it.
    const GUID before = GUID::Create();
    // Several of these have the right length of 36 or 38 characters and fail on one detail: a
    // wrong bracket, a G among the hex digits, a hyphen two digits late, or a plus sign or digit
    // where a hyphen belongs.
    for (const char* bad : {"", "{}", "A4AE827D-6991-43F7-A375-09DDF91359E7}", "{A4AE827D-6991-43F7-A375-09DDF91359E7",
                            "(A4AE827D-6991-43F7-A375-09DDF91359E7)", "{A4AE827D-6991-43F7-A375-09DDF91359EG}",
                            "{A4AE827D-6991-43F7-A37509-DDF91359E7}", "{A4AE827D+6991-43F7-A375-09DDF91359E7}",
                            "{A4AE827D-6991-43F7-A375-09DDF91359E7 }", "A4AE827D69911-43F7-A375-09DDF91359E7"}) {
        GUID out = before;
        EXPECT_FALSE(GUID::FromString(bad, out)) << bad;
        EXPECT_EQ(out, before) << bad;
    }
}

TEST(Guid, CreateMakesDistinctRandomIdentities)
{
    std::set<GUID> seen;
    for (int i = 0; i < 100; ++i) {
        const GUID g = GUID::Create();
        EXPECT_FALSE(g.IsNull());
        EXPECT_EQ(g.Data3 >> 12, 4);        // random version
        // The top two bits must be binary 10; for example 0xA3 & 0xC0 is 0x80.
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80); // standard variant
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_TRUE(GUID::Null().IsNull());
}

TEST(Guid, ThreadsCreateIdentitiesOfTheirOwn)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 20000;
    // Sized before any thread starts, so the outer vector never moves and each thread appends only
    // to its own list without a lock.
    std::vector<std::vector<GUID>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[size_t(t)].push_back(GUID::Create());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<GUID> seen;
    for (const std::vector<GUID>& list : made)
        for (const GUID& g : list) {
            // A fatal check ends the test at the first bad identity instead of printing up to
            // 160000 failures.
            ASSERT_EQ(g.Data3 >> 12, 4);
            ASSERT_EQ(g.Data4[0] & 0xC0, 0x80);
            seen.insert(g);
        }
    EXPECT_EQ(seen.size(), size_t(kThreads) * kEach);
}

// Fork copies the parent's memory, generator state included, so both sides would go on with the
// same identities unless creation takes the fork into account. The child sends four through a
// pipe, the parent then makes four, and all eight must differ.
TEST(Guid, AForkedChildDoesNotRepeatItsParentsIdentities)
{
    GUID::Create(); // the parent's generator is seeded before the fork
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GUID made[4];
        for (GUID& g : made)
            g = GUID::Create();
        const ssize_t written = write(pipeEnds[1], made, sizeof made);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed a second time.
        _exit(written == ssize_t(sizeof made) ? 0 : 1);
    }
    // While the parent holds a write end open, read would never report end of file, and a child
    // that died early would hang the loop below.
    close(pipeEnds[1]);
    GUID fromChild[4];
    size_t got = 0;
    // One read may return fewer bytes than asked for, so the parts are gathered until all four
    // identities are in.
    while (got < sizeof fromChild) {
        const ssize_t n = read(pipeEnds[0], reinterpret_cast<char*>(fromChild) + got, sizeof fromChild - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(pipeEnds[0]);
    int status = 0;
    // The child is reaped before the fatal checks, which could otherwise leave the test early and
    // a zombie behind.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, sizeof fromChild);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<GUID> seen(fromChild, fromChild + 4);
    for (int i = 0; i < 4; ++i)
        seen.insert(GUID::Create());
    EXPECT_EQ(seen.size(), 8u);
}

TEST(Guid, OrderIsThatOfTheBytes)
{
    GUID a{}, b{};
    a.Data1 = 0x01000000; // bytes 00 00 00 01
    b.Data1 = 0x00000002; // bytes 02 00 00 00
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // std::set needs a strict order, in which nothing comes before itself.
    EXPECT_FALSE(a < a);
    EXPECT_NE(a, b);
}

} // namespace

namespace {

GUID FromText(const char* text)
{
    GUID g{};
    // A fatal assertion returns without a value and cannot be used in a function that returns a
    // GUID, so a bad text is reported and the null GUID goes back.
    EXPECT_TRUE(GUID::FromString(text, g)) << text;
    return g;
}

TEST(Guid, IdentifierCallsAndText)
{
    GUID g{};
    utUuidCreate(g);
    EXPECT_FALSE(utUuidIsNil(g));
    const std::string text = utUuidToString(g);
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(text, ToLowerAscii(text));
    EXPECT_EQ(FromText(text.c_str()), g);
    EXPECT_EQ(utUuidToString(GUID::FromBytes(kTaggedIdBytes)), "a4ae827d-6991-43f7-a375-09ddf91359e7");

    GUID other = g;
    EXPECT_TRUE(utUuidIsEqual(g, other));
    utUuidCreateNil(other);
    EXPECT_TRUE(utUuidIsNil(other));
    EXPECT_FALSE(utUuidIsEqual(g, other));
    EXPECT_EQ(utUuidToString(other), "00000000-0000-0000-0000-000000000000");
}

// The result is exactly 1, 0 or -1, and the words compare as unsigned. In the last-word case byte
// 15 gives 0xFF000000 against 0x000000FF from byte 12, and the answer is 1; as signed numbers the
// first would be negative and come earlier.
TEST(Guid, CompareGoesByLittleEndianWordsInMemoryOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        // The first word decides whatever the later bytes hold.
        {"00000002-0000-0000-0000-000000000000", "00000001-ffff-ffff-ffff-ffffffffffff", 1},
        {"00000001-ffff-ffff-ffff-ffffffffffff", "00000002-0000-0000-0000-000000000000", -1},
        // Compared as a number, not byte by byte: 0x01000000 (bytes 00 00 00 01) is after 2.
        {"01000000-0000-0000-0000-000000000000", "00000002-0000-0000-0000-000000000000", 1},
        // The second word is Data2 in its low half and Data3 in its high half.
        {"00000001-0002-0001-0000-000000000000", "00000001-0001-0002-0000-000000000000", -1},
        // The fifth byte counts only when the first four are equal.
        {"00000001-0001-0000-0000-000000000000", "00000001-0000-0000-0000-000000000000", 1},
        // The last word is bytes 12 to 15: byte 15 is its highest.
        {"00000000-0000-0000-0000-0000000000ff", "00000000-0000-0000-0000-0000ff000000", 1},
        {"a4ae827d-6991-43f7-a375-09ddf91359e7", "A4AE827D-6991-43F7-A375-09DDF91359E7", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utCompareUuid(FromText(c.a), FromText(c.b)), c.result) << c.a << " " << c.b;

    // The byte order of operator< is another order.
    const GUID big = FromText("01000000-0000-0000-0000-000000000000");
    const GUID two = FromText("00000002-0000-0000-0000-000000000000");
    EXPECT_TRUE(big < two);
    EXPECT_EQ(utCompareUuid(big, two), 1);
}

} // namespace
