#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "geometry/kdBulgePolyline.h"
#include "platform/FileArchiveStream.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcToolDatabase.h"
#include "tools/mcToolKinds.h"

using testsupport::Bytes;

namespace {

mcToolData Data(double diameter, const char* name = nullptr)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepdown = 1.0;
    data.m_stepover = diameter / 2.0;
    data.m_feedRate = 30.0;
    data.m_plungeRate = 8.0;
    if (name)
        data.SetName(std::string(name));
    return data;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Outer { Inner { v-bit } ball } end mill, with markers as the editor writes them.
mcToolList NestedList()
{
    mcToolList list;
    auto begin = [&](const char* name) {
        auto marker = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, Data(0.0));
        marker->SetName(std::string(name));
        list.push_back(std::move(marker));
    };
    auto end = [&] { list.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, Data(0.0))); };
    begin("Outer");
    begin("Inner");
    list.push_back(std::make_unique<mcVBitTool>(60.0, Data(12.0)));
    end();
    list.push_back(std::make_unique<mcBallNoseTool>(Data(3.0)));
    end();
    list.push_back(std::make_unique<mcEndMillTool>(Data(6.0)));
    return list;
}

class Unstorable : public mcTool {
public:
    const RuntimeClass* GetRuntimeClass() const override { return &kClass; }
    static const RuntimeClass kClass;
};
const RuntimeClass Unstorable::kClass = {"Unstorable", 0xFFFF, nullptr, CALVORA_CLASS(mcTool)};

} // namespace

TEST(mcToolDatabase, FileBytesCarryTheArchiveClassAndObjectTags)
{
    mcToolList list;
    list.push_back(std::make_unique<mcEndMillTool>(Data(6.0)));
    list.push_back(std::make_unique<mcVBitTool>(90.0, Data(6.0)));
    list.push_back(std::make_unique<mcEndMillTool>(Data(3.0, "Small")));
    const std::filesystem::path file = testsupport::FreshFolder("tooldb-bytes") / "tools.tool_db";
    mcToolDatabase db;
    ASSERT_TRUE(db.Save(list, file));

    // version, count, then: new class "mcEndMillTool" (class 1, object 2), new class
    // "mcVBitTool" (class 3, object 4), the end mill's class again (0x8001, object 5).
    Bytes expected;
    expected.i32(3).i32(3);
    expected.newClass("mcEndMillTool")
        .raw(testsupport::StoredRecord(*list[0]).data(), testsupport::StoredRecord(*list[0]).size());
    expected.newClass("mcVBitTool");
    expected.append(Bytes{testsupport::StoredRecord(*list[1])});
    expected.u16(0x8001);
    expected.append(Bytes{testsupport::StoredRecord(*list[2])});
    const std::vector<uint8_t> bytes = ReadBytes(file);
    EXPECT_EQ(bytes, expected.data);

    // Each tool record: the base record ends with the profile, the id and a null reference;
    // the end mill's own record is its version 1.
    const std::vector<uint8_t> record = testsupport::StoredRecord(*list[0]);
    const kdBulgePolyline& profile = *list[0]->GetProfile();
    Bytes tail;
    tail.i32(static_cast<int32_t>(profile.GetRecordSize())).raw(profile.Bytes(), profile.GetRecordSize());
    uint8_t id[16];
    list[0]->GetId().ToBytes(id);
    tail.raw(id, 16).u16(0).i32(1);
    ASSERT_GT(record.size(), tail.data.size());
    EXPECT_TRUE(std::equal(tail.data.begin(), tail.data.end(), record.end() - static_cast<long>(tail.data.size())));
    // ... and begins with the version, kind, radius and height, then the cutting data.
    Bytes head;
    float radius = 3.0f, height = 0.0f;
    head.i32(2).i32(EndMill).raw(&radius, 4).raw(&height, 4).i32(5).u8(1).f64(6.0);
    EXPECT_TRUE(std::equal(head.data.begin(), head.data.end(), record.begin()));
}

