// Each shape form shown in the drawing toolbox is the link its tool looks for, and no other.
#include <gtest/gtest.h>

#include <string>

#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/PolygonStarForms.h"
#include "forms/drawing/RectangleEllipseForm.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiArcForm.h"
#include "view2d/kcDrawingFormLinks.h"

namespace {

using drawingformtest::DrawingFormTest;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class DrawingFormLinks : public DrawingFormTest {};

// Which links the shown form answers, as a string of the links' initials.
std::string LinksShown()
{
    // The checks do not stop at the first match, so a form that answered two links would give two
    // letters and fail the comparison. No form gives an empty string.
    std::string links;
    if (GetActiveDrawingFormLink<kcICircleFormLink>())
        links += "C";
    if (GetActiveDrawingFormLink<kcIPolygonFormLink>())
        links += "P";
    if (GetActiveDrawingFormLink<kcIStarFormLink>())
        links += "S";
    // Rectangle and ellipse share one link type, so the letter comes from the mode the form is in.
    if (auto* shape = GetActiveDrawingFormLink<kcIRectangleEllipseFormLink>())
        links += shape->IsEllipseMode() ? "E" : "R";
    if (GetActiveDrawingFormLink<kcIArcFormLink>())
        links += "A";
    return links;
}

TEST_F(DrawingFormLinks, EachFormIsItsToolsLinkAlone)
{
    EXPECT_EQ(LinksShown(), "") << "no form shown";
    ASSERT_NE(Open<CCircleForm>("CCircleForm"), nullptr);
    EXPECT_EQ(LinksShown(), "C");
    EXPECT_TRUE(document->IsToolActive("kcDrawCircleTool"));
    // The earlier form is not removed by hand: opening the next one replaces it, and a lone "P"
    // also shows that the circle link is gone.
    ASSERT_NE(Open<PolygonForm>("PolygonForm"), nullptr);
    EXPECT_EQ(LinksShown(), "P");
    EXPECT_TRUE(document->IsToolActive("kcDrawPolygonTool"));
    ASSERT_NE(Open<StarForm>("StarForm"), nullptr);
    EXPECT_EQ(LinksShown(), "S");
    EXPECT_TRUE(document->IsToolActive("kcDrawStarTool"));
    // The same class serves both shapes. The argument 1 with the rectangle template gives "R" and
    // 0 with the ellipse template gives "E", here directly after one another.
    ASSERT_NE(Open<RectangleEllipseForm>("RectangleEllipseForm", 1, RectangleEllipseForm::kRectangleTemplateId),
              nullptr);
    EXPECT_EQ(LinksShown(), "R");
    EXPECT_TRUE(document->IsToolActive("kcDrawRectangleTool"));
    ASSERT_NE(Open<RectangleEllipseForm>("RectangleEllipseForm", 0, RectangleEllipseForm::kEllipseTemplateId), nullptr);
    EXPECT_EQ(LinksShown(), "E");
    EXPECT_TRUE(document->IsToolActive("kcDrawEllipseTool"));
    ASSERT_NE(Open<uiArcForm>("uiArcForm"), nullptr);
    EXPECT_EQ(LinksShown(), "A");
    EXPECT_TRUE(document->IsToolActive("kcArcTool"));
}

TEST_F(DrawingFormLinks, TheDocumentsCommandsOpenTheFormsInTheDrawingToolbox)
{
    // These openings go through the document's command handlers and not the fixture's Open, so
    // they check that a command number leads to the right form. The rectangle and ellipse commands
    // are kept apart, so the second must replace a form of another class.
    document->OnOpenForm<32787>();
    EXPECT_EQ(LinksShown(), "C");
    document->OnOpenForm<32827>();
    EXPECT_EQ(LinksShown(), "R");
    document->OnOpenForm<32828>();
    EXPECT_EQ(LinksShown(), "P");
    document->OnOpenForm<32829>();
    EXPECT_EQ(LinksShown(), "E");
    document->OnOpenForm<32830>();
    EXPECT_EQ(LinksShown(), "A");
    document->OnOpenForm<33155>();
    EXPECT_EQ(LinksShown(), "S");
}

} // namespace
