#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/models/triAt3dReader.h"
#include "calc/models/triModel.h"
#include "testsupport/TestEnvironment.h"

namespace {

// A reader of two layers, recording every call in order: "wall" has four vertices and two
// faces, "points" three vertices and no face. Read succeeds for kind 7 only.
struct FakeReader {
    std::vector<std::string> calls;
    std::vector<std::string> layers = {"wall", "points"};
    bool badFace = false; // the wall's first face names badIndex
    int badIndex = 0;
    bool throwOnRead = false;
    bool roundUpOnStart = false;
};
FakeReader* g_fake = nullptr;

void Note(const std::string& call) { g_fake->calls.push_back(call); }

At3dxEntryPoints FakeEntries()
{
    At3dxEntryPoints e;
    e.WriteFlag = [](int flag, int value) { Note("flag " + std::to_string(flag) + "=" + std::to_string(value)); };
    e.Read = [](int kind, const char*, double scale) {
        Note("read " + std::to_string(kind) + " " + std::to_string(scale));
        if (g_fake->throwOnRead)
            throw std::runtime_error("damaged file");
        return kind == 7 ? 1 : 0;
    };
    e.Clear = [] { Note("clear"); };
    e.GetNextLayer = [](void* previous, char* name) -> void* {
        const size_t next = reinterpret_cast<size_t>(previous);
        if (next >= g_fake->layers.size())
            return nullptr;
        std::strcpy(name, g_fake->layers[next].c_str());
        return reinterpret_cast<void*>(next + 1);
    };
    e.VertexCount = [](const char* layer) { return std::string(layer) == "wall" ? 4 : 3; };
    e.FaceCount = [](const char* layer) { return std::string(layer) == "wall" ? 2 : 0; };
    e.GetAllFloatVertices = [](const char*, int count, float* xyz) {
        for (int i = 0; i < 3 * count; ++i)
            xyz[i] = float(i);
    };
    e.GetFace = [](int face, const char*, int* indices) {
        const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int k = 0; k < 3; ++k)
            indices[k] = faces[face][k];
        if (face == 0 && g_fake->badFace)
            indices[0] = g_fake->badIndex;
    };
    e.LayerCount = [] { return int(g_fake->layers.size()); };
    e.Start = [] {
        Note("start");
        if (g_fake->roundUpOnStart)
            std::fesetround(FE_UPWARD);
    };
    e.Stop = [] { Note("stop"); };
    return e;
}

// The fake bound as a library, with one entry point taken out when asked.
triAt3dReader::Library FakeLibrary(int missing = -1)
{
    return {
        [missing](At3dxEntryPoints& entries) {
            Note("load");
            entries = FakeEntries();
            void** slots[] = {
                reinterpret_cast<void**>(&entries.WriteFlag),   reinterpret_cast<void**>(&entries.Read),
                reinterpret_cast<void**>(&entries.Clear),       reinterpret_cast<void**>(&entries.GetNextLayer),
                reinterpret_cast<void**>(&entries.VertexCount), reinterpret_cast<void**>(&entries.GetAllFloatVertices),
                reinterpret_cast<void**>(&entries.GetFace),     reinterpret_cast<void**>(&entries.FaceCount),
                reinterpret_cast<void**>(&entries.LayerCount),  reinterpret_cast<void**>(&entries.Start),
                reinterpret_cast<void**>(&entries.Stop)};
            if (missing >= 0)
                *slots[missing] = nullptr;
            return true;
        },
        [] { Note("release"); }};
}

class triAt3dReaderTest : public ::testing::Test {
protected:
    void SetUp() override { g_fake = &fake; }
    void TearDown() override
    {
        g_fake = nullptr;
        std::fesetround(FE_TONEAREST);
    }
    FakeReader fake;
};

} // namespace

TEST_F(triAt3dReaderTest, AMissingEntryPointLeavesTheBindingUnusableWithoutStarting)
{
    for (int missing = 0; missing < 11; ++missing) {
        fake.calls.clear();
        triAt3dReader reader(FakeLibrary(missing));
        reader.Load();
        EXPECT_FALSE(reader.IsBound()) << missing;
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"load", "release"})) << missing;
        reader.Unload();
        EXPECT_EQ(fake.calls.size(), 2u);
    }
    fake.calls.clear();
    triAt3dReader whole(FakeLibrary());
    whole.Load();
    EXPECT_TRUE(whole.IsBound());
    whole.Load(); // bound already: started once
    whole.Unload();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"load", "start", "stop", "release"}));
    EXPECT_FALSE(whole.IsBound());
}