TEST(mcToolDatabase, SaveAndLoadKeepToolsAndRebuildGroupPaths)
{
    const std::filesystem::path file = testsupport::FreshFolder("tooldb-roundtrip") / "tools.tool_db";
    mcToolDatabase source;
    source.GetTools() = NestedList();
    source.GetTools()[2]->GetData().SetLocked(true);
    ASSERT_TRUE(source.SaveFile(file));

    mcToolDatabase db;
    ASSERT_TRUE(db.LoadFile(file));
    const mcToolList& tools = db.GetTools();
    ASSERT_EQ(tools.size(), source.GetTools().size());
    for (size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(i);
        const mcTool& a = *source.GetTools()[i];
        const mcTool& b = *tools[i];
        EXPECT_EQ(b.GetRuntimeClass(), a.GetRuntimeClass());
        EXPECT_EQ(b.GetId(), a.GetId());
        EXPECT_EQ(b.GetToolType(), a.GetToolType());
        EXPECT_EQ(b.GetName(), a.GetName());
        EXPECT_EQ(b.GetData().m_stepover, a.GetData().m_stepover);
        EXPECT_EQ(b.GetAngle(), a.GetAngle());
        EXPECT_EQ(b.IsLocked(), a.IsLocked());
        if (a.GetProfile()) {
            EXPECT_TRUE(b.GetProfile() && b.GetProfile()->IsEqual(a.GetProfile(), 1e-12));
        }
    }
    EXPECT_TRUE(tools[2]->IsLocked());
    EXPECT_EQ(tools[2]->GetData().m_groupPath, "Outer | Inner");
    EXPECT_EQ(tools[4]->GetData().m_groupPath, "Outer");
    EXPECT_EQ(tools[6]->GetData().m_groupPath, "");
    EXPECT_EQ(tools[0]->GetData().m_groupPath, ""); // markers get none

    // Load appends: the same file twice doubles the list.
    ASSERT_TRUE(db.Load(db.GetTools(), file));
    EXPECT_EQ(db.GetTools().size(), 2 * source.GetTools().size());
    ASSERT_TRUE(db.LoadFile(file));
    EXPECT_EQ(db.GetTools().size(), source.GetTools().size());
}

TEST(mcToolDatabase, GroupPathsWithUnbalancedMarkers)
{
    mcToolDatabase db;
    db.GetTools().push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, Data(0.0))); // no begin: ignored
    db.GetTools().push_back(std::make_unique<mcEndMillTool>(Data(6.0)));
    auto open = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, Data(0.0));
    open->SetName(std::string("Open"));
    db.GetTools().push_back(std::move(open));
    db.GetTools().push_back(std::make_unique<mcEndMillTool>(Data(3.0)));
    db.GetTools()[1]->SetGroupPath("stale");
    db.AssignGroupPaths();
    EXPECT_EQ(db.GetTools()[1]->GetData().m_groupPath, "");
    EXPECT_EQ(db.GetTools()[3]->GetData().m_groupPath, "Open");
}

TEST(mcToolDatabase, LoadRefusalsAndTheirMessages)
{
    const std::filesystem::path folder = testsupport::FreshFolder("tooldb-refusals");
    mcToolDatabase db;
    auto& messages = testsupport::Messages();

    messages.Clear();
    EXPECT_FALSE(db.LoadFile(folder / "missing.tool"));
    EXPECT_TRUE(messages.Boxes().empty()); // silently

    Bytes empty;
    empty.i32(3).i32(0);
    WriteBytes(folder / "empty.tool_db", empty.data);
    EXPECT_TRUE(db.LoadFile(folder / "empty.tool_db"));
    EXPECT_TRUE(db.GetTools().empty());

    db.GetTools().push_back(std::make_unique<mcEndMillTool>(Data(6.0)));
    Bytes later;
    later.i32(4).i32(0);
    WriteBytes(folder / "later.tool", later.data);
    EXPECT_FALSE(db.Load(db.GetTools(), folder / "later.tool"));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "ERROR: Tooldatabase written by later version of program");
    EXPECT_EQ(messages.Boxes()[0].flags, 128u);
    EXPECT_EQ(db.GetTools().size(), 1u); // left as it was

    // Broken data after a good tool: the tools read before stay, and the message names the file.
    mcToolList two;
    two.push_back(std::make_unique<mcBallNoseTool>(Data(6.0)));
    two.push_back(std::make_unique<mcVBitTool>(90.0, Data(6.0)));
    ASSERT_TRUE(db.Save(two, folder / "two.tool"));
    std::vector<uint8_t> bytes = ReadBytes(folder / "two.tool");
    const std::filesystem::path broken = folder / "broken.tool";
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t kept;
    };
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
    std::vector<uint8_t> unknown = bytes;
    const auto at = std::search(unknown.begin(), unknown.end(), "mcVBitTool", "mcVBitTool" + 10);
    (*at) = 'X';
    std::vector<uint8_t> backReference(bytes.begin(), bytes.begin() + 8);
    backReference.insert(backReference.end(), bytes.begin() + 8, bytes.end());
    // a count that promises a third record that is a reference to the first tool (object 2)
    backReference[4] = 3;
    backReference.push_back(2);
    backReference.push_back(0);
    const Damage damages[] = {
        {"cut short", cut, 1},
        {"unknown class", unknown, 1},
        {"record refers back to a tool", backReference, 2},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        WriteBytes(broken, d.bytes);
        messages.Clear();
        EXPECT_FALSE(db.LoadFile(broken));
        EXPECT_EQ(db.GetTools().size(), d.kept);
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].text, "Failed to load tool database from file\n" + broken.string());
    }
}

