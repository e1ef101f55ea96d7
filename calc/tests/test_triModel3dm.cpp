/*
 * Exercises 3DM import in triModel at three levels: LoadModelFile with its message boxes, Read3dm
 * with the node process behind it, and Add3dmMeshes on bytes built in memory. Tests that read real
 * 3DM objects begin with REQUIRE_RHINO3DM, which skips them where node or its package is absent
 * and otherwise uses files written once and shared. The remaining tests need no rhino3dm, because
 * they hide node, replace it with a shell script or call the parser directly. Environment
 * variables, the working directory and the recorded messages belong to the whole process, so tests
 * set them for a limited span or clear them before counting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calc/models/triModel.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "platform/ChildProcess.h"
#include "testsupport/AppScopes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kNodeTools = fs::path(CALVORA_TESTDATA).parent_path() / "build" / "node-tools";

// The package file is looked for first, so node is started only when the package is there. A node
// that cannot start or returns nonzero counts as absent.
bool HaveRhino3dm()
{
    // With an error code passed in, a missing folder gives false instead of an exception.
    std::error_code error;
    return fs::is_regular_file(kNodeTools / "node_modules" / "rhino3dm" / "package.json", error) &&
           RunChildProcess("node", {"--version"}, {}, 30s).exitCode == 0;
}

// The two files of the tests' node script: all four objects, and the bare brep alone.
struct Files3dm {
    fs::path all, bare;
    std::string error;
};
const Files3dm& Written3dmFiles()
{
    // The static local runs the script on the first call only; later tests get the same paths and
    // the same error text. Tests must therefore leave these files unchanged.
    static const Files3dm files = [] {
        Files3dm f;
        const fs::path folder = testsupport::FreshFolder("3dm");
        f.all = folder / "four objects.3dm";
        f.bare = folder / "bare.3dm";
        const ChildProcessResult run = RunChildProcess(
            "node", {(fs::path(CALVORA_TESTDATA) / "3dm" / "write3dm.js").string(), f.all.string(), f.bare.string()},
            {}, 120s, {{"NODE_PATH", (kNodeTools / "node_modules").string()}});
        // A process that did not exit by itself has no meaningful exit code, so both conditions
        // are checked before the files count as written.
        if (run.status != ChildProcessResult::Exited || run.exitCode != 0)
            f.error = run.error + run.errors;
        return f;
    }();
    return files;
}

// This has to be a macro: the skip and the failed assertion return from the function they stand
// in, which must be the test body, and the variable set at the end has to last until that test
// ends. It expands to several statements, so it cannot be the body of an if without braces.
#define REQUIRE_RHINO3DM() \
    if (!HaveRhino3dm()) \
        GTEST_SKIP() << "node with rhino3dm in build/node-tools is needed (scripts/deps.sh installs it)"; \
    ASSERT_TRUE(Written3dmFiles().error.empty()) << Written3dmFiles().error; \
    const testsupport::ScopedEnv tools("CALVORA_NODE_TOOLS", kNodeTools.string().c_str())

// Copies the value's bytes as they lie in memory, so T must be trivially copyable and free of
// padding. Callers cast numbers to a 32-bit type first, as the width of T decides the layout.
template <class T> void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// The reading script's output form with the given meshes.
struct Record {
    // In the reader's flags, 1 counts as a brep's render mesh and 2 as a plain mesh object.
    int32_t origin;
    std::vector<triVertex> vertices;
    // Each face has four vertex indices; a triangle repeats its third, as in {0, 1, 2, 2}.
    std::vector<std::array<int32_t, 4>> faces;
};
// The header takes 12 bytes: four letters, a fixed 1 and the read flag. Each record follows with
// origin, vertex count, vertices, face count and faces, without padding. A triangle with three
// vertices takes 4 + 4 + 36 + 4 + 16 = 64 bytes.
std::vector<uint8_t> ScriptOutput(const std::vector<Record>& records, int32_t read = 1)
{
    std::vector<uint8_t> bytes = {'C', '3', 'D', 'M'};
    Append(bytes, int32_t(1));
    Append(bytes, read);
    for (const Record& r : records) {
        Append(bytes, r.origin);
        Append(bytes, uint32_t(r.vertices.size()));
        for (const triVertex& v : r.vertices)
            Append(bytes, v);
        Append(bytes, uint32_t(r.faces.size()));
        for (const auto& f : r.faces)
            Append(bytes, f);
    }
    return bytes;
}

} // namespace

TEST(triModel3dm, MeshesAndBrepRenderMeshesComeBackWithTheirFlags)
{
    REQUIRE_RHINO3DM();
    triModel model;
    bool readOk = false, fromBreps = false, plain = false;
    ASSERT_TRUE(model.Read3dm(Written3dmFiles().all.string(), true, readOk, fromBreps, plain));
    EXPECT_TRUE(readOk);
    EXPECT_TRUE(fromBreps);
    EXPECT_TRUE(plain);
    // The quad mesh, the triangle mesh, then the brep's six faces; the bare brep gives nothing.
    ASSERT_EQ(model.GetMeshCount(), 8u);
    const triIndexedTriMesh& quad = *model.GetMesh(0);
    ASSERT_EQ(quad.GetFaceCount(), 2);
    EXPECT_EQ(quad.GetVertexCount(), 4u);
    // Equal diagonals: split along corners 0 and 2, (0, 0, 0) to (2, 1, 0).
    const auto corner = [](const triIndexedTriMesh& m, int f, int k) { return m.GetVertices()[m.GetFaces()[f].v[k]]; };
    EXPECT_EQ(corner(quad, 0, 0).x, 0.0f);
    EXPECT_EQ(corner(quad, 0, 2).x, 2.0f);
    EXPECT_EQ(corner(quad, 0, 2).y, 1.0f);
    EXPECT_EQ(corner(quad, 1, 0).x, 0.0f);
    EXPECT_EQ(corner(quad, 1, 1).x, 2.0f);
    EXPECT_EQ(corner(quad, 1, 1).y, 1.0f);
    // The triangles' shared edge is one pair of vertices after the merge.
    EXPECT_EQ(model.GetMesh(1)->GetFaceCount(), 2);
    EXPECT_EQ(model.GetMesh(1)->GetVertexCount(), 4u);
    // The brep stands at x 20 to 21, away from the quad at x 0 to 2, so the bounds show that these
    // meshes really come from it.
    for (size_t i = 2; i < 8; ++i) {
        EXPECT_EQ(model.GetMesh(i)->GetFaceCount(), 2) << i;
        const geBox3& box = model.GetMesh(i)->GetBounds();
        EXPECT_GE(box.min.x, 20.0);
        EXPECT_LE(box.max.x, 21.0);
    }

    // Without render meshes only the mesh objects are read.
    triModel meshesOnly;
    ASSERT_TRUE(meshesOnly.Read3dm(Written3dmFiles().all.string(), false, readOk, fromBreps, plain));
    EXPECT_EQ(meshesOnly.GetMeshCount(), 2u);
    // The flag was true after the first read, so this also shows that each call sets it anew.
    EXPECT_FALSE(fromBreps);
    EXPECT_TRUE(plain);

    // The model file loader names the model after the file.
    testsupport::Messages().Clear();
    std::unique_ptr<triModel> loaded =
        triModel::LoadModelFile(Written3dmFiles().all.string(), triModel::kRhinoFile, nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), "four objects");
    // Two triangles in each of the eight meshes: 2 + 2 + 6 * 2 = 16.
    EXPECT_EQ(loaded->GetTriangleCount(), 16);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(triModel3dm, ABareBrepGivesMessage917AndAHalfFileAFailedRead)
{
    REQUIRE_RHINO3DM();
    testsupport::Messages().Clear();
    EXPECT_FALSE(triModel::LoadModelFile(Written3dmFiles().bare.string(), triModel::kRhinoFile, nullptr));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, LoadStringId(917));
    EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 0x80u);

    std::ifstream in(Written3dmFiles().all, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const fs::path half = testsupport::FreshFolder("3dm-half") / "half.3dm";
    // The temporary stream closes at the end of this statement, so the half file is complete on
    // disk before it is read.
    std::ofstream(half, std::ios::binary) << whole.substr(0, whole.size() / 2);
    triModel model;
    // The flags start as true so that the checks below prove the failed read cleared them.
    bool readOk = true, fromBreps = true, plain = true;
    testsupport::Messages().Clear();
    EXPECT_FALSE(model.Read3dm(half.string(), true, readOk, fromBreps, plain));
    EXPECT_FALSE(readOk);
    EXPECT_FALSE(fromBreps || plain);
    EXPECT_TRUE(model.IsEmpty());
    EXPECT_FALSE(triModel::LoadModelFile(half.string(), triModel::kRhinoFile, nullptr));
    // Unlike the brep without meshes, a failed read ends in the loader without a message box.
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(triModel3dm, WithoutNodeTheKindCannotBeRead)
{
    const fs::path nowhere = testsupport::FreshFolder("3dm-nowhere");
    const fs::path file = nowhere / "part.3dm";
    std::ofstream(file, std::ios::binary) << "3D Geometry File Format";
    const testsupport::ScopedEnv tools("CALVORA_NODE_TOOLS", (nowhere / "missing").string().c_str());
    // PATH is hidden as well as the tools folder, so an installed node cannot be found either.
    const testsupport::ScopedEnv path("PATH", (nowhere / "missing").string().c_str());
    testsupport::Messages().Clear();
    EXPECT_FALSE(triModel::LoadModelFile(file.string(), triModel::kRhinoFile, nullptr));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_NE(testsupport::Messages().Boxes()[0].text.find("3DM files cannot be read here"), std::string::npos);
    // Kind 5 is no kind the loader knows.
    testsupport::Messages().Clear();
    EXPECT_FALSE(triModel::LoadModelFile(file.string(), 5, nullptr));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(triModel3dm, TheScriptsOutputIsCheckedAgainstItsSize)
{
    const Record quad{2, {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}};
    const Record brep{1, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {{0, 1, 2, 2}}};
    bool readOk = false, fromBreps = false, plain = false;
    {
        triModel model;
        ASSERT_TRUE(model.Add3dmMeshes(ScriptOutput({quad, brep}), true, readOk, fromBreps, plain));
        EXPECT_TRUE(readOk && fromBreps && plain);
        ASSERT_EQ(model.GetMeshCount(), 2u);
        // A rectangle: its diagonals are equal, so it is split along corners 0 and 2.
        EXPECT_EQ(model.GetMesh(0)->GetFaceCount(), 2);
        EXPECT_EQ(model.GetMesh(1)->GetFaceCount(), 1);
    }
    // A face naming a missing vertex drops that mesh only; a read flag of 0 is passed on.
    {
        const Record broken{2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7, 7}}};
        triModel model;
        EXPECT_TRUE(model.Add3dmMeshes(ScriptOutput({broken, brep}), true, readOk, fromBreps, plain));
        EXPECT_EQ(model.GetMeshCount(), 1u);
        EXPECT_FALSE(plain);
        // The model still holds the brep's mesh here, so the result tells whether this call added
        // something, not whether the model has meshes.
        EXPECT_FALSE(model.Add3dmMeshes(ScriptOutput({}, 0), true, readOk, fromBreps, plain));
        EXPECT_FALSE(readOk);
        // A mesh of no vertices and no faces gives no mesh.
        EXPECT_FALSE(model.Add3dmMeshes(ScriptOutput({Record{2, {}, {}}}), true, readOk, fromBreps, plain));
        EXPECT_TRUE(readOk);
    }
    // Cut at every byte, or with a count beyond the bytes, nothing is added.
    const std::vector<uint8_t> whole = ScriptOutput({quad, brep});
    for (size_t size = 0; size < whole.size(); ++size) {
        // The header ends at 12 and the quad's record at 12 + 76 = 88, of 152 bytes in all. A cut
        // at 88 leaves a valid output with one mesh, while 12 is valid but has nothing to add. A
        // cut at 100 falls inside the second record, and then even the complete quad must not be
        // added.
        const bool ends = size == 12 || size == 12 + 8 + 48 + 4 + 16; // whole records
        triModel model;
        const bool added = model.Add3dmMeshes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)), true,
                                              readOk, fromBreps, plain);
        EXPECT_EQ(added, ends && size > 12) << size;
        EXPECT_EQ(model.IsEmpty(), !(ends && size > 12)) << size;
    }
    std::vector<uint8_t> huge = whole;
    const uint32_t tooMany = 0x7FFFFFFF;
    // Offset 16 is the quad's vertex count, after the 12-byte header and the 4-byte origin. At 12
    // bytes a vertex the new count asks for about 25.8 billion bytes where 152 exist.
    std::memcpy(huge.data() + 16, &tooMany, 4);
    triModel model;
    EXPECT_FALSE(model.Add3dmMeshes(huge, true, readOk, fromBreps, plain));
    EXPECT_TRUE(model.IsEmpty());
}

TEST(triModel3dm, AFileGivenByARelativePathReads)
{
    REQUIRE_RHINO3DM();
    const fs::path was = fs::current_path();
    fs::current_path(Written3dmFiles().all.parent_path());
    triModel model;
    bool readOk = false, fromBreps = false, plain = false;
    const bool read = model.Read3dm(Written3dmFiles().all.filename().string(), true, readOk, fromBreps, plain);
    // The working directory is restored before the checks, so their outcome cannot affect later
    // tests.
    fs::current_path(was);
    EXPECT_TRUE(read);
    EXPECT_EQ(model.GetMeshCount(), 8u);
}

namespace {

// Cancel is clicked once the window has been stepped a few times.
struct CancellingProgress : utProgressBar {
    int steps = 0;
    // Either kind of progress call counts as one step, and returning true leaves IsCancelled as
    // the only sign to stop.
    bool SetPercentProgress(int) override { return ++steps, true; }
    bool StepProgress() override { return ++steps, true; }
    bool IsCancelled() override { return steps >= 3; }
    void SetText(const std::string&, bool) override {}
};

} // namespace

TEST(triModel3dm, AReadThatHangsEndsAtCancelOrAtTheTimeLimit)
{
    // A stand-in for node that answers a sound mesh after 30 s; the package it is given is a name.
    const fs::path folder = testsupport::FreshFolder("3dm-slow");
    fs::create_directories(folder / "tools" / "node_modules" / "rhino3dm");
    std::ofstream(folder / "tools" / "node_modules" / "rhino3dm" / "package.json") << "{}";
    // The answer is a valid mesh, so a read that waited for it would succeed; a false result shows
    // the wait was cut short.
    const std::vector<uint8_t> answer = ScriptOutput({Record{2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}}}});
    std::ofstream(folder / "answer.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(answer.data()), std::streamsize(answer.size()));
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "node")
        << "#!/bin/sh\nsleep 30\ncp '" << (folder / "answer.bin").string() << "' \"$3\"\n";
    // Without the execute permission the script could not be run as node.
    fs::permissions(folder / "bin" / "node", fs::perms::owner_all);
    const std::string path = (folder / "bin").string() + ":" + std::getenv("PATH");
    const testsupport::ScopedEnv searched("PATH", path.c_str());
    const testsupport::ScopedEnv tools("CALVORA_NODE_TOOLS", (folder / "tools").string().c_str());
    const fs::path file = folder / "part.3dm";
    std::ofstream(file, std::ios::binary) << "3D Geometry File Format";
    bool readOk = false, fromBreps = false, plain = false;

    // Cancel ends it, the window stepped while it waited.
    CancellingProgress progress;
    triModel cancelled;
    EXPECT_FALSE(cancelled.Read3dm(file.string(), true, readOk, fromBreps, plain, &progress));
    // Exactly 3 means that cancel is asked after each step and that no step follows once it is
    // seen.
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(cancelled.GetMeshCount(), 0u);

    // The setting's limit ends it without a window.
    testsupport::ScopedSettings settings;
    // One second is far below the script's 30, and with no progress window passed, only this limit
    // can end the read early.
    ProfileSetInt("ModelImport", "Read3dmSeconds", 1);
    triModel limited;
    EXPECT_FALSE(limited.Read3dm(file.string(), true, readOk, fromBreps, plain));
    EXPECT_EQ(limited.GetMeshCount(), 0u);
}
