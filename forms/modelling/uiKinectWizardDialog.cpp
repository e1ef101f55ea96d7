/*
 * Loads a Kinect capture as a depth component and a texture component, then warps the texture so
 * that its features fall on the matching places of the depth. LoadCapture makes the components and
 * spreads their previews over the material. StartMeasuring lends the measure tool to the wizard,
 * and OnMeasureChanged turns each finished line into an alignment point in the vertical list, the
 * horizontal list or both. ApplyMapping needs points in both lists: it builds a curve from each,
 * resamples the texture's rows and then its columns, and places the new component over the depth.
 * Components are remembered by id and looked up on each use.
 */
#include "forms/modelling/uiKinectWizardDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/KorvaneIdentity.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "document/KinectDepthData.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "import/KinectFile.h"
#include "platform/MessageBox.h"
#include "tools/mcMaterialBlock.h"

namespace {

using Dlg = uiKinectWizardDialog;

constexpr double kCurveStep = 0.001;
// A measured line shorter than this counts as no line at all.
constexpr double kApart = 0.00001;
// The texture's relief height: 10 mm, or 10 mm in inches.
constexpr double kTextureHeightMM = 10.0, kTextureHeightInches = 0.3937007784843445;
// The markers at the ends of an alignment line.
constexpr int32_t kMarkerKind = 1, kMarkerSize = 5, kMarkerColour = 250, kMarkerFill = 16777215;

// The edges belong to the box, and an unset box contains nothing.
bool Within(const geBox2& box, const gePoint2& p)
{
    return !box.isUnset() && p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

// A box without extent gives 0 instead of a division by zero.
double Fraction(double v, double low, double extent) { return extent > 0 ? (v - low) / extent : 0.0; }

// The source index of a target index within count cells through the curve.
int SourceIndex(int index, int count, const utCurveInterpolator& curve)
{
    // Needs a count of at least 2, since count - 1 is the divisor; both callers handle a single
    // row or column themselves.
    const float t = static_cast<float>(index) / static_cast<float>(count - 1);
    // The product is cut, not rounded. With 101 cells, index 50 gives t = 0.5; where the curve
    // answers 0.25 there, the source index is 25.
    const int s = static_cast<int>(curve.GetValue(t) * float(count - 1));
    // Keeps the index inside the grid even if the curve leaves the range 0 to 1.
    return std::clamp(s, 0, count - 1);
}

geBox2 Extent(const cmObjectNode* node) { return node ? node->GetWorldBounds() : geBox2(); }

} // namespace

// Gives the curve's corners with the depth fraction as x and the texture fraction as y, always
// from (0, 0) to (1, 1) so that the outer edges of both components correspond. One point with
// depth 0.5 and texture 0.25 gives (0, 0), (0.5, 0.25), (1, 1). Without points the result is the
// straight diagonal, which changes nothing. The list is taken by value because it is sorted here.
std::vector<gePoint2> AlignmentCurvePoints(std::vector<KinectAlignmentPoint> points)
{
    std::stable_sort(points.begin(), points.end(), [](const KinectAlignmentPoint& a, const KinectAlignmentPoint& b) {
        return a.textureFraction < b.textureFraction;
    });
    std::vector<gePoint2> curve{gePoint2(0, 0)};
    for (size_t i = 0; i < points.size(); ++i) {
        // After sorting, a first point at texture fraction 0 would compete with the fixed start
        // (0, 0), so it is left out.
        if (i == 0 && points[i].textureFraction <= 0)
            continue;
        curve.emplace_back(points[i].depthFraction, points[i].textureFraction);
    }
    curve.emplace_back(1, 1);
    return curve;
}

// Joins the points with straight spans, so between two alignment points the texture is stretched
// or squeezed evenly.
utCurveInterpolator AlignmentCurve(const std::vector<KinectAlignmentPoint>& points, double tolerance)
{
    const std::vector<gePoint2> through = AlignmentCurvePoints(points);
    kdContour contour(0, tolerance);
    contour.MoveTo2D(through.front());
    for (size_t i = 1; i < through.size(); ++i)
        contour.LineTo2D(through[i]);
    return utCurveInterpolator(&contour, kCurveStep, false);
}

// Turns a measured line into an alignment point, whichever way it was drawn: on return the start
// lies on the depth and the end on the texture. Modes 1 and 2 add to the vertical and the
// horizontal list, mode 3 to both. When the answer is false, neither list has changed.
bool AddAlignmentPoints(gePoint2 start, gePoint2 end, const geBox2& depth, const geBox2& texture, int mode,
                        std::vector<KinectAlignmentPoint>& vertical, std::vector<KinectAlignmentPoint>& horizontal)
{
    if (start.isUnset() || end.isUnset() || mode < 1 || mode > 3)
        return false;
    // Only a start outside the depth is considered for swapping, so where the two boxes overlap
    // the line is taken as drawn.
    if (!Within(depth, start)) {
        if (!Within(depth, end) || !Within(texture, start))
            return false;
        std::swap(start, end);
    }
    if (!Within(texture, end))
        return false;
    KinectAlignmentPoint point{start.x, start.y, end.x, end.y, 0, 0};
    if (mode == 1 || mode == 3) {
        // Fractions make the point independent of where the components lie and how large they are.
        // On a depth box from y = 100 to 300, a start at y = 150 gives 0.25.
        point.depthFraction = Fraction(start.y, depth.min.y, depth.height());
        point.textureFraction = Fraction(end.y, texture.min.y, texture.height());
        vertical.push_back(point);
    }
    if (mode == 2 || mode == 3) {
        // In mode 3 this overwrites the vertical fractions, which is harmless because the vertical
        // list already holds its own copy.
        point.depthFraction = Fraction(start.x, depth.min.x, depth.width());
        point.textureFraction = Fraction(end.x, texture.min.x, texture.width());
        horizontal.push_back(point);
    }
    return true;
}

// Fills each target row with the source row the curve names for it; rows may be repeated or
// skipped, and no heights are blended. The target must be a separate grid of the same size,
// because source rows are still read after target rows have been written.
bool MapTextureRows(const cmMeshModel& source, const utCurveInterpolator& curve, cmMeshModel& target)
{
    if (!source.SameSize(target) || source.IsEmpty() || target.IsEmpty())
        return false;
    const int columns = source.GetColumns(), rows = source.GetRows();
    const float* from = source.GetData();
    float* to = target.GetData();
    const size_t rowBytes = sizeof(float) * size_t(columns);
    for (int r = 0; r < rows; ++r) {
        const int s = rows > 1 ? SourceIndex(r, rows, curve) : r;
        std::memcpy(to + int64_t(r) * columns, from + int64_t(s) * columns, rowBytes);
    }
    // The cells were written directly through the data pointer, so a remembered height range would
    // no longer fit them.
    target.InvalidateMinMax();
    return true;
}

// The same resampling across the columns, under the same condition of two separate grids of equal
// size.
bool MapTextureColumns(const cmMeshModel& source, const utCurveInterpolator& curve, cmMeshModel& target)
{
    if (!source.SameSize(target) || source.IsEmpty() || target.IsEmpty())
        return false;
    const int columns = source.GetColumns(), rows = source.GetRows();
    // The source column depends only on the target column, so the curve is evaluated once per
    // column and not once per cell.
    std::vector<int> index(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        index[size_t(c)] = columns > 1 ? SourceIndex(c, columns, curve) : c;
    const float* from = source.GetData();
    float* to = target.GetData();
    for (int r = 0; r < rows; ++r) {
        const float* in = from + int64_t(r) * columns;
        float* out = to + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c)
            out[c] = in[index[size_t(c)]];
    }
    target.InvalidateMinMax();
    return true;
}

// Shares the width left over by two texture-wide places equally between the left edge, the middle
// and the right edge, and centres them in height. On a material of 700 by 500 a texture of 200 by
// 300 gives a gap and a margin of 100, so the offsets are (400, 100) and (100, 100). On a material
// that is too small, gap and margin stop at 0 and the places touch.
KinectArrangement ArrangeKinectComponents(double materialWidth, double materialHeight, double textureWidth,
                                          double textureHeight)
{
    const double margin = std::max(0.0, (materialHeight - textureHeight) / 2);
    const double gap = std::max(0.0, (materialWidth - 2 * textureWidth) / 3);
    return {gePoint2(textureWidth + 2 * gap, margin), gePoint2(gap, margin)};
}

// -- The wizard.

uiKinectWizardDialog::uiKinectWizardDialog(KorvaneCadDoc* document) : utTaskPanelDlg(kTemplateId), m_document(document)
{
    DeclareFormClass("uiKinectWizardDialog");
    MapCommand(Load, [this] { OnLoad(); });
    MapCommand(MeasureVertical, [this] { StartMeasuring(1); });
    MapCommand(MeasureHorizontal, [this] { StartMeasuring(2); });
    MapCommand(MeasureBoth, [this] { StartMeasuring(3); });
    MapCommand(ClearPoints, [this] { ClearAlignment(); });
    MapCommand(ApplyMap, [this] { OnApply(); });
    // OnNewComponent is told of no component, so the depth preview is made the sole selection
    // first; if that fails, the command does not run.
    MapCommand(SculptDepth, [this] {
        if (SelectPreview(GetDepthNode(), true))
            m_document->OnNewComponent();
    });
    MapCommand(SmoothDepth, [this] {
        if (SelectPreview(GetDepthNode(), true))
            m_document->OnSmoothComponent();
    });
    MapCommand(SculptTexture, [this] {
        // The mapped texture takes precedence once there is one; before that the command works on
        // the texture as loaded.
        cmObjectNode* node = GetMappedNode() ? GetMappedNode() : GetTextureNode();
        if (SelectPreview(node, true))
            m_document->OnNewComponent();
    });
    MapCommand(TrimTexture, [this] {
        if (!GetMappedNode() || !GetDepthNode())
            return;
        // The first call clears the selection and the second adds to it, so the trim runs with
        // exactly the mapped texture and the depth selected.
        if (SelectPreview(GetMappedNode(), true) && SelectPreview(GetDepthNode(), false))
            m_document->DeleteModelInsideOutsideVectors(true, true);
    });
    MapCommand(Cancel, [this] {
        if (HasWindow())
            Window().EndDialog(IDCANCEL);
    });
}

uiKinectWizardDialog::~uiKinectWizardDialog() = default;

bool uiKinectWizardDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    SetImageState(kImage, 1);
    UpdateControls();
    return true;
}

