#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;

int g_liveObjects = 0;

// A leaf with one value, schema 2.
class ArchiveTestLeaf : public SerialObject {
    CALVORA_DECLARE_SERIAL(ArchiveTestLeaf)
public:
    ArchiveTestLeaf() { ++g_liveObjects; }
    explicit ArchiveTestLeaf(int32_t v) : value(v) { ++g_liveObjects; }
    ~ArchiveTestLeaf() override { --g_liveObjects; }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    int32_t value = 0;
};

// Two object slots and a label, schema 1; owns what it points to (a shared slot once).
class ArchiveTestPair : public SerialObject {
    CALVORA_DECLARE_SERIAL(ArchiveTestPair)
public:
    ArchiveTestPair() { ++g_liveObjects; }
    ~ArchiveTestPair() override
    {
        if (second != first)
            delete second;
        delete first;
        --g_liveObjects;
    }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring()) {
            ar << label;
            ar.WriteObject(first);
            ar.WriteObject(second);
        } else {
            ar >> label;
            first = ar.ReadObject();
            schemaAfterFirst = ar.GetObjectSchema();
            second = ar.ReadObject();
        }
    }
    std::string label;
    SerialObject* first = nullptr;
    SerialObject* second = nullptr;
    uint16_t schemaAfterFirst = 0;
};

// A class that can be named but not stored.
class ArchiveTestAbstract : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(ArchiveTestAbstract)
};

CALVORA_IMPLEMENT_SERIAL(ArchiveTestLeaf, SerialObject, 2)
CALVORA_IMPLEMENT_SERIAL(ArchiveTestPair, SerialObject, 1)
CALVORA_IMPLEMENT_DYNAMIC(ArchiveTestAbstract, SerialObject)
// The test classes, registered as a library registers its own; the abstract one is known by
// name, so that reading it fails for want of a factory.
const bool s_registered =
    (RuntimeClass::Register(CALVORA_CLASS(ArchiveTestLeaf)), RuntimeClass::Register(CALVORA_CLASS(ArchiveTestPair)),
     RuntimeClass::Register(CALVORA_CLASS(ArchiveTestAbstract)), true);

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

template <class F> Bytes Store(F&& write)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    write(ar);
    return stream.Bytes();
}

ArchiveError::Cause CauseOf(const Bytes& bytes, const std::function<void(Archive&)>& read)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    try {
        read(ar);
    } catch (const ArchiveError& e) {
        return e.GetCause();
    }
    ADD_FAILURE() << "no ArchiveError thrown";
    return ArchiveError::WriteFailed;
}

TEST(Archive, ValuesAreLittleEndian)
{
    const Bytes bytes = Store([](Archive& ar) {
        ar << int16_t(-2) << uint32_t(0x01020304) << int64_t(-1) << 1.0 << 1.5f << true << false << uint8_t(0xAB);
    });
    const Bytes expected = {0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,
                            0,    0,    0,    0,    0,    0xF0, 0x3F, 0,    0,    0xC0, 0x3F, 1,    0,    0xAB};
    EXPECT_EQ(bytes, expected);

    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    int16_t a;
    uint32_t b;
    int64_t c;
    double d;
    float f;
    bool t, u;
    uint8_t g;
    ar >> a >> b >> c >> d >> f >> t >> u >> g;
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0x01020304u);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(t);
    EXPECT_FALSE(u);
    EXPECT_EQ(g, 0xAB);
}

TEST(Archive, TextLengthEscapes)
{
    struct Case {
        size_t length;
        Bytes header; // after the 0xFF 0xFFFE marker
    };
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {0xFE, {0xFE}},
        {0xFF, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        const Bytes bytes = Store([&](Archive& ar) { ar << text; });
        const Bytes head = Concat({{0xFF, 0xFE, 0xFF}, c.header});
        ASSERT_EQ(bytes.size(), head.size() + 2 * c.length);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
        if (c.length > 0) {
            EXPECT_EQ((Bytes{bytes[head.size()], bytes[head.size() + 1]}), (Bytes{'q', 0}));
        }
        MemoryArchiveStream stream(bytes);
        Archive ar(stream, Archive::Load);
        std::string back;
        ar >> back;
        EXPECT_EQ(back, text);
        EXPECT_EQ(stream.Position(), bytes.size());
    }
}

