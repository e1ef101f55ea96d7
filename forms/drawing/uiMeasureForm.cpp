/*
 * Shows what the measure tool has measured and switches the tool between its three modes. The
 * constructor loads the texts, starts the form and activates the tool; a radio button then goes
 * through SetMode, which empties the panel before it hands the mode to the tool. Results come back
 * through OnMeasureChanged, which picks ShowSpan or ShowPoints by the tool's state. The form
 * stores no measured values: the controls are rewritten from the tool at each notification, so a
 * row that no longer applies has to be cleared or hidden.
 */
#include "forms/drawing/uiMeasureForm.h"

#include <cmath>
#include <numbers>
#include <string>

#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdSpan.h"

namespace {

using F = uiMeasureForm;

constexpr int kTwoPointValues[] = {F::FirstX,   F::FirstY, F::SecondX, F::SecondY,
                                   F::Distance, F::Angle,  F::DeltaX,  F::DeltaY};
constexpr int kTwoPointLabels[] = {1294, 1295, 1296, 1299, 1300, 1301, 1128, 1153, 1129, 1130};
constexpr int kObjectValues[] = {F::SpanKind,  F::SpanLength,  F::SpanStartX,    F::SpanStartY,
                                 F::SpanEndX,  F::SpanEndY,    F::ArcCentreX,    F::ArcCentreY,
                                 F::ArcRadius, F::ContourArea, F::ContourLength, F::ContourSpans};
constexpr int kObjectLabels[] = {1308, 1012, 1314, 1310, 1311, 1315, 1316, 1317,
                                 1321, 1322, 1323, 1011, 1326, 1327, 1329, 1331};
// The rows only an arc has: its centre and its radius.
constexpr int kArcRows[] = {F::ArcCentreX, F::ArcCentreY, F::ArcRadius, 1321, 1322, 1323, 1011};
constexpr int kPictures[] = {F::StraightPicture, F::CurvePicture, F::ArcPicture, F::SpanFramePicture};

bool IsArcRow(int id)
{
    for (int row : kArcRows)
        if (row == id)
            return true;
    return false;
}

// The arc kinds of a span: plain, and the three kinds the arc spans come in.
bool IsArcKind(int type) { return type == 0 || type == 11 || type == 12 || type == 13; }

} // namespace

uiMeasureForm::uiMeasureForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiMeasureForm");
    m_units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    // The seven texts have consecutive ids, so a text's place in m_texts is its id minus
    // kAngleUnitText: kOpenContourText, 434, is at 434 - 428 = 6.
    for (unsigned i = 0; i < 7; ++i)
        m_texts[i] = LoadStringId(kAngleUnitText + i);
    StartDrawingForm(*this, document, 0, nullptr);
    if (document) {
        if (!document->GetSelection().IsEmpty())
            ClearSelectionAndRefresh(document);
        document->ActivateTool(kToolName);
    }
    MapCommand(TwoPointsRadio, [this] { SetMode(kcMeasureTool::ModeDistance); });
    MapCommand(ObjectRadio, [this] { SetMode(kcMeasureTool::ModeSpan); });
    MapCommand(SectionRadio, [this] { SetMode(kcMeasureTool::ModeCrossSection); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
}

uiMeasureForm::~uiMeasureForm() { EndToolForm(m_document, {kToolName}); }

// Null when there is no document or another tool is active, so callers must test the result before
// they use the tool.
kcMeasureTool* uiMeasureForm::GetTool() const
{
    if (!m_document || !m_document->IsToolActive(kToolName))
        return nullptr;
    return dynamic_cast<kcMeasureTool*>(m_document->GetActiveTool());
}

bool uiMeasureForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    ShowPicture(0);
    ClearValues();
    ShowObjectRows(false, false, false);
    Window().EnableControl(SectionNote, false);
    Window().SetCheck(TwoPointsRadio, 1);
    // The tool is told the mode as well, so that it agrees with the radio button checked above.
    if (kcMeasureTool* tool = GetTool())
        tool->SetMode(kcMeasureTool::ModeDistance, m_document->GetCadView());
    return true;
}