// Null for an id that was never set, as well as without a document or model manager, so callers
// test the node and not the id.
cmObjectNode* uiKinectWizardDialog::Node(const GUID& id) const
{
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    return models && !id.IsNull() ? models->FindNodeById(id) : nullptr;
}

bool uiKinectWizardDialog::UpdateControls()
{
    if (!HasWindow())
        return true;
    const auto count = [](const char* direction, size_t n) {
        char text[64];
        if (n == 0)
            std::snprintf(text, sizeof text, "%s: No points entered", direction);
        else
            std::snprintf(text, sizeof text, "%s: %d Points Entered", direction, int(n));
        return std::string(text);
    };
    Window().SetControlText(VerticalCount, count("V", m_vertical.size()));
    Window().SetControlText(HorizontalCount, count("H", m_horizontal.size()));
    Window().EnableControl(ClearPoints, !m_vertical.empty() || !m_horizontal.empty());
    // Clearing needs a point in either list, applying needs one in both, because ApplyMapping
    // refuses an empty list.
    Window().EnableControl(ApplyMap, !m_vertical.empty() && !m_horizontal.empty());
    return true;
}

void uiKinectWizardDialog::OnLoad()
{
    utOpenFileDialogRequest request;
    request.defaultExtension = "kkinect";
    request.filter = "Kinect Data Files (*.kkinect)|*.kkinect;||";
    request.title = "Load Kinect Data";
    if (const std::optional<std::string> path = ShowOpenFileDialog(request))
        LoadCapture(*path);
}