TEST(Archive, TextsAreUtf16OnDiskAndCountUnits)
{
    // e-acute, euro sign, and one character outside the BMP (two units).
    const std::string text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const Bytes bytes = Store([&](Archive& ar) { ar << text; });
    EXPECT_EQ(bytes, (Bytes{0xFF, 0xFE, 0xFF, 0x04, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    EXPECT_EQ(ar.ReadText16(), (std::u16string{0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

TEST(Archive, ReadsOlderSingleByteTexts)
{
    struct Case {
        Bytes bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {{0x00}, ""},
        {{0x03, 'a', 0x80, 0xE9}, "a\xE2\x82\xAC\xC3\xA9"},           // euro sign and e-acute of Windows-1252
        {{0xFF, 0x02, 0x00, 'h', 'i'}, "hi"},                         // 16-bit length
        {{0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'o', 'k'}, "ok"}, // 32-bit length
    };
    for (const auto& c : cases) {
        MemoryArchiveStream stream(c.bytes);
        Archive ar(stream, Archive::Load);
        std::string back;
        ar >> back;
        EXPECT_EQ(back, c.utf8);
        EXPECT_EQ(stream.Position(), c.bytes.size());
    }
}

TEST(Archive, DamagedTextLengths)
{
    auto readText = [](Archive& ar) { ar.ReadText16(); };
    // A length of 0x7FFFFFFF units over four bytes fails at the end of the stream.
    EXPECT_EQ(CauseOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0}, readText),
              ArchiveError::EndOfFile);
    // The 64-bit length escape is beyond what any stored text uses.
    EXPECT_EQ(
        CauseOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0}, readText),
        ArchiveError::BadText);
}

// The stream of the record fixture: a pair sharing one leaf in both slots, another leaf of the
// now known class, and null.
Bytes RecordFixture()
{
    return Concat({
        {0xFF, 0xFF, 0x01, 0x00, 0x0F, 0x00},
        Ascii("ArchiveTestPair"),            // class 1, the pair is object 2
        {0xFF, 0xFE, 0xFF, 0x01, 'P', 0x00}, // its label
        {0xFF, 0xFF, 0x02, 0x00, 0x0F, 0x00},
        Ascii("ArchiveTestLeaf"), // class 3, the leaf is object 4
        {0x2A, 0x00, 0x00, 0x00}, // leaf value 42
        {0x04, 0x00},             // the same leaf again
        {0x03, 0x80},             // known class 3: a new leaf
        {0x07, 0x00, 0x00, 0x00}, // value 7
        {0x00, 0x00},             // null
    });
}

TEST(Archive, ObjectRecordsMatchHandBuiltBytes)
{
    ASSERT_EQ(g_liveObjects, 0);
    {
        ArchiveTestPair pair;
        pair.label = "P";
        pair.first = pair.second = new ArchiveTestLeaf(42);
        ArchiveTestLeaf other(7);
        const Bytes bytes = Store([&](Archive& ar) {
            ar.WriteObject(&pair);
            ar.WriteObject(&other);
            ar.WriteObject(nullptr);
        });
        EXPECT_EQ(bytes, RecordFixture());
    }

    MemoryArchiveStream stream(RecordFixture());
    Archive ar(stream, Archive::Load);
    std::unique_ptr<ArchiveTestPair> pair(ar.ReadObjectAs<ArchiveTestPair>());
    std::unique_ptr<SerialObject> other(ar.ReadObject());
    EXPECT_EQ(ar.ReadObject(), nullptr);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->label, "P");
    ASSERT_TRUE(pair->first);
    EXPECT_EQ(pair->first, pair->second);
    EXPECT_EQ(pair->first->GetRuntimeClass(), CALVORA_CLASS(ArchiveTestLeaf));
    EXPECT_EQ(static_cast<ArchiveTestLeaf*>(pair->first)->value, 42);
    // After reading the nested leaf (schema 2) the pair sees its own schema again.
    EXPECT_EQ(pair->schemaAfterFirst, 1);
    ASSERT_TRUE(other && other->IsKindOf(CALVORA_CLASS(ArchiveTestLeaf)));
    EXPECT_EQ(static_cast<ArchiveTestLeaf*>(other.get())->value, 7);
    EXPECT_EQ(stream.Position(), RecordFixture().size());
}

TEST(Archive, EveryTruncationOfARecordIsEndOfFile)
{
    const Bytes full = RecordFixture();
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part(full.begin(), full.begin() + cut);
        EXPECT_EQ(CauseOf(part,
                          [](Archive& ar) {
                              for (int i = 0; i < 3; ++i)
                                  delete ar.ReadObject();
                          }),
                  ArchiveError::EndOfFile);
        EXPECT_EQ(g_liveObjects, 0) << "a half-read object was not freed";
    }
}

TEST(Archive, LargeIndexEscapeReadFromHandBuiltBytes)
{
    const Bytes bytes = Concat({
        {0xFF, 0xFF, 0x02, 0x00, 0x0F, 0x00},
        Ascii("ArchiveTestLeaf"),
        {5, 0, 0, 0},                         // class 1, object 2
        {0xFF, 0x7F, 0x02, 0x00, 0x00, 0x00}, // object 2
        {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80},
        {6, 0, 0, 0}, // class 1: object 3
    });
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    std::unique_ptr<SerialObject> first(ar.ReadObject());
    EXPECT_EQ(ar.ReadObject(), first.get());
    std::unique_ptr<SerialObject> second(ar.ReadObjectAs<ArchiveTestLeaf>());
    ASSERT_TRUE(second);
    EXPECT_EQ(static_cast<ArchiveTestLeaf*>(second.get())->value, 6);
}

TEST(Archive, IndicesFrom0x7FFFUseTheEscape)
{
    // Class 1 and leaves 2 .. 0x7FFF fill the short indices; the pair's class becomes 0x8000.
    std::vector<std::unique_ptr<ArchiveTestLeaf>> leaves;
    for (int i = 0; i < 0x7FFE; ++i)
        leaves.push_back(std::make_unique<ArchiveTestLeaf>(i));
    ArchiveTestPair p1, p2;
    const Bytes prefix = Store([&](Archive& ar) {
        for (auto& leaf : leaves)
            ar.WriteObject(leaf.get());
    });
    const Bytes bytes = Store([&](Archive& ar) {
        for (auto& leaf : leaves)
            ar.WriteObject(leaf.get());
        ar.WriteObject(leaves.back().get()); // object 0x7FFF
        ar.WriteObject(&p1);                 // new class 0x8000, object 0x8001
        ar.WriteObject(&p2);                 // class 0x8000 again, object 0x8002
        ar.WriteObject(&p1);
    });
    const Bytes pairRecord = {0xFF, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}; // empty label, two nulls
    const Bytes expected = Concat({prefix,
                                   {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00},
                                   {0xFF, 0xFF, 0x01, 0x00, 0x0F, 0x00},
                                   Ascii("ArchiveTestPair"),
                                   pairRecord,
                                   {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80},
                                   pairRecord,
                                   {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}});
    ASSERT_EQ(bytes, expected);

    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    std::vector<std::unique_ptr<SerialObject>> read;
    for (int i = 0; i < 0x7FFE; ++i)
        read.emplace_back(ar.ReadObject());
    EXPECT_EQ(ar.ReadObject(), read.back().get());
    read.emplace_back(ar.ReadObject());
    read.emplace_back(ar.ReadObjectAs<ArchiveTestPair>());
    EXPECT_NE(read.back(), nullptr);
    EXPECT_EQ(ar.ReadObject(), read[read.size() - 2].get());
    EXPECT_EQ(static_cast<ArchiveTestLeaf*>(read[100].get())->value, 100);
}

TEST(Archive, RoundTripKeepsSharedReferences)
{
    // Two pairs that share one leaf, inside a third pair.
    auto* shared = new ArchiveTestLeaf(3);
    auto* left = new ArchiveTestPair;
    left->label = "left";
    left->first = shared;
    auto* right = new ArchiveTestPair;
    right->label = "right \xE2\x82\xAC";
    right->first = new ArchiveTestLeaf(4);
    right->second = left; // a back reference to an object that is not a leaf
    ArchiveTestPair root;
    root.first = left;
    root.second = right;
    const Bytes bytes = Store([&](Archive& ar) { ar.WriteObject(&root); });
    right->second = nullptr; // ownership of left stays with root

    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    std::unique_ptr<ArchiveTestPair> back(ar.ReadObjectAs<ArchiveTestPair>());
    ASSERT_TRUE(back);
    auto* l = dynamic_cast<ArchiveTestPair*>(back->first);
    auto* r = dynamic_cast<ArchiveTestPair*>(back->second);
    ASSERT_TRUE(l && r);
    SerialObject* rightSecond = r->second;
    r->second = nullptr; // l is owned by back
    EXPECT_EQ(rightSecond, l);
    EXPECT_EQ(l->label, "left");
    EXPECT_EQ(r->label, "right \xE2\x82\xAC");
    EXPECT_EQ(static_cast<ArchiveTestLeaf*>(l->first)->value, 3);
    EXPECT_EQ(static_cast<ArchiveTestLeaf*>(r->first)->value, 4);
}

TEST(Archive, BadRecords)
{
    auto readAny = [](Archive& ar) { delete ar.ReadObject(); };
    auto readTwice = [](Archive& ar) {
        std::unique_ptr<SerialObject> first(ar.ReadObject());
        delete ar.ReadObject();
    };
    auto readPair = [](Archive& ar) { delete ar.ReadObjectAs<ArchiveTestPair>(); };
    const Bytes leafClass = Concat({{0xFF, 0xFF, 0x02, 0x00, 0x0F, 0x00}, Ascii("ArchiveTestLeaf"), {1, 0, 0, 0}});

    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(Archive&)> read;
        ArchiveError::Cause cause;
    };
    const Case cases[] = {
        {"unknown class", Concat({{0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00}, Ascii("Nothing")}), readAny,
         ArchiveError::BadClass},
        {"class name is case-sensitive", Concat({{0xFF, 0xFF, 0x02, 0x00, 0x0F, 0x00}, Ascii("archivetestleaf")}),
         readAny, ArchiveError::BadClass},
        {"schema differs", Concat({{0xFF, 0xFF, 0x09, 0x00, 0x0F, 0x00}, Ascii("ArchiveTestLeaf"), {1, 0, 0, 0}}),
         readAny, ArchiveError::BadSchema},
        {"new object of the wrong base", leafClass, readPair, ArchiveError::BadClass},
        {"known object of the wrong base", Concat({leafClass, {0x02, 0x00}}),
         [](Archive& ar) {
             std::unique_ptr<SerialObject> leaf(ar.ReadObject());
             delete ar.ReadObjectAs<ArchiveTestPair>();
         },
         ArchiveError::BadClass},
        {"class without a schema", Concat({{0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x00}, Ascii("ArchiveTestAbstract")}),
         readAny, ArchiveError::BadClass},
        {"object index before any", {0x05, 0x00}, readAny, ArchiveError::BadIndex},
        {"class index before any", {0x01, 0x80}, readAny, ArchiveError::BadIndex},
        {"object index naming a class", Concat({leafClass, {0x01, 0x00}}), readTwice, ArchiveError::BadIndex},
        {"class index naming an object", Concat({leafClass, {0x02, 0x80}}), readTwice, ArchiveError::BadIndex},
        {"escaped index out of range", Concat({leafClass, {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x00}}), readTwice,
         ArchiveError::BadIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CauseOf(c.bytes, c.read), c.cause);
        EXPECT_EQ(g_liveObjects, 0);
    }
}

