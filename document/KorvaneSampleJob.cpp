/*
 * Builds a fixed example job through the document's own calls, and compares an opened document
 * with the same constants. Build works from the outside in: the material block, the sheets and
 * working model, the vectors and text, and last a relief component made from the selected star.
 * Each stage uses what the earlier ones set up, so their order matters. The material block does
 * not come from the document: Build and Check both fetch it from GetJobMaterialBlock. PreviewView
 * lends the document a preview image while it is registered as a view.
 */
#include "document/KorvaneSampleJob.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/txtAutoLayoutData.h"
#include "components/KorvaneModelManager.h"
#include "components/cmCombineMode.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdPreviewPicture.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdSpan.h"
#include "platform/Text.h"
#include "shapes/shpSelectionShaper.h"
#include "shapes/shpShapeParameters.h"
#include "text/txtBlock.h"
#include "tools/mcMaterialBlock.h"

namespace samplejob {
namespace {

// The bulge of a quarter circle, anticlockwise.
constexpr double kQuarter = 0.41421356237309503;
// The handle ratio of the four-Bezier ellipse.
constexpr double kKappa = 0.5522847498307936;

// Runs anticlockwise from the left end of the bottom edge. For the border (10, 10, 290, 190, r 12)
// it starts at (22, 10), goes to (278, 10), then arcs to (290, 22). The last arc lands on the
// starting point, which leaves JoinEnds no gap to bridge. r may be at most half the shorter side,
// or the straight edges run backwards.
std::unique_ptr<kdContour> RoundedRectangle(double tolerance, double x0, double y0, double x1, double y1, double r)
{
    auto c = std::make_unique<kdContour>(tolerance);
    c->MoveToXY(x0 + r, y0);
    c->LineToXY(x1 - r, y0);
    c->ArcTo2D({x1, y0 + r}, kQuarter);
    c->LineToXY(x1, y1 - r);
    c->ArcTo2D({x1 - r, y1}, kQuarter);
    c->LineToXY(x0 + r, y1);
    c->ArcTo2D({x0, y1 - r}, kQuarter);
    c->LineToXY(x0, y0 + r);
    c->ArcTo2D({x0 + r, y0}, kQuarter);
    c->JoinEnds();
    return c;
}

// Alternates outer and inner vertices, starting straight up from the centre. points is a divisor,
// so it must be at least 1.
std::unique_ptr<kdContour> Star(double tolerance, const gePoint2& centre, double outer, double inner, int points)
{
    auto c = std::make_unique<kdContour>(tolerance);
    // The bound is inclusive so that the last vertex falls on the first: five points give 11
    // vertices, i = 0 to 10. Rounding can leave the two a hair apart, and JoinEnds closes the
    // contour.
    for (int i = 0; i <= 2 * points; ++i) {
        // With five points each step is 36 degrees: i = 0 gives (75, 120) for the example's star,
        // and i = 1 lies at 126 degrees on the inner radius.
        const double a = M_PI / 2 + i * M_PI / points;
        const double r = i % 2 ? inner : outer;
        const double x = centre.x + r * std::cos(a), y = centre.y + r * std::sin(a);
        if (i == 0)
            c->MoveToXY(x, y);
        else
            c->LineToXY(x, y);
    }
    c->JoinEnds();
    return c;
}

std::unique_ptr<kdContour> Ellipse(double tolerance, const gePoint2& o, double a, double b)
{
    auto c = std::make_unique<kdContour>(tolerance);
    c->MoveToXY(o.x + a, o.y);
    c->BezierTo2D({o.x, o.y + b}, {o.x + a, o.y + kKappa * b}, {o.x + kKappa * a, o.y + b});
    c->BezierTo2D({o.x - a, o.y}, {o.x - kKappa * a, o.y + b}, {o.x - a, o.y + kKappa * b});
    c->BezierTo2D({o.x, o.y - b}, {o.x - a, o.y - kKappa * b}, {o.x - kKappa * a, o.y - b});
    c->BezierTo2D({o.x + a, o.y}, {o.x + kKappa * a, o.y - b}, {o.x + a, o.y - kKappa * b});
    c->JoinEnds();
    return c;
}

// Each contour gets a group of its own, so the three shapes become separate objects and the star
// can be selected alone. Build takes a null result as failure.
kcCadObject* AddVector(KorvaneCadDoc& document, std::unique_ptr<kdContour> contour)
{
    auto group = std::make_unique<kdContourGroup>();
    group->AddContour(std::move(contour));
    return document.AddContourGroup(std::move(group), false, true, 0, false, nullptr, -1, GUID::Null());
}

// Lines are joined with nothing between them, so a text broken into "Cal" and "vora" still
// compares equal to "Calvora".
std::string BlockText(const txtBlock& block)
{
    std::string text;
    for (const auto& line : block.GetLines())
        text += Utf16ToUtf8(line->GetText());
    return text;
}

} // namespace

// The view registers itself and keeps a reference, so the document must outlive it.
PreviewView::PreviewView(KorvaneCadDoc& document) : m_document(document) { m_document.AddView(this); }

PreviewView::~PreviewView() { m_document.RemoveView(this); }

std::unique_ptr<KorvaneImage> PreviewView::CreatePreviewImage(int width)
{
    return kcdDrawJobPreview(m_document, width);
}

// Stops at the first step that fails and undoes nothing, so after false the document may hold part
// of the job. error is written only on failure.
bool Build(KorvaneCadDoc& document, std::string& error)
{
    // Tested before OnNewDocument, so that a missing block leaves the document as it was.
    mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block) {
        error = "no material block is installed";
        return false;
    }
    if (!document.OnNewDocument()) {
        error = "the new job cannot be made";
        return false;
    }
    // The new job reads the last block the user set up; the example's own goes in after it.
    if (!block->SetBlock(true, kWidth, kHeight, kThickness, mcMaterialBlock::XYLowerLeft, {0, 0},
                         mcMaterialBlock::ZSurface)) {
        error = "the material block cannot be set";
        return false;
    }
    document.UpdateSheetsFromMaterial();
    KorvaneModelManager* models = document.GetModelManager();
    // 300 / 0.25 gives 1200 columns and 200 / 0.25 gives 800 rows, 960,000 cells in all. Rounding
    // keeps a quotient just under a whole number from losing a row or column.
    const int columns = int(std::lround(kWidth / kCellSize)), rows = int(std::lround(kHeight / kCellSize));
    if (!models || !models->CreateWorkingModel(columns * rows, false, false)) {
        error = "the working model cannot be made";
        return false;
    }

