// The seams the open job fills: while a job document is open it is the drawing's, the components',
// the toolpaths' and the shapes' open job, they find its layers and tree through it, and without a
// shell its material block is the job's; closing it takes them all out again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/kcMonitoredCadObjectGroup.h"
#include "document/KorvaneCadDoc.h"
#include "document/mcSampleLettersJob.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "shapes/shpSelectionHooks.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

TEST(DocumentSeams, AnOpenJobFillsItsSeamsAndClosingItEmptiesThem)
{
    mcToolpathManager toolpaths;
    {
        KorvaneCadDoc job(&toolpaths);
        EXPECT_EQ(GetActiveCadDocument(), &job);
        EXPECT_EQ(GetActiveDocument(), &job);
        EXPECT_EQ(GetActiveToolpathDocument(), &job);
        EXPECT_EQ(umUndoLayerManager(&job), &job.GetLayers());
        EXPECT_EQ(GetDocumentModelTree(&job), static_cast<cmModelTree*>(job.GetModelManager()));
        EXPECT_TRUE(ShapeJobIsOpen());
        ASSERT_NE(GetJobMaterialBlock(), nullptr);
        EXPECT_EQ(GetJobMaterialBlockInfo(), GetJobMaterialBlock());
    }
    EXPECT_EQ(GetActiveCadDocument(), nullptr);
    EXPECT_EQ(GetActiveDocument(), nullptr);
    EXPECT_EQ(GetActiveToolpathDocument(), nullptr);
    EXPECT_FALSE(ShapeJobIsOpen());
    EXPECT_EQ(GetJobMaterialBlock(), nullptr);
    EXPECT_EQ(GetJobMaterialBlockInfo(), nullptr);
}

TEST(DocumentSeams, TheShellsMaterialBlockStaysTheJobs)
{
    mcMaterialBlock shells;
    testsupport::ScopedJobHooks hooks{{[] { return std::string("units"); }, [&] { return &shells; }, {}}};
    mcToolpathManager toolpaths;
    {
        KorvaneCadDoc job(&toolpaths);
        EXPECT_EQ(GetJobMaterialBlock(), &shells);
        EXPECT_EQ(GetJobMaterialBlockInfo(), nullptr);
    }
    EXPECT_EQ(GetJobMaterialBlock(), &shells);
    EXPECT_EQ(GetUnitsName(), "units");
}

TEST(DocumentSeams, EachJobStartsWithAFreshBlockAndTheShellsUnitsNameStays)
{
    testsupport::ScopedJobHooks hooks{{[] { return std::string("units"); }, {}, {}}};
    mcToolpathManager toolpaths;
    {
        KorvaneCadDoc first(&toolpaths);
        ASSERT_NE(GetJobMaterialBlock(), nullptr);
        GetJobMaterialBlock()->SetBlock(true, 100, 100, 20, mcMaterialBlock::XYLowerLeft, {0, 0},
                                        mcMaterialBlock::ZBottom);
        EXPECT_EQ(GetUnitsName(), "units");
    }
    KorvaneCadDoc second(&toolpaths);
    ASSERT_NE(GetJobMaterialBlock(), nullptr);
    EXPECT_EQ(*GetJobMaterialBlock(), mcMaterialBlock());
}

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 3.0;
    data.m_stepover = 2.4;
    return std::make_unique<mcEndMillTool>(data);
}

// The job Z of each pass: the first feed at each new height.
std::vector<double> PassHeights(mcToolpath& toolpath)
{
    std::vector<double> heights;
    for (const mcOutputMove& move : mcWalkedMoves(toolpath))
        if (move.kind == omFeed && (heights.empty() || move.z != heights.back()))
            heights.push_back(move.z);
    return heights;
}

TEST(DocumentSeams, PassesStandOnTheJobsZZero)
{
    // A job whose Z zero is the bottom of a 20 mm block: passes of 3 mm cut at 17 and 14.
    mcToolpathManager toolpaths;
    KorvaneCadDoc job(&toolpaths);
    mcMaterialBlock* block = GetJobMaterialBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(block->SetBlock(true, 100, 100, 20, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZBottom));

    auto square = std::make_unique<kdContour>(0.001);
    square->MoveTo2D({10, 10});
    square->LineTo2D({40, 10});
    square->LineTo2D({40, 40});
    square->LineTo2D({10, 40});
    square->LineTo2D({10, 10});
    kdContourGroup group;
    group.AddContour(std::move(square));
    mcToolpathDepths depths;
    depths.AddDepth(3);
    depths.AddDepth(6);
    mcToolpathPosData pos;
    pos.SetUnits(true);
    pos.SetHome(0, 0, 30);
    pos.SetSafeZGap(5.0);
    mcContourGroupToolpath cut("cut", EndMill(), depths, mcContourCutOrder(), pos, mcRampingData(), &group, nullptr);
    EXPECT_EQ(PassHeights(cut), (std::vector<double>{17, 14}));

    // Z zero in the middle: 7 and 4.
    block->SetZOrigin(mcMaterialBlock::ZMiddle);
    mcContourGroupToolpath middle("cut", EndMill(), depths, mcContourCutOrder(), pos, mcRampingData(), &group, nullptr);
    EXPECT_EQ(PassHeights(middle), (std::vector<double>{7, 4}));
}

} // namespace