// Pairs nested depth deep through their first slot, with empty labels: the class record once, a
// class reference at each level below it, then the empty slots on the way out.
Bytes NestedPairs(size_t depth)
{
    const Bytes label = Store([](Archive& ar) { ar << std::string(); });
    Bytes out = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0F, 0x00}, Ascii("ArchiveTestPair"), label});
    for (size_t i = 1; i < depth; ++i)
        out = Concat({out, {0x01, 0x80}, label});
    for (size_t i = 0; i <= depth; ++i)
        out = Concat({out, {0x00, 0x00}});
    return out;
}

std::unique_ptr<ArchiveTestPair> PairChain(size_t depth)
{
    auto head = std::make_unique<ArchiveTestPair>();
    ArchiveTestPair* last = head.get();
    for (size_t i = 1; i < depth; ++i) {
        last->first = new ArchiveTestPair;
        last = static_cast<ArchiveTestPair*>(last->first);
    }
    return head;
}

TEST(Archive, ObjectsNestedPastTheBoundAreRefusedBothWays)
{
    constexpr size_t kBound = Archive::kMaxObjectDepth;
    ASSERT_EQ(g_liveObjects, 0);
    // The hand-built chain is what the writer makes of one.
    EXPECT_EQ(Store([](Archive& ar) { ar.WriteObject(PairChain(3).get()); }), NestedPairs(3));

    // Reading: the bound itself is taken, one level more and a crafted 10,000 are refused, and
    // whatever was made on the way down is deleted.
    {
        MemoryArchiveStream stream(NestedPairs(kBound));
        Archive ar(stream, Archive::Load);
        std::unique_ptr<SerialObject> chain(ar.ReadObject());
        EXPECT_EQ(g_liveObjects, int(kBound));
    }
    auto readAny = [](Archive& ar) { delete ar.ReadObject(); };
    for (size_t depth : {kBound + 1, size_t(10000)}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(CauseOf(NestedPairs(depth), readAny), ArchiveError::TooDeep);
        EXPECT_EQ(g_liveObjects, 0);
    }

    // Writing: the same bound, so that the program never writes what it would refuse to read.
    EXPECT_EQ(Store([&](Archive& ar) { ar.WriteObject(PairChain(kBound).get()); }), NestedPairs(kBound));
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    try {
        ar.WriteObject(PairChain(kBound + 1).get());
        ADD_FAILURE() << "a chain past the bound was written";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), ArchiveError::TooDeep);
    }
    EXPECT_EQ(g_liveObjects, 0);
}

