/*
 * Keeps the look of new dimensions and owns the mode through which the dimensioning tool draws
 * them. The constructor clears the selection, activates the tool, reads the settings and maps the
 * controls; OnInitDialog then installs the aligned mode and fills the fields from the members.
 * Field handlers check what was typed before it reaches a member, and the modes get those members
 * through the getters. The tool receives a bare pointer to a mode this form owns, so each
 * replacement and the destructor must detach the tool before the mode is deleted. The settings are
 * written back when the form is destroyed.
 */
#include "forms/drawing/uiDimensioningForm.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/KorvaneApp.h"
#include "cad/kcCadDimensioningObject.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "text/txtFontCatalogue.h"
#include "text/txtTtfFont.h"
#include "view2d/kcDimensioningModes.h"

namespace {

constexpr double kDefaultTextHeight = 0.2;
constexpr double kDefaultOffset = 0.1;
// The arrow's width is a share of the text height, while the height ratio below multiplies that
// width, so changing the text height scales the whole arrow.
constexpr double kDefaultArrowWidthRatio = 0.5;
constexpr double kDefaultArrowHeightRatio = 1.618;
constexpr int kDefaultDecimalsMM = 3;
constexpr int kDefaultDecimalsInches = 4;

// A function-local static, built on first use and shared by all forms of this class, so a
// replacement affects each later filling of the lists.
uiDimensioningForm::FontSources& Sources()
{
    static uiDimensioningForm::FontSources sources;
    return sources;
}

// An installed source wins; an empty function falls through to the faces of the system.
std::vector<std::string> TrueTypeNames()
{
    return Sources().trueType ? Sources().trueType() : txtTtfFont::ListFaceNames();
}

std::vector<std::string> EngravingNames()
{
    return Sources().engraving ? Sources().engraving() : txtFontCatalogue::Program().GetOfferedNames();
}

// The finite test comes with the sign test because infinity is greater than 0 and would otherwise
// pass. Both the stored settings and the typed height and offset go through this check.
bool IsPositive(double value) { return std::isfinite(value) && value > 0; }

bool IsDecimalPlaces(int value) { return value >= 0 && value <= uiDimensioningForm::kMaxDecimalPlaces; }

// Folds only A to Z and leaves other bytes as they are, so accented letters must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first row beginning with the text, letter case ignored (the lists' prefix search); -1 for
// none or an empty text.
int FindPrefix(const utIDialogWindow& window, int id, const std::string& text)
{
    // Without this test an empty text would match the first row, since there would be no character
    // to differ.
    if (text.empty())
        return -1;
    const int count = window.GetCount(id);
    for (int row = 0; row < count; ++row) {
        const std::string item = window.GetItemText(id, row);
        // A shorter item cannot begin with the text, and skipping it keeps the index below inside
        // the item.
        if (item.size() < text.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i)
            same = Lower(item[i]) == Lower(text[i]);
        // The first match wins, even over a later exact one: searching "Century" in the rows
        // "Arial", "Century Gothic", "Century" gives row 1.
        if (same)
            return row;
    }
    return -1;
}

// The text of a decimal places field without the printable characters that are no digits.
std::string DigitsAndControls(const std::string& text)
{
    std::string kept;
    // For example "1a-2" becomes "12". The cast matters where char is signed: bytes above 0x7F
    // would be negative there, count as below 0x20 and be kept.
    for (char c : text)
        if ((c >= '0' && c <= '9') || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            kept += c;
    return kept;
}

// Where the system lacks the fallback face: one of the faces made to stand in for it, else the
// first face that writes letters. Symbol, dingbat and mathematical faces (TeX's extension and
// symbol fonts among them) would draw a dimension's figures as unrelated glyphs. -1 for none.
int FallbackTextFace(const utIDialogWindow& window, int id)
{
    // The order of the names is the order of preference, whatever their order in the list.
    for (const char* standIn : {"Liberation Serif", "Nimbus Roman", "Tinos", "DejaVu Serif"})
        if (const int row = FindPrefix(window, id, standIn); row >= 0)
            return row;
    static const char* const kSymbolNames[] = {"symbol", "math", "dingbat", "wingding", "webding",
                                               "cmex",   "cmsy", "cmmi",    "msam",     "msbm",
                                               "esint",  "wasy", "rsfs",    "emoji",    "marlett"};
    const int count = window.GetCount(id);
    for (int row = 0; row < count; ++row) {
        // Works on a lower-case copy because the name parts are in lower case. A part counts
        // anywhere in the name, so "Cambria Math" is passed over for "math".
        std::string name = window.GetItemText(id, row);
        for (char& c : name)
            c = Lower(c);
        bool symbol = false;
        for (const char* part : kSymbolNames)
            symbol = symbol || name.find(part) != std::string::npos;
        if (!symbol)
            return row;
    }
    return -1;
}

} // namespace

// The answer can be handed back later to restore the earlier sources. Lists that are already
// filled keep their rows.
uiDimensioningForm::FontSources uiDimensioningForm::ReplaceFontSources(FontSources sources)
{
    return std::exchange(Sources(), std::move(sources));
}

uiDimensioningForm::uiDimensioningForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiDimensioningForm");
    SetClearToolbox(true);
    if (document) {
        if (!document->GetSelection().IsEmpty()) {
            document->ClearSelection();
            document->InvalidateCadView(true);
        }
        // The tool has to be active before the dialog is initialised, because SetMode discards a
        // mode when another tool is active.
        document->ActivateTool(kToolName);
    }
    ReadSettings();
    KorvaneApp::AddFormAccelerators(*this);