void uiMeasureForm::ShowPicture(int picture)
{
    m_picture = picture;
    // The frame goes with whichever picture is shown: 375 puts 375 and 376 in state 1 and 373 and
    // 374 in state 0, while 0 puts all four in state 0.
    for (int id : kPictures)
        SetImageState(id, picture != 0 && (id == picture || id == SpanFramePicture) ? 1 : 0, false);
}

void uiMeasureForm::ClearValues()
{
    for (int id : kTwoPointValues)
        Window().SetControlText(id, "");
    for (int id : kObjectValues)
        Window().SetControlText(id, "");
}

void uiMeasureForm::ShowObjectRows(bool enable, bool show, bool arc)
{
    utIDialogWindow& window = Window();
    // Labels stay visible and are only greyed, whereas the values below are hidden altogether.
    for (int id : kObjectLabels)
        window.EnableControl(id, enable && (arc || !IsArcRow(id)));
    for (int id : kObjectValues)
        window.ShowControl(id, show && (arc || !IsArcRow(id)));
}

void uiMeasureForm::EnableTwoPointGroup(bool enable)
{
    for (int id : kTwoPointValues)
        Window().EnableControl(id, enable);
    for (int id : kTwoPointLabels)
        Window().EnableControl(id, enable);
}

// The panel is emptied before the tool gets its mode, so that no value of the old mode stays
// beside the new one. The object rows stay off even in span mode, until ShowSpan has a span to
// show.
void uiMeasureForm::SetMode(int mode)
{
    ShowPicture(0);
    ClearValues();
    const bool object = mode == kcMeasureTool::ModeSpan;
    // The cross section keeps the two-point group enabled, as its line is also given by points.
    EnableTwoPointGroup(!object);
    ShowObjectRows(false, false, false);
    Window().EnableControl(SectionNote, mode == kcMeasureTool::ModeCrossSection);
    if (kcMeasureTool* tool = GetTool())
        tool->SetMode(mode, m_document->GetCadView());
}

std::string uiMeasureForm::FormatDistance(double length) const
{
    return std::string(FormatLength(length)) + " " + m_units;
}

std::string uiMeasureForm::FormatAngle(const gePoint2& from, const gePoint2& to) const
{
    // atan2 gives radians from -pi to pi, and the factor is 180 / pi.
    double degrees = std::atan2(to.y - from.y, to.x - from.x) * 57.29577951308232;
    // Two steps bring the angle into (-180, 180]: straight down is -90, becomes 270 here and -90
    // again below, while -180 becomes 180 and stays so.
    if (degrees < 0)
        degrees += 360;
    if (degrees > 180)
        degrees -= 360;
    return std::string(FormatDouble(degrees, 0, 1, 1)) + " " + m_texts[0];
}

void uiMeasureForm::OnMeasureChanged(kcMeasureTool* tool)
{
    if (!tool || !HasWindow())
        return;
    if (tool->GetState() == kcMeasureTool::StateSpan)
        ShowSpan(*tool);
    else
        ShowPoints(*tool);
}

