// The job document's imports through the installed PostScript reader and the real converter: an
// SVG drawing's geometry on the current layer in one undo step, and a PostScript program that
// never ends refused with the reason, the job as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "import/ImportServices.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/CancellingProgressWindow.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;

namespace {

// Runs whole imports through a KorvaneCadDoc and then checks what changed in the job: objects on
// the layers, undo steps, the modified flag and the message boxes. SetUp brings the job to a known
// empty state; a test then picks or writes a drawing, imports it and compares. A refused drawing
// shows twice, as a false return and as one recorded box, while a cancel gives the false alone.
// The fakes and scoped hooks are declared ahead of the document, which is handed pointers to some
// of them, so it is created last and destroyed first.
class PScriptDocumentImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterImportServices();
        SetMetric(true);
        // The refusal tests compare whole box texts, so the wording is fixed here: the %s of 162
        // is filled with the file's path and the reason.
        SetStringTable({{162, "The file could not be converted: %s"}, {318, "Layer 1"}, {500, "Import"}});
        block.SetBlock(true, 200, 100, 1, 0, {0, 0}, 0);
        document.emplace(&manager);
        document->AddView(&view);
        document->OnNewDocument();
        // Clearing after OnNewDocument makes the later counts and the modified flag speak of the
        // import alone.
        document->GetUndoManager().Clear();
        document->SetModifiedFlag(false);
        boxes.Clear();
    }
    void TearDown() override
    {
        // The document goes while the view and manager it was given still live, and before the
        // string table is emptied.
        document.reset();
        SetStringTable({});
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    // The hooks hand out the address of block, so block has to stay declared above them: members
    // are destroyed in reverse order.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    documenttest::RecordingAppShell shell;
    mcToolpathManager manager;
    documenttest::RecordingCadView view;
    std::optional<KorvaneCadDoc> document;
};

TEST_F(PScriptDocumentImport, SvgGeometryLandsOnTheCurrentLayerInOneStep)
{
    const fs::path svg = fs::path(CALVORA_TESTDATA) / "svg" / "nested-transforms.svg";
    geBox2 extents;
    ASSERT_TRUE(document->ImportSvgFile(svg.string(), &extents, true));
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    kcCadLayer* parts = document->GetLayers().FindLayerByName("Parts");
    ASSERT_NE(parts, nullptr);
    // The job has a Parts layer, but both outlines must go to the active layer instead.
    EXPECT_EQ(parts->GetObjectCount(), 0u);
    EXPECT_EQ(document->GetLayers().GetActiveLayer()->GetName(), "Layer 1");
    EXPECT_EQ(document->GetLayers().GetActiveLayer()->GetObjectCount(), 2u);
    EXPECT_FALSE(extents.isUnset());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    // One Undo has to empty all layers, which shows that both objects were added in the same step.
    ASSERT_TRUE(document->GetUndoManager().Undo(&*document));
    EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
}

TEST_F(PScriptDocumentImport, AProgramThatNeverEndsLeavesTheJobAsItWas)
{
    ProfileSetInt("Settings", "PostScriptTimeout", 1);
    // The loop neither draws nor prints, so in this test only the time limit can end it.
    const fs::path ps = testsupport::FreshFolder("docimport") / "loop.eps";
    std::ofstream(ps) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n";
    const std::string name = "loop";
    EXPECT_FALSE(document->ImportPostScriptFile(ps.string(), &name, nullptr, nullptr));
    EXPECT_EQ(Texts(), std::vector<std::string>{"The file could not be converted: " + ps.string() +
                                                ": no answer within 1 seconds"});
    EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(PScriptDocumentImport, CancelInTheProgressWindowEndsTheConversionQuietly)
{
    // Without the progress the loop would hold the import to its time limit.
    ProfileSetInt("Settings", "PostScriptTimeout", 30);
    int steps = 0;
    testsupport::ScopedProgressWindowHooks windows{testsupport::CancellingProgressWindow::Hooks(&steps, 3)};
    const fs::path ps = testsupport::FreshFolder("docimport") / "loop.eps";
    std::ofstream(ps) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{} loop\n";
    const std::string name = "loop";
    EXPECT_FALSE(document->ImportPostScriptFile(ps.string(), &name, nullptr, nullptr));
    // The count stops at the 3 given to the hooks: no further progress step follows the cancel.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(PScriptDocumentImport, ADrawingThatPrintsWithoutEndIsRefusedByName)
{
    // Past 4 MB of output the converter is ended: long before its time limit, which stops the
    // test should the output be kept (a loaded machine prints slowly, a few MB a second).
    ProfileSetInt("Settings", "PostScriptTimeout", 60);
    const fs::path ps = testsupport::FreshFolder("docimport") / "print.ps";
    // Each round prints three bytes, so the limit is reached after well over a million rounds.
    std::ofstream(ps) << "%!PS\n{(xxx) print} loop\n";
    const std::string name = "print";
    EXPECT_FALSE(document->ImportPostScriptFile(ps.string(), &name, nullptr, nullptr));
    // The reason tells the output limit from the time limit, which would also refuse the file.
    EXPECT_EQ(Texts(), std::vector<std::string>{"The file could not be converted: " + ps.string() +
                                                ": the converter printed more than 4 MB"});
    EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
    EXPECT_FALSE(document->IsModified());
}

} // namespace