    const double tolerance = document.GetUnitsTolerance();
    if (!AddVector(document, RoundedRectangle(tolerance, 10, 10, kWidth - 10, kHeight - 10, 12))) {
        error = "the border cannot be added";
        return false;
    }
    // The pointer is kept because the star is selected again further down.
    kcCadObject* star = AddVector(document, Star(tolerance, {75, 75}, 45, 20, 5));
    if (!star || !AddVector(document, Ellipse(tolerance, {225, 75}, 45, 28))) {
        error = "the star or the ellipse cannot be added";
        return false;
    }

    txtAutoLayoutData layout;
    layout.trueType = true;
    layout.fontName = kFontName;
    layout.anchor = {75, 140};
    layout.height = 30;
    std::unique_ptr<kcCadObject> text = layout.CreateTextBlock(kText);
    // The cast catches both a null result and an object of another kind. It has to come before the
    // move into the layer, which empties text.
    if (!dynamic_cast<txtBlock*>(text.get())) {
        error = std::string("the text cannot be laid out in ") + kFontName;
        return false;
    }
    kcCadLayer* layer = document.GetLayers().GetActiveLayer();
    if (!layer || !layer->AddObject(std::move(text), true)) {
        error = "the text cannot be added";
        return false;
    }

    // The shape is made from whatever is selected, so the selection is emptied first and then
    // holds the star alone.
    document.GetSelection().Clear();
    document.AddToSelection(star);
    std::unique_ptr<kdContourGroupList> groups =
        document.ContourGroupsFromObjects(document.GetSelectionObjects(), document.GetJoinTolerance(), nullptr);
    if (!groups) {
        error = "the selected star gives no shape";
        return false;
    }
    // The shape goes into a copy, not into the working relief, and Reset clears any heights the
    // copy brought along.
    std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
    relief->Reset(utFloatGrid::NoValue);
    // Both helper grids take the relief's columns and rows, so that one cell index means the same
    // place in all three.
    utFloatGrid radii(relief->GetColumns(), relief->GetRows(), utFloatGrid::NoValue);
    utFloatGrid distances(relief->GetColumns(), relief->GetRows(), utFloatGrid::NoValue);
    shpShapeParameters round; // round profile
    shpSelectionShaper shaper;
    if (!shaper.CreateShapeFromSelection(groups.get(), round, relief.get(), &radii, &distances, nullptr)) {
        error = "the star cannot be shaped";
        return false;
    }
    // relief is passed as a plain pointer and stays owned here; it is destroyed when Build
    // returns.
    if (!models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, kComponentName, false, nullptr, true,
                                        true)) {
        error = "the shape cannot become a component";
        return false;
    }
    document.GetSelection().Clear();
    return true;
}

// Reports only the first difference found. Positions and sizes of the vectors are not compared, so
// a moved star would pass.
std::string Check(KorvaneCadDoc& document)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || std::fabs(block->GetWidth() - kWidth) > 1e-9 || std::fabs(block->GetHeight() - kHeight) > 1e-9 ||
        std::fabs(block->Thickness() - kThickness) > 1e-9 || block->GetZOrigin() != mcMaterialBlock::ZSurface)
        return "the material block did not come back";
    // Layer 0 must exist and layer 1 must not, which together mean exactly one ordinary layer.
    kcCadLayer* layer = document.GetLayers().GetOrdinaryLayer(0);
    if (!layer || document.GetLayers().GetOrdinaryLayer(1))
        return "the job's one layer did not come back";
    int vectors = 0;
    bool textFound = false;
    // Objects that are neither contours nor text blocks are passed over, and one matching text
    // block is enough.
    for (kcCadObject* object : layer->GetObjects()) {
        if (dynamic_cast<kcCadContour*>(object))
            ++vectors;
        else if (auto* text = dynamic_cast<txtBlock*>(object))
            textFound = textFound || BlockText(*text) == kText;
    }
    // An extra vector fails just as a missing one does.
    if (vectors != 3)
        return "the layer holds " + std::to_string(vectors) + " vectors, not the border, the star and the ellipse";
    if (!textFound)
        return std::string("the text \"") + kText + "\" did not come back";
    KorvaneModelManager* models = document.GetModelManager();
    // The head must carry the expected name and also be the root's only entry.
    cmObjectNode* node = models ? models->GetRoot().GetHead() : nullptr;
    if (!node || node->GetName() != kComponentName || models->GetRoot().GetCount() != 1)
        return "the component did not come back";
    const cmMeshModel* grid = node->GetMeshModel();
    float low = 0, high = 0;
    // A grid whose highest point is zero or below counts as having no shape.
    if (!grid || !grid->GetTrueMinMaxZ(low, high) || high <= 0)
        return "the component came back without heights";
    if (!KorvaneModelManager::FindComponentPreview(node, &document))
        return "the component's preview did not come back";
    return {};
}

} // namespace samplejob