TEST_F(triAt3dReaderTest, UnloadPutsTheRoundingModeBackAfterTheLibraryChangedIt)
{
    fake.roundUpOnStart = true;
    triAt3dReader reader(FakeLibrary());
    reader.Load();
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    reader.Unload();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);

    // A library that changes it while failing to bind is undone the same way.
    triAt3dReader failing({[](At3dxEntryPoints&) {
                               std::fesetround(FE_DOWNWARD);
                               return false;
                           },
                           nullptr});
    failing.Load();
    EXPECT_FALSE(failing.IsBound());
    failing.Unload();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(triAt3dReaderTest, TheImportFollowsTheReadersSequence)
{
    triAt3dReader reader(FakeLibrary());
    std::string error;
    std::unique_ptr<triModel> model = triImportAt3dModel("/models/Bracket v2.ply", {3, 7, 9}, reader, &error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"load", "start", "flag 62=0", "flag 133=0", "flag 77=0",
                                                    "flag 91=0", "flag 87=0", "read 3 1.000000", "read 7 1.000000",
                                                    "clear", "stop", "release"}));
    EXPECT_EQ(model->GetName(), "Bracket v2");
    // The layer without faces made no mesh.
    ASSERT_EQ(model->GetMeshCount(), 1u);
    const triIndexedTriMesh& wall = *model->GetMesh(0);
    EXPECT_EQ(wall.GetName(), "wall");
    EXPECT_EQ(wall.GetFaceCount(), 2);
    EXPECT_EQ(wall.GetVertexCount(), 4u);
    EXPECT_EQ(wall.GetFaces()[1].v[2], 3);
    EXPECT_FLOAT_EQ(wall.GetVertices()[3].z, 11.0f);
    // Normals are the model's own: (3,3,3) x (6,6,6) is degenerate, so (0, 0, 1).
    EXPECT_FLOAT_EQ(wall.GetFaces()[0].normal[2], 1.0f);
    EXPECT_FALSE(reader.IsBound());
}

TEST_F(triAt3dReaderTest, ImportsThatYieldNothing)
{
    struct Case {
        const char* what;
        std::vector<int> kinds;
        std::vector<std::string> layers;
        int badIndex; // INT32_MIN: none
        bool throwOnRead;
        std::vector<std::string> tail; // the calls after the flags
    };
    const Case cases[] = {
        {"no kind reads it", {1, 2}, {"wall"}, INT32_MIN, false, {"read 1 1.000000", "read 2 1.000000", "clear", "stop"}},
        {"only a layer without faces", {7}, {"points"}, INT32_MIN, false, {"read 7 1.000000", "clear", "stop"}},
        {"no layers", {7}, {}, INT32_MIN, false, {"read 7 1.000000", "clear", "stop"}},
        {"a face beyond the vertices", {7}, {"wall"}, 4, false, {"read 7 1.000000", "clear", "stop"}},
        {"a negative index", {7}, {"wall"}, -5, false, {"read 7 1.000000", "clear", "stop"}},
        {"the reader throws", {7}, {"wall"}, INT32_MIN, true, {"read 7 1.000000", "clear", "stop"}},
    };
    for (const Case& c : cases) {
        fake.calls.clear();
        fake.layers = c.layers;
        fake.badFace = c.badIndex != INT32_MIN;
        fake.badIndex = c.badIndex;
        fake.throwOnRead = c.throwOnRead;
        triAt3dReader reader(FakeLibrary());
        std::string error;
        EXPECT_FALSE(triImportAt3dModel("part.obj", c.kinds, reader, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        std::vector<std::string> tail = c.tail;
        tail.push_back("release");
        ASSERT_GE(fake.calls.size(), 7u + tail.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(fake.calls.begin() + 7, fake.calls.end()), tail) << c.what;
    }
    // An unusable binding reads nothing.
    fake.calls.clear();
    triAt3dReader broken(FakeLibrary(9));
    std::string error;
    EXPECT_FALSE(triImportAt3dModel("part.obj", {7}, broken, &error));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"load", "release"}));
    EXPECT_NE(error.find("not available"), std::string::npos);
}

