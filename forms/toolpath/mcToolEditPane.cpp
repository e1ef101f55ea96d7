/*
 * Shows one tool's values in the dialog's fields, keeps dependent fields in step while the user
 * types, and builds a checked tool from them. LoadTool, StartNewTool and OnKindChanged set m_kind
 * and m_data first and then call WriteFields; Read goes the other way and lays the fields over
 * m_data. FillKinds has to run before a tool is loaded, because WriteFields finds the kind by
 * searching the selector's rows. The edit handlers derive lengths from percentages and back, with
 * m_writing set while they write so that the resulting notifications are ignored. BuildCheckedTool
 * turns the fields into a tool, or reports why it cannot.
 */
#include "forms/toolpath/mcToolEditPane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cad/kcCadObject.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

using P = mcToolEditPane;

constexpr unsigned kTemplate = 272;
constexpr unsigned Text(int n) { return utTemplateTextId(kTemplate, n); }
constexpr unsigned kMillimetres = 125, kInches = 126, kInvalidTool = 230, kNoName = 248;
constexpr unsigned kAngleLabel = 251, kHalfAngleLabel = 250, kTipRadius = 408, kFlatDiameter = 409;
constexpr unsigned kStepover = 274, kVBitStepover = 275, kStepdown = 404, kLineWidth = 405;
constexpr unsigned kNoProfile = 331;
constexpr int kNameField = 1110, kNameLabel = 1111; // the dialog's name row

// A form tool over the one vector selected in the job, when it qualifies as a profile: in the
// job's units, twice the profile's width across and a quarter of that deep per pass.
std::unique_ptr<mcTool> FormToolFromSelection(mcToolData data)
{
    const kdContour* contour = nullptr;
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (document && document->GetSelection().GetCount() == 1)
        for (kcCadObject* object : document->GetSelection())
            contour = object->GetContour();
    const bool metric = IsMetric();
    const std::unique_ptr<kdContour> profile = FormToolProfile(contour, metric);
    if (!profile)
        return nullptr;
    const geBox2 box = profile->GetBounds();
    data.m_inMM = metric;
    // A profile 5 wide gives a diameter of 10 and a stepdown of 2.5.
    data.m_diameter = 2.0 * (box.max.x - box.min.x);
    data.m_stepdown = data.m_diameter / 4.0;
    auto tool = std::make_unique<mcFormTool>(profile.get(), data);
    return tool->GetProfile() ? std::move(tool) : nullptr;
}

// The selector's names of the kinds, in kind order.
struct KindName {
    int kind;
    unsigned text;
};
constexpr KindName kKindNames[] = {{BallNose, 393}, {EndMill, 395},   {RadiusedEndMill, 396},
                                   {VBit, 397},     {Engraving, 398}, {RadiusedEngraving, 107},
                                   {Drill, 400},    {FormTool, 402},  {DiamondDrag, 403}};

bool IsEngravingKind(int kind) { return kind == Engraving || kind == RadiusedEngraving; }
bool IsToolKind(int kind) { return kind >= BallNose && kind <= DiamondDrag && kind != 7; }