TEST(Archive, ClassWithoutSchemaIsNotStored)
{
    ArchiveTestAbstract object;
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    try {
        ar.WriteObject(&object);
        FAIL() << "stored a class without a schema";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), ArchiveError::BadClass);
    }
}

TEST(Archive, VersionErrorTexts)
{
    auto text = [](void (*thrower)(std::string_view)) {
        try {
            thrower("kdSpan::Serialize");
        } catch (const SerializeError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(text(ThrowWrongVersion), "kdSpan::Serialize - wrong version");
    EXPECT_EQ(text(ThrowUnsupportedVersion), "kdSpan::Serialize - unsupported version");
    EXPECT_EQ(text(ThrowOutOfMemory), "kdSpan::Serialize - out of memory");
}

TEST(Archive, CheckVersionNamesWhatIsWrongWithTheVersion)
{
    // A class that reads versions 3 to 5 and no longer reads 1 and 2.
    auto check = [](int32_t version) {
        try {
            CheckVersion(version, 3, 5, "kdThing");
        } catch (const SerializeError& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    const std::string wrong = "kdThing::Serialize - wrong version";
    const std::string unsupported = "kdThing::Serialize - unsupported version";
    const std::pair<int32_t, std::string> cases[] = {
        {3, "read"},      {4, "read"},      {5, "read"}, {6, wrong},  {INT32_MAX, wrong},
        {2, unsupported}, {1, unsupported}, {0, wrong},  {-7, wrong}, {INT32_MIN, wrong},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(check(version), expected) << version;
}

// A lending stream reads back the bytes a memory stream holds, in the same order, whatever
// size the reads come in, with lent runs between copied ones; it reads from the writer's
// bytes, so the lent run is not copied on writing.
TEST(Archive, LendingStreamReadsBackWhatWasWritten)
{
    std::vector<uint8_t> lent(10000);
    for (size_t i = 0; i < lent.size(); ++i)
        lent[i] = static_cast<uint8_t>(i * 7 + 3);
    const auto write = [&](Archive& ar) {
        ar << int32_t{3} << std::string("name");
        ar.WriteLasting(lent.data(), lent.size());
        ar.WriteLasting(lent.data(), 5); // two lent runs in a row
        ar << uint8_t{9};
        ar.WriteLasting(lent.data(), 0);
        ar << 2.5;
    };
    MemoryArchiveStream plain;
    {
        Archive ar(plain, Archive::Store);
        write(ar);
    }
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, plain.Bytes().size() + 10}) {
        LendingMemoryStream lending(16);
        {
            Archive ar(lending, Archive::Store);
            write(ar);
        }
        ASSERT_EQ(lending.Remaining(), plain.Bytes().size());
        std::vector<uint8_t> read;
        std::vector<uint8_t> piece(chunk);
        for (size_t n; (n = lending.Read(piece.data(), chunk)) > 0;)
            read.insert(read.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(read, plain.Bytes()) << chunk;
        EXPECT_EQ(lending.Remaining(), 0u);
        lending.Rewind();
        EXPECT_EQ(lending.Remaining(), plain.Bytes().size());
    }

    LendingMemoryStream lending;
    {
        Archive ar(lending, Archive::Store);
        write(ar);
    }
    lent[0] = 0xEE; // read from the writer's memory, not from a copy
    Archive load(lending, Archive::Load);
    int32_t version = 0;
    std::string name;
    load >> version >> name;
    uint8_t first = 0;
    load >> first;
    EXPECT_EQ(first, 0xEE);
    std::vector<uint8_t> rest(lent.size() - 1 + 5 + 1 + 8);
    load.Read(rest.data(), rest.size());
    uint8_t past = 0;
    EXPECT_THROW(load >> past, ArchiveError);
}

} // namespace

TEST(ArchiveRegistry, RegisteringAgainKeepsTheClassAndANameTakenTwiceIsRefused)
{
    RuntimeClass::Register(CALVORA_CLASS(ArchiveTestLeaf));
    EXPECT_EQ(RuntimeClass::FromName("ArchiveTestLeaf"), CALVORA_CLASS(ArchiveTestLeaf));
    static const RuntimeClass impostor = {"ArchiveTestLeaf", 2, nullptr, CALVORA_CLASS(SerialObject)};
    EXPECT_THROW(RuntimeClass::Register(&impostor), std::logic_error);
    EXPECT_EQ(RuntimeClass::FromName("ArchiveTestLeaf"), CALVORA_CLASS(ArchiveTestLeaf));
    const auto all = RuntimeClass::Registered();
    EXPECT_EQ(std::count(all.begin(), all.end(), CALVORA_CLASS(ArchiveTestLeaf)), 1);
}

// A reader that deletes an object it read on the way makes later references to its record fail
// cleanly instead of reaching freed memory.
TEST(Archive, AForgottenObjectCannotBeReferredToAgain)
{
    MemoryArchiveStream stream;
    {
        ArchiveTestLeaf leaf(7);
        Archive out(stream, Archive::Store);
        out.WriteObject(&leaf);
        out.WriteObject(&leaf); // a reference back to the first record
    }
    stream.Rewind();
    Archive in(stream, Archive::Load);
    std::unique_ptr<SerialObject> first(in.ReadObject());
    ASSERT_NE(first, nullptr);
    in.ForgetObject(first.get());
    first.reset();
    try {
        in.ReadObject();
        ADD_FAILURE() << "the reference reached a deleted object";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), ArchiveError::BadIndex);
    }
}

TEST(Archive, BackReferencesFindEveryRecordAsTheIndexGrows)
{
    // Leaves 2 .. 5001 after their class 1; then each is referred to again, last first and then
    // in a stride that jumps about the table, as the tags of their indices.
    std::vector<std::unique_ptr<ArchiveTestLeaf>> leaves;
    for (int i = 0; i < 5000; ++i)
        leaves.push_back(std::make_unique<ArchiveTestLeaf>(i));
    std::vector<size_t> order;
    for (size_t i = leaves.size(); i-- > 0;)
        order.push_back(i);
    for (size_t i = 0, at = 0; i < leaves.size(); ++i, at = (at + 3571) % leaves.size())
        order.push_back(at);
    const Bytes prefix = Store([&](Archive& ar) {
        for (auto& leaf : leaves)
            ar.WriteObject(leaf.get());
    });
    Bytes expected = prefix;
    for (size_t i : order) {
        const auto index = static_cast<uint16_t>(i + 2);
        expected.push_back(uint8_t(index));
        expected.push_back(uint8_t(index >> 8));
    }
    const Bytes bytes = Store([&](Archive& ar) {
        for (auto& leaf : leaves)
            ar.WriteObject(leaf.get());
        for (size_t i : order)
            ar.WriteObject(leaves[i].get());
    });
    EXPECT_EQ(bytes, expected);
}

TEST(Archive, RecordWriterBytesAreThoseOfTheArchivesOperators)
{
    const uint8_t block[300] = {1, 2, 3};
    const auto values = [](auto& out) {
        out << true << false << int8_t(-2) << uint8_t(0xFE) << int16_t(-3) << uint16_t(0xBEEF) << int32_t(-4)
            << uint32_t(0xDEADBEEF) << int64_t(-5) << uint64_t(0x0123456789ABCDEF) << 1.5f << -2.25;
    };
    const Bytes plain = Store([&](Archive& ar) {
        for (int i = 0; i < 20; ++i) // longer than the writer gathers at once
            values(ar);
        ar.Write(block, 10);
        ar.Write(block, sizeof block);
        ar << int32_t(9);
    });
    const Bytes gathered = Store([&](Archive& ar) {
        ArchiveRecordWriter record(ar);
        for (int i = 0; i < 20; ++i)
            values(record);
        record.Bytes(block, 10).Bytes(block, sizeof block) << int32_t(9);
        record.Flush();
    });
    EXPECT_EQ(gathered, plain);
}

namespace {
// Records of many classes at once: run-time classes laid out side by side as a library's are,
// more of them than the archive keeps at hand, and objects that answer any one of them.
constexpr int kKinds = 40;
const std::vector<std::string>& KindNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kKinds; ++i)
            out.push_back("ArchiveTestKind" + std::to_string(i));
        return out;
    }();
    return names;
}
const std::vector<RuntimeClass>& Kinds()
{
    static const std::vector<RuntimeClass> kinds = [] {
        std::vector<RuntimeClass> out;
        for (int i = 0; i < kKinds; ++i)
            out.push_back({KindNames()[i].c_str(), static_cast<uint16_t>(i + 1), nullptr, CALVORA_CLASS(SerialObject)});
        return out;
    }();
    return kinds;
}