    // The id is captured by value, since the loop variable is gone by the time a button is
    // pressed.
    for (int id : {AlignedButton, HorizontalButton, VerticalButton, ArcButton, AngleButton})
        MapCommand(id, [this, id] { OnModeButton(id); });
    MapCommand(TrueTypeRadio, [this] { OnFontKind(true); });
    MapCommand(EngravingRadio, [this] { OnFontKind(false); });
    MapCommand(TrueTypeList, utNotify::SelChange, [this] { OnFontSelected(true); });
    MapCommand(EngravingList, utNotify::SelChange, [this] { OnFontSelected(false); });
    MapCommand(TextHeight, utNotify::KillFocus, [this] { OnHeightDone(); });
    MapCommand(Offset, utNotify::KillFocus, [this] { OnOffsetDone(); });
    // The decimal places field has two handlers: each change strips unwanted characters, and
    // leaving the field checks the number and stores it.
    MapCommand(DecimalPlaces, utNotify::KillFocus, [this] { OnDecimalsDone(); });
    MapCommand(DecimalPlaces, utNotify::EditChange, [this] { OnDecimalsEdited(); });
    MapCommand(UseNamedLayer, [this] { OnUseNamedLayer(); });
    MapCommand(LayerName, utNotify::KillFocus, [this] { OnLayerNameDone(); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
    // The tool the user picked stays: only the form goes.
    MapCommand(DeferredClose, [this] { RemoveDrawingForm(*this); });
}

uiDimensioningForm::~uiDimensioningForm()
{
    WriteSettings();
    if (m_document) {
        // The mode goes before the tool switches, so that it is not told to close this form.
        if (auto* tool = dynamic_cast<kcDimensioningTool*>(m_document->GetActiveTool()))
            tool->SetMode(nullptr);
        EndToolForm(m_document, {kToolName});
    }
    // The mode is released last, after the tool has been told to let go of it.
    m_mode.reset();
}

// The form's remembered settings, in the order they are written. A size that is not positive, or
// a count of decimal places out of range, reads as the default.
template <class Self, class Walk> void uiDimensioningForm::WalkSettings(Self& self, Walk& walk)
{
    walk.Bool("UseTrueType", self.m_text.trueType, true);
    walk.String("FontName", self.m_text.fontName, "");
    // An index of -1 stands for no chosen row. The name above takes precedence over it when the
    // list is searched.
    walk.Int("FontIndex", self.m_fontIndex, -1);
    walk.Int("KorvaneFontIndex", self.m_engravingFontIndex, -1);
    walk.Double("TextHeight", self.m_text.height, {.def = kDefaultTextHeight, .valid = IsPositive});
    walk.Int("DecimalPlacesMM", self.m_decimalsMM, {.def = kDefaultDecimalsMM, .valid = IsDecimalPlaces});
    walk.Int("DecimalPlacesInches", self.m_decimalsInches, {.def = kDefaultDecimalsInches, .valid = IsDecimalPlaces});
    walk.Double("Offset", self.m_offset, {.def = kDefaultOffset, .valid = IsPositive});
    walk.Double("ArrowWidthRatio", self.m_arrowWidthRatio, {.def = kDefaultArrowWidthRatio, .valid = IsPositive});
    walk.Double("ArrowHeightRatio", self.m_arrowHeightRatio, {.def = kDefaultArrowHeightRatio, .valid = IsPositive});
    walk.Bool("UseNamedLayer", self.m_useNamedLayer, false);
    walk.String("LayerName", self.m_layerName, LoadStringId(kLayerNameText));
}

// Negative indexes below -1 are raised to -1 here. The upper limit can be tested only in
// OnFontKind, once the lists have rows.
void uiDimensioningForm::ReadSettings()
{
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    m_fontIndex = std::max(-1, m_fontIndex);
    m_engravingFontIndex = std::max(-1, m_engravingFontIndex);
}

// The object is const here, so the walk is instantiated with a const Self. Sharing one walk with
// ReadSettings keeps the keys and their order the same in both directions.
void uiDimensioningForm::WriteSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

bool uiDimensioningForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    StyleAsHeader(m_fontBox, FontBox);
    StyleAsHeader(m_layerBox, LayerBox);
    utIDialogWindow& window = Window();
    if (m_document) {
        SetMode(std::make_unique<kcLinearDimensioningMode>(m_document, this, kcCadLinearDimensioningObject::Aligned));
        window.SetCheck(AlignedButton, 1);
    }
    // The lists must have their rows before OnFontKind, which searches them for the remembered
    // font and selects it.
    FillFontLists();
    OnFontKind(m_text.trueType);
    // The values were checked as they were read.
    WriteField(window, TextHeight, m_text.height);
    WriteField(window, Offset, m_offset);
    window.SetControlText(DecimalPlaces, std::to_string(DecimalsForUnits()));
    const std::string units = GetUnitsName();
    window.SetControlText(HeightUnits, units);
    window.SetControlText(OffsetUnits, units);
    window.SetControlText(LayerName, m_layerName);
    window.SetCheck(UseNamedLayer, m_useNamedLayer ? 1 : 0);
    window.EnableControl(LayerName, m_useNamedLayer);
    return true;
}

// Each list is emptied first, so a repeated fill replaces the rows instead of appending to them.
// The font indexes are row numbers in these lists.
void uiDimensioningForm::FillFontLists()
{
    utIDialogWindow& window = Window();
    window.ResetContent(TrueTypeList);
    for (const std::string& name : TrueTypeNames())
        window.AddString(TrueTypeList, name);
    window.ResetContent(EngravingList);
    for (const std::string& name : EngravingNames())
        window.AddString(EngravingList, name);
}

// -- What the modes read

int uiDimensioningForm::GetDecimalPlaces() const { return IsMetric() ? m_decimalsMM : m_decimalsInches; }

// Answers a reference, so OnDecimalsDone changes the count of the current units and leaves the
// other one alone.
int& uiDimensioningForm::DecimalsForUnits() { return IsMetric() ? m_decimalsMM : m_decimalsInches; }

// With the default ratio and height this is 0.5 x 0.2 = 0.1.
double uiDimensioningForm::GetArrowWidth() const { return m_arrowWidthRatio * m_text.height; }

// Continues from the width: 0.1 x 1.618 = 0.1618 with the defaults.
double uiDimensioningForm::GetArrowLength() const { return GetArrowWidth() * m_arrowHeightRatio; }

// Turning the named layer off only hides the name from the modes; the member keeps it for the next
// time and for the settings.
std::string uiDimensioningForm::GetLayerName() const { return m_useNamedLayer ? m_layerName : std::string(); }

void uiDimensioningForm::PostClose()
{
    // Called inside the switch to another tool: closing here would delete the form, and with it
    // the mode whose call this is, in the middle of the switch.
    if (m_closePosted || !HasWindow())
        return;
    // The flag is not cleared again, so further requests before the form goes post no second
    // close.
    m_closePosted = true;
    Window().PostCommand(DeferredClose);
}

// -- Modes

void uiDimensioningForm::SetMode(std::unique_ptr<kcDimensioningMode> mode)
{
    // The cast gives null when another tool is active, and the function then leaves the current
    // mode in place.
    auto* tool = m_document ? dynamic_cast<kcDimensioningTool*>(m_document->GetActiveTool()) : nullptr;
    if (!tool)
        return; // the new mode goes with the pointer
    // The tool must get the new pointer first: the assignment below deletes the old mode, and in
    // the reverse order the tool would still point to it.
    tool->SetMode(mode.get());
    m_mode = std::move(mode);
}

void uiDimensioningForm::OnModeButton(int id)
{
    if (!m_document)
        return;
    using Kind = kcCadLinearDimensioningObject;
    switch (id) {
    // Each press builds a new mode, so pressing the button of the current mode also starts it
    // afresh.
    case AlignedButton: SetMode(std::make_unique<kcLinearDimensioningMode>(m_document, this, Kind::Aligned)); break;
    case HorizontalButton:
        SetMode(std::make_unique<kcLinearDimensioningMode>(m_document, this, Kind::Horizontal));
        break;
    case VerticalButton: SetMode(std::make_unique<kcLinearDimensioningMode>(m_document, this, Kind::Vertical)); break;
    case ArcButton: SetMode(std::make_unique<kcArcDimensioningMode>(m_document, this)); break;
    case AngleButton: SetMode(std::make_unique<kcAngleDimensioningMode>(m_document, this)); break;
    default: break;
    }
}

// -- Fonts

void uiDimensioningForm::OnFontKind(bool trueType)
{
    utIDialogWindow& window = Window();
    const int list = trueType ? TrueTypeList : EngravingList;
    // A reference to the index of the chosen kind, so whatever row the search below settles on is
    // remembered in the member.
    int& index = trueType ? m_fontIndex : m_engravingFontIndex;
    window.SetCheck(TrueTypeRadio, trueType ? 1 : 0);
    window.SetCheck(EngravingRadio, trueType ? 0 : 1);
    window.ShowControl(TrueTypeList, trueType);
    window.ShowControl(EngravingList, !trueType);
    m_text.trueType = trueType;
    const int count = window.GetCount(list);
    // A stored index the list no longer reaches counts as none.
    if (index < -1 || index >= count)
        index = -1;
    // A remembered name overrides the index, since rows shift when fonts are installed or removed:
    // with index 12 and the name now at row 15, row 15 is chosen. A name that is not in the list
    // is cleared, and the fallbacks decide.
    if (!m_text.fontName.empty()) {
        index = FindPrefix(window, list, m_text.fontName);
        if (index < 0)
            m_text.fontName.clear();
    }
    if (index == -1)
        index = FindPrefix(window, list, trueType ? kTrueTypeFallback : kEngravingFallback);
    if (index == -1 && trueType)
        index = FallbackTextFace(window, list);
    if (index == -1 && count > 0)
        index = 0;
    // The name is taken from the row itself, so a prefix match or a fallback stores the full name
    // of the face shown.
    if (index >= 0 && index < count) {
        window.SetCurSel(list, index);
        m_text.fontName = window.GetItemText(list, index);
    }
    for (int id : {TrueTypeList, EngravingList})
        window.InvalidateRect(window.GetControlRect(id), true);
}

void uiDimensioningForm::OnFontSelected(bool trueType)
{
    utIDialogWindow& window = Window();
    const int list = trueType ? TrueTypeList : EngravingList;
    const int selected = window.GetCurSel(list);
    // With no valid row selected, the index and the name both stay as they were.
    if (selected < 0 || selected >= window.GetCount(list))
        return;
    (trueType ? m_fontIndex : m_engravingFontIndex) = selected;
    m_text.fontName = window.GetItemText(list, selected);
}

// -- Fields

void uiDimensioningForm::OnHeightDone()
{
    double value = 0.0;
    // The member changes only when the formula evaluates and its value passes the check. With a
    // height of 0.2, typing 0 brings 0.2 back into the field.
    if (ReadFormulaField(Window(), TextHeight, value) && IsPositive(value))
        m_text.height = value;
    else
        WriteField(Window(), TextHeight, m_text.height);
}

void uiDimensioningForm::OnOffsetDone()
{
    double value = 0.0;
    // Follows the same rule as the text height: an entry of -0.1 is refused and the kept offset is
    // written back.
    if (ReadFormulaField(Window(), Offset, value) && IsPositive(value))
        m_offset = value;
    else
        WriteField(Window(), Offset, m_offset);
}

void uiDimensioningForm::OnDecimalsDone()
{
    utIDialogWindow& window = Window();
    // Bound to the count for the job's units, so a typed number never alters the count for the
    // other units.
    int& decimals = DecimalsForUnits();
    const std::string text = window.GetControlText(DecimalPlaces);
    // A field without a digit keeps the value, as one out of range does.
    if (text.find_first_of("0123456789") != std::string::npos) {
        const int typed = ReadFieldInt(window, DecimalPlaces);
        // Both ends are included: 0 and 6 are taken, while 7 leaves the old count.
        if (typed >= 0 && typed <= kMaxDecimalPlaces)
            decimals = typed;
    }
    // Written in either case, so the field ends up showing the stored count in plain form.
    window.SetControlText(DecimalPlaces, std::to_string(decimals));
}

void uiDimensioningForm::OnDecimalsEdited()
{
    utIDialogWindow& window = Window();
    const std::string text = window.GetControlText(DecimalPlaces);
    const std::string kept = DigitsAndControls(text);
    // Writing only on a difference also ends any repetition: if the write raises another change
    // notification, the second pass finds nothing to strip.
    if (kept != text)
        window.SetControlText(DecimalPlaces, kept);
}

void uiDimensioningForm::OnUseNamedLayer()
{
    m_useNamedLayer = Window().GetCheck(UseNamedLayer) == 1;
    Window().EnableControl(LayerName, m_useNamedLayer);
}

// Trims blanks at both ends and keeps those inside: for "  Dim 1 " the first kept position is 2
// and the last is 6, so five characters remain, "Dim 1". A text of blanks alone gives an empty
// name, which the modes cannot tell from an unused named layer.
void uiDimensioningForm::OnLayerNameDone()
{
    const std::string text = Window().GetControlText(LayerName);
    const size_t first = text.find_first_not_of(" \t\r\n");
    m_layerName =
        first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    Window().SetControlText(LayerName, m_layerName);
}