// Forgets the earlier components and points before reading, so they are gone even when the load
// fails. Once the data is read the answer is true, even if a component could not be made: that is
// reported by a message and the others are still tried.
bool uiKinectWizardDialog::LoadCapture(const std::string& path)
{
    m_singleFrameId = m_depthId = m_textureId = m_mappedId = GUID::Null();
    m_mode = 0;
    m_vertical.clear();
    m_horizontal.clear();
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    if (!models)
        return false;
    // Held until the return, so it spans the making and the moving of all the components.
    cmCompositeUpdateLock lock(models, false, false);
    KinectFile file;
    if (!file.Load(path)) {
        ShowMessage(kLoadFailed + path, kInformationStyle);
        return false;
    }
    std::unique_ptr<KinectData> data = file.GetData();
    if (!data)
        return false;
    const float height = static_cast<float>(IsMetric() ? kTextureHeightMM : kTextureHeightInches);
    // Stores the id of a component that was made, or reports the failure and leaves the id null.
    // The node is passed through for further use.
    const auto made = [&](cmObjectNode* node, GUID& id) {
        if (node)
            id = node->GetId();
        else
            ShowMessage(FormatMessageId(kTextCannotMake, {path}), kInformationStyle);
        return node;
    };
    // The second frame becomes a component only if Shift is down at this moment, and it starts
    // hidden.
    if (IsKeyDown(kKeyShift) && data->secondFrame)
        if (cmObjectNode* single =
                made(m_document->CreateComponentFromDepthFrame(data->secondFrame, kSamplesPerInch, kSingleFrameName),
                     m_singleFrameId))
            single->SetVisible(false);
    if (data->firstFrame)
        made(m_document->CreateComponentFromDepthFrame(data->firstFrame, kSamplesPerInch, kDepthName), m_depthId);
    if (data->image)
        made(m_document->CreateComponentFromColourImage(data->image, kSamplesPerInch, kTextureName, height),
             m_textureId);
    ArrangeComponents();
    UpdateControls();
    return true;
}