class ArchiveTestKinded : public SerialObject {
public:
    ArchiveTestKinded(const RuntimeClass* kind, int32_t value) : m_kind(kind), m_value(value) {}
    const RuntimeClass* GetRuntimeClass() const override { return m_kind; }
    void Serialize(Archive& ar) override { ar << m_value; }
    int32_t Value() const { return m_value; }

private:
    const RuntimeClass* m_kind;
    int32_t m_value;
};

void PutU16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
} // namespace

TEST(Archive, RecordsOfManyClassesMatchAModelOfTheIndex)
{
    // Each object is written once in an order that keeps changing class, then met again among
    // new ones and nulls; the bytes are set against a plain map of what has an index. A new
    // class joins every 64 objects, so that some join as the index grows.
    std::vector<std::unique_ptr<ArchiveTestKinded>> objects;
    for (int i = 0; i < 3000; ++i)
        objects.push_back(std::make_unique<ArchiveTestKinded>(&Kinds()[(i * 7) % std::min(kKinds, 1 + i / 64)], i));
    std::vector<const SerialObject*> order;
    for (size_t i = 0; i < objects.size(); ++i) {
        order.push_back(objects[i].get());
        if (i % 5 == 0)
            order.push_back(objects[(i * 2654435761u) % (i + 1)].get());
        if (i % 97 == 0)
            order.push_back(nullptr);
    }
    for (const auto& object : objects)
        order.push_back(object.get());

    Bytes expected;
    std::map<const void*, uint16_t> index;
    for (const SerialObject* object : order) {
        if (!object) {
            PutU16(expected, 0);
            continue;
        }
        if (auto it = index.find(object); it != index.end()) {
            PutU16(expected, it->second);
            continue;
        }
        const RuntimeClass* cls = object->GetRuntimeClass();
        if (auto it = index.find(cls); it != index.end()) {
            PutU16(expected, uint16_t(0x8000 | it->second));
        } else {
            PutU16(expected, 0xFFFF);
            PutU16(expected, cls->schema);
            PutU16(expected, uint16_t(std::strlen(cls->name)));
            const Bytes name = Ascii(cls->name);
            expected.insert(expected.end(), name.begin(), name.end());
            index[cls] = uint16_t(index.size() + 1);
        }
        index[object] = uint16_t(index.size() + 1);
        const int32_t v = static_cast<const ArchiveTestKinded*>(object)->Value();
        for (int b = 0; b < 4; ++b)
            expected.push_back(uint8_t(uint32_t(v) >> (8 * b)));
    }
    ASSERT_LT(index.size(), 0x7FFFu);

    const Bytes bytes = Store([&](Archive& ar) {
        for (const SerialObject* object : order)
            ar.WriteObject(object);
    });
    EXPECT_EQ(bytes, expected);
}