TEST(mcToolDatabase, FailedSaveKeepsTheOldFileAndReportsToTheCaller)
{
    const std::filesystem::path folder = testsupport::FreshFolder("tooldb-save");
    const std::filesystem::path file = folder / "tools.tool_db";
    mcToolDatabase db;
    db.GetTools().push_back(std::make_unique<mcEndMillTool>(Data(6.0)));
    ASSERT_TRUE(db.SaveFile(file));
    const std::vector<uint8_t> before = ReadBytes(file);

    // A list the archive cannot write: a tool of a class without a schema fails part way.
    db.GetTools().push_back(std::make_unique<mcBallNoseTool>(Data(3.0)));
    db.GetTools().push_back(std::make_unique<Unstorable>());
    auto& messages = testsupport::Messages();
    messages.Clear();
    EXPECT_FALSE(db.SaveFile(file));
    EXPECT_EQ(ReadBytes(file), before);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Failed to save tool database to file\n" + file.string());
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "tools.tool_db"); // no temporary file left

    // A folder that does not exist: the file cannot be made.
    messages.Clear();
    EXPECT_FALSE(db.Save(mcToolList{}, folder / "none" / "x.tool"));
    EXPECT_EQ(messages.Boxes().size(), 1u);
}

// A fuzzed record whose tool loads without a usable profile: asking its profile answers no value
// instead of reading a curve it does not have.
TEST(mcToolDatabase, AToolWithoutCurvesAnswersNoProfileValue)
{
    std::ifstream file(std::string(CALVORA_TESTDATA) + "/fuzz/tooldb/profile-without-curves.tool_db", std::ios::binary);
    ASSERT_TRUE(file);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcToolList tools;
    try {
        mcToolDatabase::ReadTools(ar, tools);
    } catch (const std::exception&) {
    }
    for (const std::unique_ptr<mcTool>& tool : tools) {
        if (!tool->IsUsable() || tool->GetHeightCurve())
            continue;
        EXPECT_EQ(tool->GetProfileHeight(tool->GetRadius(true) / 2, true), utFloatGrid::NoValue);
    }
}

// A database holding a drill bank head, whose class only programs linking the toolpaths know: this
// program refuses it with the load message, keeping nothing half read.
TEST(mcToolDatabase, ADatabaseWithAnUnknownHeadIsRefusedWithTheLoadMessage)
{
    const std::filesystem::path file =
        std::filesystem::path(CALVORA_TESTDATA) / "tools" / "drill-bank-and-end-mill.tool_db";
    ASSERT_TRUE(std::filesystem::exists(file));
    auto& messages = testsupport::Messages();
    messages.Clear();
    mcToolDatabase db;
    EXPECT_FALSE(db.LoadFile(file));
    EXPECT_TRUE(db.GetTools().empty());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Failed to load tool database from file\n" + file.string());
}