std::string Number(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Lengths and angles lose their trailing zeros; feed rates keep their two decimals.
    if (decimals > 2 && s.find('.') != std::string::npos) {
        // At three decimals 6.35 is printed as 6.350 and cut to 6.35, while 6.000 is cut to "6."
        // and then loses its point too. The test for a point protects whole numbers such as 100
        // from losing their zeros.
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

double ReadNumber(const utIDialogWindow& window, int id)
{
    // Text that does not start with a number gives 0, the same as an empty field, so callers test
    // for a value above 0. Text after the number is ignored.
    const std::string text = window.GetControlText(id);
    return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
}

// The rows each kind shows.
struct Rows {
    bool name, kind, size, angle, second, toolNumber, stepover, clear, stepdown, spindle, feed, plunge, apply, profile;
};

Rows RowsOf(int kind)
{
    Rows r{};
    if (kind == -1) {
        r.kind = true;
        return r;
    }
    if (kind == ToolGroupBegin) {
        r.name = r.apply = true;
        return r;
    }
    if (kind == DrillBankTemplate) {
        r.name = r.kind = r.toolNumber = r.spindle = r.feed = r.plunge = r.apply = true;
        return r;
    }
    // A kind unknown here gets the zeroed rows, so nothing is shown for it.
    if (!IsToolKind(kind))
        return r;
    r.name = r.kind = r.size = r.toolNumber = r.stepdown = r.spindle = r.plunge = r.apply = true;
    r.feed = kind != Drill;
    r.stepover = kind != Drill;
    r.angle = kind == VBit || IsEngravingKind(kind) || kind == Drill || kind == DiamondDrag;
    r.second = kind == RadiusedEndMill || IsEngravingKind(kind);
    r.clear = kind == VBit || IsEngravingKind(kind);
    r.profile = kind == FormTool;
    return r;
}

} // namespace

void mcToolEditPane::AddControls(utDialogTemplate& t)
{
    using CK = utControlKind;
    // The caption sits 2 units lower than its field, which lines its text up with the text inside
    // the field.
    const auto row = [&t](int label, unsigned text, int y) { t.Add(CK::Static, label, {240, y + 2, 60, 8}, text); };
    // A caption and its number field, on the row at y.
    const auto field = [&t, &row](int label, unsigned text, int id, int y) {
        row(label, text, y);
        t.Add(CK::Edit, id, {304, y, 50, 12});
    };
    row(KindLabel, Text(14), 34);
    t.Add(CK::ComboBox, Kind, {304, 34, 110, 80}, 0, utControlStyle::DropDownList);
    field(SizeHeading, Text(15), Diameter, 50);
    // The order matters: row 0 is millimetres and row 1 inches, and the rest of the pane tests the
    // selection by these numbers.
    t.Add(CK::ComboBox, Units, {358, 50, 56, 40}, 0, utControlStyle::DropDownList).items = {kMillimetres, kInches};
    field(AngleLabel, kAngleLabel, Angle, 66);
    t.Add(CK::Spin, AngleSpin, {354, 66, 10, 12});
    field(SecondLabel, kTipRadius, Second, 82);
    field(ToolNumberLabel, Text(16), ToolNumber, 98);
    t.Add(CK::Spin, ToolNumberSpin, {354, 98, 10, 12});
    field(StepoverLabel, kStepover, Stepover, 114);
    t.Add(CK::Edit, StepoverPercent, {358, 114, 40, 12});
    t.Add(CK::Spin, StepoverSpin, {398, 114, 10, 12});
    field(ClearLabel, Text(17), Clear, 130);
    t.Add(CK::Edit, ClearPercent, {358, 130, 40, 12});
    t.Add(CK::Spin, ClearSpin, {398, 130, 10, 12});
    field(StepdownLabel, kStepdown, Stepdown, 146);
    field(SpindleLabel, Text(18), Spindle, 162);
    field(FeedLabel, Text(19), Feed, 176);
    t.Add(CK::ComboBox, RateUnits, {358, 176, 56, 60}, 0, utControlStyle::DropDownList);
    field(PlungeLabel, Text(20), Plunge, 190);
    t.Add(CK::Edit, Notes, {240, 206, 118, 10}, 0, utControlStyle::Multiline);
    t.Add(CK::Custom, Profile, {364, 66, 50, 44}).className = "mcDrawVectorButton";
}

mcToolEditPane::mcToolEditPane(const std::vector<int>& allowed, bool kindChangeable, bool showStepdown, bool metric)
    : m_allowed(allowed), m_kindChangeable(kindChangeable), m_showStepdown(showStepdown), m_metric(metric),
      m_data(InitialPaneToolData(metric))
{
}

mcToolEditPane::~mcToolEditPane() = default;

void mcToolEditPane::FillKinds()
{
    utIDialogWindow& window = Window();
    window.ResetContent(RateUnits);
    // The rows are added in code order because WriteFields and Read use the row number directly as
    // the rate units code.
    for (int code = RateMMPerSec; code <= RateFeetPerMin; ++code)
        window.AddString(RateUnits, GetRateUnitsText(code));
    window.ResetContent(Kind);
    // The selector follows the order of m_allowed, and a kind without a name in kKindNames is left
    // out. Row numbers therefore say nothing about the kind, which is kept as the row's item data.
    for (int kind : m_allowed)
        for (const KindName& name : kKindNames)
            if (name.kind == kind)
                window.SetItemData(Kind, window.AddString(Kind, LoadStringId(name.text)), kind);
}

void mcToolEditPane::ShowRowsForKind(int kind, bool singleTool)
{
    const Rows r = RowsOf(kind);
    utIDialogWindow& window = Window();
    const auto show = [&window](std::initializer_list<int> ids, bool shown) {
        for (int id : ids)
            window.ShowControl(id, shown);
    };
    show({kNameLabel, kNameField}, r.name);
    show({KindLabel, Kind}, r.kind);
    show({SizeHeading, Diameter, Units}, r.size);
    show({AngleLabel, Angle, AngleSpin}, r.angle);
    show({SecondLabel, Second}, r.second);
    show({ToolNumberLabel, ToolNumber, ToolNumberSpin}, r.toolNumber);
    show({StepoverLabel, Stepover, StepoverPercent, StepoverSpin}, r.stepover);
    show({ClearLabel, Clear, ClearPercent, ClearSpin}, r.clear);
    show({StepdownLabel, Stepdown}, r.stepdown && m_showStepdown);
    show({SpindleLabel, Spindle}, r.spindle);
    show({FeedLabel, Feed}, r.feed);
    show({PlungeLabel, Plunge}, r.plunge);
    // Feed and plunge share one units selector, so it stays visible for a drill, which has a
    // plunge rate but no feed row.
    show({RateUnits}, r.feed || r.plunge);
    show({Notes}, r.name);
    show({Profile}, r.profile);
    if (r.angle)
        window.SetControlText(AngleLabel, LoadStringId(IsEngravingKind(kind) ? kHalfAngleLabel : kAngleLabel));
    // One field serves two meanings: a flat diameter for Engraving, a tip radius for the other
    // kinds that show it. LoadTool fills it to match.
    if (r.second)
        window.SetControlText(SecondLabel, LoadStringId(kind == Engraving ? kFlatDiameter : kTipRadius));
    if (r.stepover)
        window.SetControlText(StepoverLabel, LoadStringId(kind == VBit ? kVBitStepover : kStepover));
    if (r.stepdown)
        window.SetControlText(StepdownLabel, LoadStringId(kind == DiamondDrag ? kLineWidth : kStepdown));
    (void)singleTool; // the dialog hides its Apply button in single-tool mode
}

void mcToolEditPane::SetProfile(const kdBulgePolyline* profile)
{
    // The pane holds its own copy, so it does not depend on the lifetime of the tool the profile
    // came from.
    m_profile = profile ? profile->Clone() : nullptr;
    std::vector<gePoint2> points;
    if (m_profile && !m_profile->GetPoints(points, m_metric ? 0.0003937007874 : 0.01))
        points.clear();
    m_profileButton.SetPoints(std::move(points));
    // A profile can be set while no window is attached; then only the stored copy and the button's
    // points change.
    if (m_window && m_window->HasControl(Profile))
        m_window->InvalidateRect(m_window->GetControlRect(Profile), false);
}

void mcToolEditPane::LoadTool(const mcTool* tool, bool singleTool, bool locked)
{
    if (!tool) {
        m_kind = -1;
        SetProfile(nullptr);
        for (int id : {kNameLabel, kNameField})
            Window().ShowControl(id, false);
        // Hides everything from KindLabel to Profile by counting through the ids, so a control
        // added to the pane needs an id inside that range.
        for (int id = KindLabel; id <= Profile; ++id)
            Window().ShowControl(id, false);
        m_modified = false;
        return;
    }
    m_kind = tool->GetToolType();
    SetProfile(m_kind == FormTool ? tool->GetProfile() : nullptr);
    const bool metric = tool->IsMetric();
    mcPaneValues values;
    values.kind = m_kind;
    values.data = tool->GetData();
    values.name = tool->GetName().value_or(std::string());
    // 45 is what kinds without an angle of their own carry. The engraving kinds and the radiused
    // end mill take half the tool's angle, so an engraving tool of 60 degrees shows 30 under the
    // half angle caption.
    values.angle = 45.0;
    if (m_kind == VBit || m_kind == DiamondDrag)
        values.angle = tool->GetAngle();
    else if (m_kind == Drill)
        values.angle = static_cast<const mcDrillTool*>(tool)->GetPointAngle();
    else if (IsEngravingKind(m_kind) || m_kind == RadiusedEndMill)
        values.angle = tool->GetAngle() / 2.0;
    if (m_kind == DiamondDrag)
        values.lineWidth = static_cast<const mcDiamondDragTool*>(tool)->GetLineWidth(metric);
    // The tool keeps a flat radius but the field shows a diameter, hence the doubling: a radius of
    // 0.1 appears as 0.2.
    if (m_kind == Engraving)
        values.secondSize = 2.0 * tool->GetFlatRadius(metric);
    else if (m_kind == RadiusedEndMill || m_kind == RadiusedEngraving)
        values.secondSize = tool->GetTipRadius(metric);
    // Must come before WriteFields and GeneratedName, since Read starts from m_data for whatever
    // the fields do not hold.
    m_data = values.data;
    WriteFields(values);
    const std::string generated = GeneratedName();
    // A name equal to the generated one is remembered, so later edits may replace it. Any other
    // name counts as the user's own: m_generatedName stays empty and RegenerateName leaves the
    // field alone.
    m_generatedName = generated == values.name ? generated : std::string();
    ShowRowsForKind(m_kind, singleTool);
    m_modified = false;
    m_addingNew = false;
    for (int id = Kind; id <= Notes; ++id)
        Window().EnableControl(id, !locked);
    // Comes after the loop because the loop has just enabled the kind selector along with the rest
    // for an unlocked tool.
    Window().EnableControl(Kind, !locked && m_kindChangeable);
}

void mcToolEditPane::StartNewTool()
{
    m_kind = -1;
    m_data = InitialPaneToolData(m_metric);
    SetProfile(nullptr);
    m_showStepdown = true;
    m_addingNew = true;
    mcPaneValues values;
    values.data = m_data;
    WriteFields(values);
    // WriteFields does not touch the name. With the field and m_generatedName both empty, the
    // first kind chosen is free to fill in a generated name.
    Window().SetControlText(kNameField, std::string());
    m_generatedName.clear();
    ShowRowsForKind(-1, false);
    Window().SetCurSel(Kind, -1);
    Window().SetCurSel(Units, m_metric ? 0 : 1);
    Window().EnableControl(Kind, true);
    // A new tool counts as modified before anything has been typed.
    m_modified = true;
}

void mcToolEditPane::WriteFields(const mcPaneValues& values)
{
    utIDialogWindow& window = Window();
    const mcToolData& d = values.data;
    // Inches get one decimal more than millimetres, as the same step in the last digit is 25.4
    // times larger in inches.
    const int decimals = d.m_inMM ? 3 : 4;
    window.SetControlText(Diameter, Number(d.m_diameter, decimals));
    window.SetCurSel(Units, d.m_inMM ? 0 : 1);
    window.SetControlText(Angle, Number(values.angle, 3));
    window.SetControlText(Second, Number(values.secondSize, decimals));
    window.SetControlText(ToolNumber, std::to_string(d.m_toolNumber));
    window.SetControlText(Stepover, Number(d.m_stepover, decimals));
    window.SetControlText(Clear, Number(d.m_clearStepover, decimals));
    // A diamond drag has no stepdown row of its own; the field carries its line width instead, and
    // ShowRowsForKind changes the caption to match.
    window.SetControlText(Stepdown, Number(values.kind == DiamondDrag ? values.lineWidth : d.m_stepdown, decimals));
    window.SetControlText(Spindle, std::to_string(d.m_spindleSpeed));
    window.SetControlText(Feed, Number(d.m_feedRate, 2));
    window.SetControlText(Plunge, Number(d.m_plungeRate, 2));
    window.SetCurSel(RateUnits, d.m_rateUnits);
    // OnRateUnitsChanged converts from this unit, so it has to follow whatever the selector was
    // last set to.
    m_prevRateUnits = d.m_rateUnits;
    window.SetControlText(Notes, d.m_notes);
    int row = -1;
    for (int i = 0; i < window.GetCount(Kind); ++i)
        if (window.GetItemData(Kind, i) == values.kind)
            row = i;
    window.SetCurSel(Kind, row);
    // Last, because the percentages are computed from the diameter, second size and lengths just
    // written to the fields.
    WritePercentages();
}

void mcToolEditPane::WritePercentages()
{
    utIDialogWindow& window = Window();
    // The base depends on m_kind, not on the values being written, so callers must set m_kind
    // before WriteFields.
    const double base = PercentageBase(m_kind, ReadNumber(window, Diameter), ReadNumber(window, Second));
    const auto write = [&](int length, int percent, double& shown) {
        const double value = ReadNumber(window, length);
        // The unrounded percentage is kept for PercentShown. With a base of 3 and a length of 1,
        // shown holds 33.333... while the field says 33.3. A missing base or length gives 0 and a
        // blank field.
        shown = base > 0.0 && value > 0.0 ? value / base * 100.0 : 0.0;
        window.SetControlText(percent, shown > 0.0 ? Number(shown, 1) : std::string());
    };
    write(Stepover, StepoverPercent, m_shownPercent[0]);
    write(Clear, ClearPercent, m_shownPercent[1]);
}

mcPaneValues mcToolEditPane::Read() const
{
    const utIDialogWindow& window = Window();
    mcPaneValues values;
    values.kind = m_kind;
    // Starting from m_data keeps the parts of the tool that have no field in the pane.
    values.data = m_data;
    mcToolData& d = values.data;
    // While the units row is hidden its selection is not consulted, and the units stay those of
    // m_data. With the row visible but nothing selected, the tool counts as metric.
    if (window.IsControlVisible(Units))
        d.m_inMM = window.GetCurSel(Units) != 1;
    d.m_diameter = ReadNumber(window, Diameter);
    values.angle = ReadNumber(window, Angle);
    values.secondSize = ReadNumber(window, Second);
    // A form tool's diameter is its profile's, whatever the field holds.
    if (m_kind == FormTool)
        d.m_diameter = m_data.m_diameter;
    const double stepdown = ReadNumber(window, Stepdown);
    if (m_kind == DiamondDrag)
        values.lineWidth = stepdown;
    d.m_stepdown = stepdown;
    d.m_stepover = ReadNumber(window, Stepover);
    d.m_clearStepover = ReadNumber(window, Clear);
    d.m_feedRate = ReadNumber(window, Feed);
    d.m_plungeRate = ReadNumber(window, Plunge);
    d.m_spindleSpeed = int(ReadNumber(window, Spindle));
    d.m_toolNumber = int(ReadNumber(window, ToolNumber));
    // No selection is reported as -1, which is raised to the first rate unit.
    d.m_rateUnits = std::max(0, window.GetCurSel(RateUnits));
    d.m_notes = window.GetControlText(Notes);
    values.name = window.GetControlText(kNameField);
    return values;
}

void mcToolEditPane::OnKindChanged(bool singleTool)
{
    utIDialogWindow& window = Window();
    const int row = window.GetCurSel(Kind);
    const int kind = row < 0 ? -1 : int(window.GetItemData(Kind, row));
    const bool changed = kind != m_kind;
    // Read must run while m_kind is still the old kind: it decides whether the stepdown field also
    // counts as a line width and whether the diameter comes from the profile.
    mcPaneValues values = Read();
    m_kind = kind;
    values.kind = kind;
    if (changed && kind == FormTool) {
        // The profile from the one vector selected in the drawing; without one, a new tool.
        std::unique_ptr<mcTool> formTool = FormToolFromSelection(values.data);
        if (!formTool) {
            ShowMessageId(kNoProfile);
            // StartNewTool resets the kind and the fields, so the values read above are dropped
            // and nothing further may be written.
            StartNewTool();
            return;
        }
        SetProfile(formTool->GetProfile());
        values.data = formTool->GetData();
    } else if (changed) {
        // The kind's last values, each missing one from the pane's.
        const mcPaneKindExtras extras = ReadPaneKindExtras(kind, values.data.m_diameter, values.data.m_inMM);
        values.angle = extras.angle;
        values.secondSize = extras.secondSize;
        values.lineWidth = extras.lineWidth;
        if (const char* section = PaneKindSection(kind); section && *section)
            values.data.ReadParameters(section);
    }
    if (kind != FormTool)
        SetProfile(nullptr);
    if (IsEngravingKind(kind))
        values.angle = CorrectEngravingAngle(values.angle);
    // Stored before the name is regenerated: GeneratedName reads the fields back over m_data and
    // needs both to be up to date.
    m_data = values.data;
    WriteFields(values);
    ShowRowsForKind(kind, singleTool);
    RegenerateName();
    m_modified = true;
}

std::string mcToolEditPane::GeneratedName() const
{
    mcPaneValues values = Read();
    // The name is cleared so that the one typed does not reach the tool built here, which exists
    // only to produce a default name and is then thrown away.
    values.name.clear();
    const std::unique_ptr<mcTool> tool =
        values.kind == ToolGroupBegin ? nullptr : BuildPaneTool(values, m_profile.get());
    if (!tool)
        return {};
    tool->MakeDefaultName();
    std::string name = tool->GetName().value_or(std::string());
    const size_t first = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
    // Cuts blanks and tabs from both ends: for " V-Bit " first is 1 and last is 5, so 5 characters
    // are kept. A name of blanks alone gives an empty string, which RegenerateName ignores.
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

void mcToolEditPane::RegenerateName()
{
    const std::string shown = Window().GetControlText(kNameField);
    // Only an empty field or an untouched generated name is replaced. Once the user has typed
    // something else, it stays until the field is emptied.
    if (!shown.empty() && shown != m_generatedName)
        return;
    const std::string name = GeneratedName();
    if (name.empty())
        return;
    Window().SetControlText(kNameField, name);
    m_generatedName = name;
}

void mcToolEditPane::OnAngleStep(bool up)
{
    const double angle = StepAngle(ReadNumber(Window(), Angle), up, m_kind);
    Window().SetControlText(Angle, Number(angle, 3));
    m_modified = true;
}

void mcToolEditPane::OnPercentStep(bool stepover, bool up)
{
    utIDialogWindow& window = Window();
    const int percentId = stepover ? StepoverPercent : ClearPercent;
    const double percent = StepPercentage(ReadNumber(window, percentId), up, stepover);
    const double diameter = ReadNumber(window, Diameter);
    // Written as a negation so that a NaN, which strtod can return for typed text, is turned away
    // as well as zero and negative values.
    if (!(diameter > 0.0))
        return;
    const double base = PercentageBase(m_kind, diameter, ReadNumber(window, Second));
    window.SetControlText(percentId, Number(percent, 1));
    m_shownPercent[stepover ? 0 : 1] = percent;
    // The percentage is turned into a length: 40 percent of a base of 10 shows 4. The units
    // selector, not m_data, decides the decimals.
    window.SetControlText(stepover ? Stepover : Clear,
                          Number(base * percent / 100.0, window.GetCurSel(Units) == 1 ? 4 : 3));
    m_modified = true;
}

void mcToolEditPane::OnPercentEdited(bool stepover)
{
    utIDialogWindow& window = Window();
    const double percent = ReadNumber(window, stepover ? StepoverPercent : ClearPercent);
    const double diameter = ReadNumber(window, Diameter);
    // The 0.1 margin keeps a rounded percentage from changing the length it came from. A length of
    // 3.333 on a base of 10 records 33.33 and shows 33.3; reading 33.3 back differs by 0.03, so
    // the length is not cut to 3.33.
    if (m_writing || !(percent > 0.0) || !(diameter > 0.0) ||
        std::abs(percent - m_recordedPercent[stepover ? 0 : 1]) <= 0.1)
        return;
    const double base = PercentageBase(m_kind, diameter, ReadNumber(window, Second));
    const double length = base * percent / 100.0;
    // Restoring the earlier value instead of clearing the flag keeps it set when this runs inside
    // another handler's write.
    const bool wasWriting = std::exchange(m_writing, true);
    window.SetControlText(stepover ? Stepover : Clear, Number(length, window.GetCurSel(Units) == 1 ? 4 : 3));
    m_writing = wasWriting;
    (stepover ? m_data.m_stepover : m_data.m_clearStepover) = length;
    m_shownPercent[stepover ? 0 : 1] = percent;
    m_modified = true;
}

void mcToolEditPane::OnLengthEdited(bool stepover)
{
    // Set ahead of the early return, so emptying the field or changing it by less than the margin
    // still marks the tool as modified.
    m_modified = true;
    utIDialogWindow& window = Window();
    const double length = ReadNumber(window, stepover ? Stepover : Clear);
    const double diameter = ReadNumber(window, Diameter);
    double& stored = stepover ? m_data.m_stepover : m_data.m_clearStepover;
    if (m_writing || !(length > 0.0) || std::abs(length - stored) < 0.001 || !(diameter > 0.0))
        return;
    stored = length;
    // The reverse of OnPercentEdited: a length of 2.5 on a base of 10 gives 25 percent. Both
    // records of the percentage take the unrounded value, not the one decimal shown.
    const double percent = length / PercentageBase(m_kind, diameter, ReadNumber(window, Second)) * 100.0;
    const bool wasWriting = std::exchange(m_writing, true);
    window.SetControlText(stepover ? StepoverPercent : ClearPercent, Number(percent, 1));
    m_writing = wasWriting;
    m_recordedPercent[stepover ? 0 : 1] = percent;
    m_shownPercent[stepover ? 0 : 1] = percent;
}

void mcToolEditPane::OnDiameterEdited()
{
    // A form tool's diameter belongs to its profile, so whatever is typed is overwritten with the
    // stored value. The flag stops the handler from answering its own write.
    if (m_kind != FormTool || m_writing)
        return;
    const bool wasWriting = std::exchange(m_writing, true);
    Window().SetControlText(Diameter, Number(m_data.m_diameter, m_data.m_inMM ? 3 : 4));
    m_writing = wasWriting;
}

double mcToolEditPane::PercentShown(bool stepover) const
{
    const int id = stepover ? StepoverPercent : ClearPercent;
    const double exact = m_shownPercent[stepover ? 0 : 1];
    const std::string text = Window().GetControlText(id);
    // The exact value is used only while the field still shows its rounded form. With 33.333
    // behind a shown 33.3 the result is 33.333; if the field says 35, that is what counts.
    return exact > 0.0 && text == Number(exact, 1) ? exact : ReadNumber(Window(), id);
}

void mcToolEditPane::OnSizeEdited(bool secondSize)
{
    utIDialogWindow& window = Window();
    const double diameter = ReadNumber(window, Diameter), second = ReadNumber(window, Second);
    // Both percentages are taken before any length is written, because they are what stays fixed
    // here: at 40 percent, a base going from 10 to 12 moves the stepover from 4 to 4.8.
    const double stepoverPercent = PercentShown(true);
    const double clearPercent = PercentShown(false);
    // Without a stepover percentage the clear length is left alone too.
    if (m_writing || !(stepoverPercent > 0.0))
        return;
    // A radiused end mill's tip, or a second size not given, changes the lengths as the diameter.
    const bool asDiameter = !secondSize || m_kind == RadiusedEndMill || !(second > 0.0);
    // An engraving tool with a second size given keeps its lengths when the diameter changes; for
    // it, only an edit of the second size goes on to recompute them.
    if (asDiameter && (!(diameter > 0.0) || (IsEngravingKind(m_kind) && second > 0.0)))
        return;
    const double base = PercentageBase(m_kind, diameter, second);
    const int decimals = window.GetCurSel(Units) == 1 ? 4 : 3;
    const bool wasWriting = std::exchange(m_writing, true);
    m_data.m_stepover = base * stepoverPercent / 100.0;
    window.SetControlText(Stepover, Number(m_data.m_stepover, decimals));
    if (clearPercent > 0.0) {
        m_data.m_clearStepover = base * clearPercent / 100.0;
        window.SetControlText(Clear, Number(m_data.m_clearStepover, decimals));
    }
    m_writing = wasWriting;
    m_modified = true;
}

void mcToolEditPane::OnRateUnitsChanged()
{
    utIDialogWindow& window = Window();
    const int now = window.GetCurSel(RateUnits);
    if (now < 0)
        return;
    if (GetRecalcFeedratesWhenChangeUnits())
        for (int id : {int(Feed), int(Plunge)})
            window.SetControlText(id, Number(ConvertRate(ReadNumber(window, id), m_prevRateUnits, now), 2));
    // Updated even when the rates were not recalculated, so that a later conversion starts from
    // the unit now selected and not from an older one.
    m_prevRateUnits = now;
    m_modified = true;
}

void mcToolEditPane::OnToolNumberStep(bool up)
{
    const int number = int(ReadNumber(Window(), ToolNumber)) + (up ? 1 : -1);
    // Stepping down from 0 gives -1 and changes nothing, not even the modified flag.
    if (number < 0)
        return;
    Window().SetControlText(ToolNumber, std::to_string(number));
    m_modified = true;
}

std::unique_ptr<mcTool> mcToolEditPane::BuildCheckedTool(bool selecting, const std::string& wrongKindText,
                                                         bool singleTool)
{
    // An empty name is filled in before Read, so that a tool whose name can be generated is not
    // refused for lacking one.
    if (m_kind != ToolGroupBegin && Window().GetControlText(kNameField).empty())
        RegenerateName();
    mcPaneValues values = Read();
    std::string problems = PaneProblems(values, selecting, m_allowed, wrongKindText);
    // Raised only after the problems were collected, so the check sees the value as typed. A clear
    // stepover of 3 with a stepover of 4 becomes 4 in the tool and in the stored parameters.
    values.data.m_clearStepover = std::max(values.data.m_clearStepover, values.data.m_stepover);
    // A tool needs a name and a kind (whatever the texts of the table say).
    const bool unnamed = values.kind != ToolGroupBegin && (values.name.empty() || values.kind == -1);
    if (problems.empty() && unnamed)
        problems = LoadStringId(kNoName);
    if (!problems.empty() || unnamed) {
        // The general text goes in front of the specific ones, unless it is already the whole
        // message and would appear twice.
        if (problems != LoadStringId(kInvalidTool))
            problems = LoadStringId(kInvalidTool) + problems;
        ShowMessage(problems);
        return nullptr;
    }
    std::unique_ptr<mcTool> tool = BuildPaneTool(values, m_profile.get());
    if (!tool)
        return nullptr;
    // The depth check is skipped only for a single tool whose stepdown row is hidden, where the
    // user could not correct the value.
    if (!(singleTool && !m_showStepdown)) {
        const bool metric = tool->IsMetric();
        const double depth = tool->GetFullWidthDepth(metric);
        // A depth of 0 or less sets no limit. With a depth of 3, a stepdown of 3.0005 passes
        // within the margin and 3.002 is refused.
        if (depth > 0.0 && tool->GetStepdown(metric) - depth > 0.001) {
            ShowMessage(LoadStringId(kInvalidTool) + StepdownProblem(*tool));
            return nullptr;
        }
    }
    // Holding Shift and Control while the tool is built locks it; LoadTool disables the fields
    // when its caller passes locked.
    if (IsKeyDown(kKeyShift) && IsKeyDown(kKeyControl))
        tool->SetLocked(true);
    // Written only once every check has passed, so refused values never become the kind's
    // remembered ones, which OnKindChanged reads back the next time the kind is chosen.
    if (const char* section = PaneKindSection(values.kind); section && *section) {
        values.data.WriteParameters(section);
        WritePaneKindExtras(values.kind, {values.angle, values.secondSize, values.lineWidth});
    }
    return tool;
}