// Works only when both texture and depth exist; with one of them missing, the previews stay where
// they were made.
void uiKinectWizardDialog::ArrangeComponents()
{
    cmObjectNode* texture = GetTextureNode();
    cmObjectNode* depth = GetDepthNode();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!texture || !depth || !block || !m_document)
        return;
    const geBox2 t = Extent(texture);
    const KinectArrangement place =
        ArrangeKinectComponents(block->GetWidth(), block->GetHeight(), t.width(), t.height());
    // The offsets are movements, not positions: they are added to where a preview lies now, so
    // another call would move it further.
    const auto move = [this](cmObjectNode* node, const gePoint2& by) {
        kcCadObject* preview = node ? m_document->FindComponentPreview(node) : nullptr;
        if (!preview)
            return;
        preview->Transform(geMatrix3::translation(by));
        if (auto* bitmap = dynamic_cast<kcCadBitmap*>(preview))
            bitmap->SetFade(kFade);
    };
    move(texture, place.textureOffset);
    move(depth, place.depthOffset);
    // The single frame gets the depth's offset so that the two stay in register; without one the
    // null node is skipped.
    move(GetSingleFrameNode(), place.depthOffset);
    m_document->InvalidateCadView(true);
}

void uiKinectWizardDialog::StartMeasuring(int mode)
{
    if (!m_document)
        return;
    // The mode doubles as the mark that the wizard is waiting for a line. OnMeasureChanged sets it
    // back to 0 after one line, so each line needs its own press of a measure button.
    m_mode = mode;
    m_document->ActivateTool("kcMeasureTool");
    if (auto* tool = dynamic_cast<kcMeasureTool*>(m_document->GetTools().Find("kcMeasureTool"))) {
        tool->SetMode(kcMeasureTool::ModeDistance, m_document->GetCadView());
        tool->SetCursors(kMeasureCursor, kMeasureCursor);
    }
}

void uiKinectWizardDialog::OnMeasureChanged(kcMeasureTool* tool)
{
    // Ignores measuring the wizard did not ask for, and a tool that is still at its first point.
    if (!tool || m_mode == 0 || tool->GetState() == kcMeasureTool::StateFirstPoint)
        return;
    const gePoint2& a = tool->GetFirstPoint();
    const gePoint2& b = tool->GetSecondPoint();
    if (a.isUnset() || b.isUnset())
        return;
    // A line with both ends in practically the same place is dropped without a beep; the beep is
    // for a real line that AddAlignment refused. Measuring ends in either case.
    if (std::hypot(b.x - a.x, b.y - a.y) >= kApart && !AddAlignment(a, b, m_mode))
        BeepRefused();
    // Measuring ends on the second click: the tool lets the mouse go before the select tool
    // takes over, which would never see the release that would free it.
    m_mode = 0;
    tool->EndCapture();
    if (m_document)
        m_document->ActivateSelectTool();
}

bool uiKinectWizardDialog::AddAlignment(const gePoint2& start, const gePoint2& end, int mode)
{
    cmObjectNode* depth = GetDepthNode();
    cmObjectNode* texture = GetTextureNode();
    if (!m_document || !depth || !texture)
        return false;
    // The boxes are taken as they are now, so the line is judged against the components' present
    // places.
    if (!AddAlignmentPoints(start, end, Extent(depth), Extent(texture), mode, m_vertical, m_horizontal))
        return false;
    // Mode 2 fills only the horizontal list; modes 1 and 3 both add to the vertical one. The
    // stored point is used because its ends may have been swapped.
    const KinectAlignmentPoint& added = (mode == 2) ? m_horizontal.back() : m_vertical.back();
    AddMarker({added.startX, added.startY});
    AddMarker({added.endX, added.endY});
    m_document->InvalidateCadView(true);
    UpdateControls();
    return true;
}

// Relies on the caller having checked the document.
void uiKinectWizardDialog::AddMarker(const gePoint2& point)
{
    kcCadLayer* layer = m_document->GetLayers().GetActiveLayer();
    if (!layer)
        return;
    auto marker = std::make_unique<kcCadMarker>(point, std::string(), kMarkerKind, kMarkerSize, kMarkerColour, false,
                                                kMarkerFill);
    // The id is read before the marker is moved into the layer, and kept only if the layer accepts
    // it, so m_markers lists just the wizard's own markers.
    const GUID id = marker->GetId();
    if (layer->AddObject(std::move(marker), true))
        m_markers.push_back(id);
}

