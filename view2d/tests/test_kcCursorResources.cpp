// The 2D view tools' own cursors: each one's image is in the resources, and its hot spot lies on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "document/kcCadTool.h"
#include "view2d/kcCursorResources.h"
#include "view2d/kcHandleEditTool.h"
#include "view2d/kcInspectTool.h"
#include "view2d/kcMeasureTool.h"
#include "view2d/kcSnapManager.h"
#include "view2d/kcSweepSelectorTool.h"
#include "view2d/kcToolpathTabTool.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// The width and height of a PNG from its header; 0 for bytes that are not one.
std::pair<uint32_t, uint32_t> PngSize(const std::vector<uint8_t>& bytes)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin()) ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return {0, 0};
    auto be = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    return {be(16), be(20)};
}

TEST(CursorResources, EveryCursorOfTheSelectToolHasAnImageWithItsHotSpotOnIt)
{
    std::vector<int> ids = {kcViewSelectTool::kCursorRotate,   kcViewSelectTool::kCursorTransform,
                            kcViewSelectTool::kCursorEndPoint, kcViewSelectTool::kCursorCentre,
                            kcViewSelectTool::kCursorMidPoint, kcHandleEditTool::kCursorDefault,
                            kcHandleEditTool::kCursorHandle,   kcHandleEditTool::kCursorObject};
    // The tab tool's and the sweep selector's.
    for (int id :
         {kcToolpathTabTool::kCursorElsewhere, kcToolpathTabTool::kCursorOverTab, kcToolpathTabTool::kCursorOverVector})
        ids.push_back(id);
    for (int id = kcSweepSelectorTool::kCursorNothing; id <= kcSweepSelectorTool::kCursorRailVertex; ++id)
        ids.push_back(id);
    // And the shape and arc tools' (as the document's tool table gives them).
    const std::vector<std::string> shapeTools = {"kcDrawRectangleTool", "kcDrawEllipseTool", "kcDrawCircleTool",
                                                 "kcDrawPolygonTool",   "kcDrawStarTool",    "kcArcTool"};
    for (const kcCadToolEntry& entry : GetCadToolTable())
        if (std::ranges::find(shapeTools, entry.className) != shapeTools.end())
            ids.push_back(entry.cursor);
    // The polyline tools' two each, the measure tool's and the inspect tool's.
    for (const kcCadToolEntry& entry : GetCadToolTable())
        if (std::string_view(entry.className) == "kcDrawPolylineTool")
            ids.insert(ids.end(), {entry.cursor, entry.cursor2});
    ids.insert(ids.end(), {kcMeasureTool::kCursorSpanMode, kcMeasureTool::kCursorPointHit,
                           kcMeasureTool::kCursorVectorHit, kcMeasureTool::kCursorFreePoint, kcMeasureTool::kCursorSnap,
                           kcMeasureTool::kCursorMidPoint, kcInspectTool::kCursorVector});
    // And the snap manager's, one for each code it answers.
    for (int code = 0; code <= 14; ++code)
        if (code != 10)
            ids.push_back(kcSnapManager::Get().GetCursor(code));
    for (int id : ids) {
        const kcCursorResource* cursor = FindCursorResource(id);
        ASSERT_NE(cursor, nullptr) << id;
        const auto [width, height] = PngSize(LoadCursorImage(id));
        EXPECT_EQ(width, 32u) << id;
        EXPECT_EQ(height, 32u) << id;
        EXPECT_LT(uint32_t(cursor->hotX), width) << id;
        EXPECT_LT(uint32_t(cursor->hotY), height) << id;
    }
    EXPECT_EQ(FindCursorResource(kCursorArrow), nullptr) << "the system's cursors are not the program's";
    EXPECT_TRUE(LoadCursorImage(1).empty());
}

} // namespace
