// The DWG import's side of its converter: what node's answers become, and node held to its
// limits. A stand-in "node" on PATH plays the converter; the package folder it would read is a
// stand-in too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "import/odaOpenDwgReader.h"
#include "platform/ChildProcess.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/CancellingProgressWindow.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPath = "/drawings/plan.dwg";
constexpr const char* kOneLine = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
                                 "0\nENDSEC\n0\nEOF\n";

ChildProcessResult Ended(ChildProcessResult::Status status, int exitCode = 0, std::string errors = {})
{
    ChildProcessResult run;
    run.status = status;
    run.exitCode = exitCode;
    run.signal = status == ChildProcessResult::Signalled ? 9 : 0;
    run.errors = std::move(errors);
    return run;
}

TEST(DwgBridge, WhatTheConverterAnsweredBecomesADrawingOrARefusalByName)
{
    using namespace std::string_literals;
    const std::string none;
    const std::string blank = " \r\n";
    const std::string drawing = kOneLine;
    const struct {
        ChildProcessResult run;
        const std::string* dxf;
        const char* refusal; // the reason after the file's name; null for a drawing read
    } cases[] = {
        {Ended(ChildProcessResult::Exited), &drawing, nullptr},
        // Ended well but wrote nothing, or nothing but blanks: no damaged drawing, no drawing.
        {Ended(ChildProcessResult::Exited), nullptr, "the converter ended without a drawing."},
        {Ended(ChildProcessResult::Exited), &blank, "the converter ended without a drawing."},
        {Ended(ChildProcessResult::Exited, 1), nullptr, "the converter ended without a drawing."},
        // Its errors as text, the last three lines, whatever bytes came with them.
        {Ended(ChildProcessResult::Exited, 1,
               "\x7f"
               "ELF\x02\x01\x01\0\0junk\n\x1b[1mone\ntwo\nRuntimeError: memory access out of bounds\n"s),
         &none, "[1mone\ntwo\nRuntimeError: memory access out of bounds"},
        {Ended(ChildProcessResult::Signalled), nullptr, "the converter was ended by signal 9."},
        {Ended(ChildProcessResult::TooMuchOutput), nullptr, "the converter printed more than 64 MB."},
        {Ended(ChildProcessResult::StartFailed), nullptr, "node is not installed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal ? c.refusal : "a drawing");
        odaOpenDwgReader reader;
        kcCadLayerManager layers;
        const bool read = reader.ReadConverterAnswer(kPath, c.run, c.dxf, layers, false);
        EXPECT_EQ(read, c.refusal == nullptr) << reader.GetFailure();
        if (c.refusal) {
            EXPECT_TRUE(reader.IsRefused());
            EXPECT_EQ(reader.GetRefusal(), std::string("The file could not be converted: ") + kPath + ": " + c.refusal);
        } else {
            EXPECT_EQ(layers.GetObjectCount(), 1u);
        }
    }
    // A cancelled conversion is neither a drawing nor a refusal.
    odaOpenDwgReader reader;
    kcCadLayerManager layers;
    EXPECT_FALSE(reader.ReadConverterAnswer(kPath, Ended(ChildProcessResult::Cancelled), nullptr, layers, false));
    EXPECT_TRUE(reader.IsCancelled());
    EXPECT_FALSE(reader.IsRefused());
}

// node replaced by a script of the test's, with a package folder for it to be found beside.
class DwgBridgeNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Messages().Clear();
        folder = testsupport::FreshFolder("dwg-node");
        fs::create_directories(folder / "bin");
        fs::create_directories(folder / "tools" / "node_modules" / "@mlightcad" / "libredwg-web");
        std::ofstream(folder / "tools" / "node_modules" / "@mlightcad" / "libredwg-web" / "package.json") << "{}";
        std::ofstream(folder / "plan.dwg") << "AC1032";
        const std::string path = std::getenv("PATH");
        paths = std::make_unique<testsupport::ScopedEnv>("PATH", ((folder / "bin").string() + ":" + path).c_str());
        tools = std::make_unique<testsupport::ScopedEnv>("CALVORA_NODE_TOOLS", (folder / "tools").c_str());
        ProfileSetInt("DxfDwgReader", "ReadDwgSeconds", 20);
    }
    void Node(const std::string& script)
    {
        const fs::path node = folder / "bin" / "node";
        std::ofstream(node) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(node, fs::perms::owner_all);
    }
    bool Read() { return importer.ReadFile((folder / "plan.dwg").string(), false, 714); }

    testsupport::ScopedSettings settings;
    fs::path folder;
    std::unique_ptr<testsupport::ScopedEnv> paths, tools;
    odaDxfDwgImporter importer;
};

TEST_F(DwgBridgeNode, ANodeThatPrintsPastTheLimitIsEndedAndRefused)
{
    // 100 MB and then a long wait: kept whole, it would hold the import to its time limit.
    Node("head -c 100000000 /dev/zero >&2; sleep 30");
    EXPECT_FALSE(Read());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty()) << "no question: reading again cannot help";
    EXPECT_NE(importer.GetError().find("plan.dwg: the converter printed more than 64 MB."), std::string::npos)
        << importer.GetError();
}

TEST_F(DwgBridgeNode, CancelInTheProgressWindowEndsNodeAndAsksNothing)
{
    int steps = 0;
    testsupport::ScopedProgressWindowHooks windows{testsupport::CancellingProgressWindow::Hooks(&steps, 3)};
    Node("sleep 30");
    EXPECT_FALSE(Read());
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(importer.WasCancelled());
    EXPECT_EQ(importer.GetError(), "");
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(DwgBridgeNode, NodeRunsUnderTheMemoryLimit)
{
    // The limit node was given is its last word.
    Node("grep 'Max data size' /proc/self/limits | tr -s ' ' >&2; exit 1");
    EXPECT_FALSE(Read());
    const std::string limit = std::to_string(odaOpenDwgReader::kDwgConverterMemory);
    EXPECT_NE(importer.GetError().find("Max data size " + limit + " " + limit + " bytes"), std::string::npos)
        << importer.GetError();
}

} // namespace