TEST(triAt3dReaderAssimp, AnObjFileOfTwoNamedObjectsGivesTwoMeshesNamedAfterThem)
{
    const std::string path = (testsupport::FreshFolder("at3d") / "two parts.obj").string();
    {
        std::ofstream out(path);
        out << "# two objects\n"
               "o Base\n"
               "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\n"
               "f 1 2 3 4\n"
               "o Spire\n"
               "v 0 0 1\nv 4 0 1\nv 2 3 6\n"
               "f 5 6 7\n";
    }
    const std::vector<int> kinds = At3dxKindsForPath(path);
    ASSERT_FALSE(kinds.empty());
    triAt3dReader reader;
    std::string error;
    std::unique_ptr<triModel> model = triImportAt3dModel(path, kinds, reader, &error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->GetName(), "two parts");
    ASSERT_EQ(model->GetMeshCount(), 2u);
    EXPECT_EQ(model->GetMesh(0)->GetName(), "Base");
    EXPECT_EQ(model->GetMesh(0)->GetFaceCount(), 2); // the quad triangulated
    EXPECT_EQ(model->GetMesh(1)->GetName(), "Spire");
    EXPECT_EQ(model->GetMesh(1)->GetFaceCount(), 1);
    geBox3 bounds = model->GetMesh(1)->GetBounds();
    EXPECT_FLOAT_EQ(float(bounds.max.z), 6.0f);

    // Files that give no triangles: points alone, and bytes that are no model.
    const std::filesystem::path folder = testsupport::FreshFolder("at3d-bad");
    std::ofstream(folder / "points.obj") << "v 1 2 3\nv 4 5 6\n";
    std::ofstream(folder / "noise.obj", std::ios::binary) << std::string("\x01\xff\x00garbage\x7f", 12);
    for (const char* name : {"points.obj", "noise.obj"}) {
        const std::string bad = (folder / name).string();
        EXPECT_FALSE(triImportAt3dModel(bad, At3dxKindsForPath(bad), reader, &error)) << name;
        EXPECT_FALSE(reader.IsBound());
    }
    EXPECT_TRUE(At3dxKindsForPath("notes.txt").empty());
    EXPECT_EQ(At3dxKindsForPath("PART.OBJ"), kinds);
}

TEST(triAt3dReaderAssimp, DamagedFilesThatCrashTheOutsideLibraryReadAsNothingAndTheReaderGoesOn)
{
    // Each of these ended the process that read it (two assertions and a SIGSEGV inside Assimp).
    const std::filesystem::path damaged = std::filesystem::path(CALVORA_TESTDATA) / "fuzz" / "models";
    triAt3dReader reader;
    for (const char* name : {"stray-byte.off", "bad-crc.3mf", "stray-bracket.dae"}) {
        const std::string path = (damaged / name).string();
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << name;
        std::string error;
        triAt3dFailure failure = triAt3dFailure::None;
        EXPECT_FALSE(triImportAt3dModel(path, At3dxKindsForPath(path), reader, &error, &failure)) << name;
        EXPECT_EQ(failure, triAt3dFailure::NotRead) << name;
        EXPECT_FALSE(reader.IsBound()) << name;
    }
    // A sound file given by a relative path reads after them.
    const std::filesystem::path folder = testsupport::FreshFolder("at3d-after");
    std::ofstream(folder / "tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string error;
    std::unique_ptr<triModel> model = triImportAt3dModel("tri.obj", At3dxKindsForPath("tri.obj"), reader, &error);
    std::filesystem::current_path(was);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->GetTriangleCount(), 1);
}

TEST(triAt3dReaderAssimp, AReadPastItsMemoryLimitReadsAsNothing)
{
    // 200,000 triangles over 600,000 vertices take Assimp about 75 MB; one triangle far less.
    const std::filesystem::path folder = testsupport::FreshFolder("at3d-limit");
    const std::string small = (folder / "one.obj").string(), large = (folder / "grid.obj").string();
    std::ofstream(small) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    {
        std::ofstream out(large);
        constexpr int kVertices = 600000;
        for (int i = 0; i < kVertices; ++i)
            out << "v " << i << " 0 0\n";
        for (int i = 1; i + 2 <= kVertices; i += 3)
            out << "f " << i << ' ' << i + 1 << ' ' << i + 2 << '\n';
    }
    triAt3dReader reader;
    std::string error;
    const At3dxLimits was = SetAt3dxLimits({std::chrono::seconds(60), uint64_t(48) << 20});
    EXPECT_TRUE(triImportAt3dModel(small, At3dxKindsForPath(small), reader, &error)) << error;
    triAt3dFailure failure = triAt3dFailure::None;
    EXPECT_FALSE(triImportAt3dModel(large, At3dxKindsForPath(large), reader, nullptr, &failure));
    EXPECT_EQ(failure, triAt3dFailure::NotRead);
    SetAt3dxLimits(was);
    std::unique_ptr<triModel> model = triImportAt3dModel(large, At3dxKindsForPath(large), reader, &error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->GetTriangleCount(), 200000);
}