void uiMeasureForm::ShowSpan(const kcMeasureTool& tool)
{
    utIDialogWindow& window = Window();
    const kdSpan* span = tool.GetSpan();
    // With no span the rows are hidden rather than emptied; their texts are written again when a
    // span comes.
    if (!span) {
        ShowPicture(0);
        ShowObjectRows(false, false, false);
        return;
    }
    const int type = span->GetType();
    const bool arc = IsArcKind(type);
    if (span->IsStraight()) {
        ShowPicture(StraightPicture);
        window.SetControlText(SpanKind, m_texts[kStraightText - kAngleUnitText]);
    } else if (arc) {
        ShowPicture(ArcPicture);
        window.SetControlText(SpanKind, m_texts[kArcText - kAngleUnitText]);
        const gePoint2& centre = tool.GetArcCentre();
        if (!centre.isUnset()) {
            WriteField(window, ArcCentreX, centre.x);
            WriteField(window, ArcCentreY, centre.y);
            // The radius is measured from the centre to the span's start: centre (10, 10) and
            // start (13, 14) give 5.
            window.SetControlText(
                ArcRadius, FormatDistance(std::hypot(span->GetStart().x - centre.x, span->GetStart().y - centre.y)));
        }
    } else if (type == kdSpan::TypeBezier) {
        ShowPicture(CurvePicture);
        window.SetControlText(SpanKind, m_texts[kCurveText - kAngleUnitText]);
    }
    ShowObjectRows(true, true, arc);
    WriteField(window, SpanStartX, span->GetStart().x);
    WriteField(window, SpanStartY, span->GetStart().y);
    WriteField(window, SpanEndX, span->GetEnd().x);
    WriteField(window, SpanEndY, span->GetEnd().y);
    const kcMeasureTool::ContourInfo& contour = tool.GetContourInfo();
    if (contour.valid) {
        const bool metric = IsMetric();
        // An open contour encloses no area, so a text takes the place of the number.
        if (contour.open)
            window.SetControlText(ContourArea, m_texts[kOpenContourText - kAngleUnitText]);
        else
            window.SetControlText(ContourArea,
                                  std::string(FormatDouble(contour.area, 0, metric ? 1 : 2, metric ? 1 : 2)) + " " +
                                      m_texts[(metric ? kAreaMmText : kAreaInchText) - kAngleUnitText]);
        window.SetControlText(ContourLength,
                              std::string(FormatDouble(contour.length, 0, metric ? 2 : 3, metric ? 2 : 3)) + " " +
                                  m_units);
        window.SetControlText(ContourSpans, std::to_string(contour.spans));
    }
    // Written outside the contour block, so a span has its own length shown even when the
    // contour's figures are not valid.
    window.SetControlText(SpanLength, FormatDistance(span->GetLength(GetJobBaseTolerance())));
}

void uiMeasureForm::ShowPoints(const kcMeasureTool& tool)
{
    utIDialogWindow& window = Window();
    const gePoint2& first = tool.GetFirstPoint();
    const gePoint2& second = tool.GetSecondPoint();
    // In this state the second point tells two cases apart: unset, a new measurement has just
    // begun and the old figures go; set, both points are known and the results can be written.
    if (tool.GetState() == kcMeasureTool::StateFirstPoint) {
        if (second.isUnset()) {
            ClearValues();
        } else {
            WriteField(window, SecondX, second.x);
            WriteField(window, SecondY, second.y);
            // From (10, 20) to (4, 28) the distance is 10 and the deltas are 6 and 8. The deltas
            // lose their sign; the direction is seen in the angle, here 126.9.
            window.SetControlText(Distance, FormatDistance(std::hypot(second.x - first.x, second.y - first.y)));
            window.SetControlText(Angle, FormatAngle(first, second));
            WriteField(window, DeltaX, std::fabs(second.x - first.x));
            WriteField(window, DeltaY, std::fabs(second.y - first.y));
        }
        WriteField(window, FirstX, first.x);
        WriteField(window, FirstY, first.y);
        return;
    }
    // While no first point is set, the old results are cleared before the cursor's position is
    // written, so that the second point's fields follow the mouse alone.
    if (first.isUnset())
        ClearValues();
    const gePoint2& cursor = tool.GetMousePoint();
    if (!cursor.isUnset()) {
        WriteField(window, SecondX, cursor.x);
        WriteField(window, SecondY, cursor.y);
    }
}

bool uiMeasureForm::OnMeasureDone(kcMeasureTool*)
{
    // The form goes here: nothing of it is touched after.
    CloseDrawingForm(*this, m_document);
    return true;
}