// Searches every layer for each id, so a marker is found wherever it now lies, and one that has
// already been deleted is passed over.
void uiKinectWizardDialog::ClearMarkers()
{
    if (m_document)
        for (const GUID& id : m_markers)
            for (kcCadLayer* layer : m_document->GetLayers().GetLayers()) {
                auto at = layer->GetObjects().FindById(id);
                if (at != layer->GetObjects().end()) {
                    layer->RemoveObject(*at);
                    break;
                }
            }
    m_markers.clear();
    if (m_document)
        m_document->InvalidateCadView(true);
}

void uiKinectWizardDialog::ClearAlignment()
{
    m_vertical.clear();
    m_horizontal.clear();
    ClearMarkers();
    UpdateControls();
}

void uiKinectWizardDialog::OnApply()
{
    cmObjectNode* mapped = ApplyMapping(GetDepthNode(), GetTextureNode(), m_vertical, m_horizontal);
    if (!mapped) {
        BeepRefused();
        return;
    }
    // The points stay in their lists, so more can be added and the mapping applied again; the id
    // then names the newest result.
    m_mappedId = mapped->GetId();
    ClearMarkers();
}

// Makes the warped texture as a new component and returns null when any step before that fails.
// The vertical points steer the rows, the horizontal ones the columns, and the depth only decides
// where the result is placed.
cmObjectNode* uiKinectWizardDialog::ApplyMapping(cmObjectNode* depth, cmObjectNode* texture,
                                                 const std::vector<KinectAlignmentPoint>& vertical,
                                                 const std::vector<KinectAlignmentPoint>& horizontal)
{
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    if (!models || !depth || !texture || depth == texture || vertical.empty() || horizontal.empty())
        return nullptr;
    const double tolerance = m_document->GetUnitsTolerance();
    const utCurveInterpolator rowsCurve = AlignmentCurve(vertical, tolerance);
    std::unique_ptr<cmMeshModel> grid = texture->CreateRelief(1.0, 0);
    if (!grid || grid->GetColumns() < 1 || grid->GetRows() < 1 || grid->IsTransparent())
        return nullptr;
    // The clones serve as targets of matching size; their copied cells are all overwritten by the
    // mapping.
    std::unique_ptr<cmMeshModel> rows = grid->Clone(true);
    if (!rows || !MapTextureRows(*grid, rowsCurve, *rows))
        return nullptr;
    const utCurveInterpolator columnsCurve = AlignmentCurve(horizontal, tolerance);
    std::unique_ptr<cmMeshModel> result = grid->Clone(true);
    // Reads from the rows already mapped, not from the original grid, so the result carries both
    // corrections.
    if (!result || !MapTextureColumns(*rows, columnsCurve, *result))
        return nullptr;
    // Frees two full grids before the component is made.
    grid.reset();
    rows.reset();
    cmInstanceNode* made =
        models->AddComponentFromRelief(result.get(), cmCombineMode::Add, true, kMappedName, false, nullptr, true, true);
    if (!made)
        return nullptr;
    kcCadObject* preview = m_document->FindComponentPreview(made);
    if (preview) {
        const geBox2 target = Extent(depth), own = Extent(made);
        // Brings the lower left corners together: with the depth at (100, 50) and the result at
        // (0, 0), the preview moves by (100, 50). Sizes are not adjusted.
        if (!target.isUnset() && !own.isUnset())
            preview->Transform(geMatrix3::translation(gePoint2(target.min.x - own.min.x, target.min.y - own.min.y)));
        if (auto* bitmap = dynamic_cast<kcCadBitmap*>(preview))
            bitmap->SetFade(kFade);
        // Takes the preview out of its layer and puts it back through InsertPreview; held owns it
        // in between.
        if (kcCadLayer* layer = m_document->GetLayers().FindLayerById(preview->GetLayerId()))
            if (std::unique_ptr<kcCadObject> held = layer->RemoveObject(preview))
                layer->InsertPreview(std::move(held), true);
    }
    return made;
}

// Adds the component's preview to the selection, emptying it first if clear is set. The preview is
// looked up before clearing, so a failure leaves the selection as it was.
bool uiKinectWizardDialog::SelectPreview(cmObjectNode* node, bool clear)
{
    if (!m_document || !node)
        return false;
    kcCadObject* preview = m_document->FindComponentPreview(node);
    if (!preview)
        return false;
    if (clear)
        m_document->ClearSelection();
    m_document->GetSelection().Add(preview, true, false);
    return true;
}
