/*
 * Creates a text block from the typed text, a font and a layout, either fitted into a box or set
 * at an anchor point with a height. The layout lives in m_data and the text in m_text, and
 * DoDataExchange carries both to and from the controls. Create builds the block and replaces the
 * text named by EditedTextId if the layers still hold it, otherwise it adds a new one. When the
 * selection changes, a selected text is loaded back into the form. m_busy keeps the selection
 * changes made by Create from overwriting the form.
 */
#include "forms/drawing/uiTextAutoLayoutForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/uiLargeEditDialog.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "text/txtBlock.h"
#include "text/txtFontCatalogue.h"
#include "text/txtFontFormat.h"

namespace {

constexpr int kRedrawMargin = 10;

// A null object gives false, because dynamic_cast of a null pointer is null; SelectedText relies
// on this when nothing suitable is selected.
bool IsTextBlock(const kcCadObject* object) { return dynamic_cast<const txtBlock*>(object) != nullptr; }

// The index of the row whose text is the name, or -1.
int FindRow(const utIDialogWindow& window, int id, const std::string& name)
{
    // The comparison is exact, including case, and the first of several equal rows wins.
    for (int i = 0, n = window.GetCount(id); i < n; ++i)
        if (window.GetItemText(id, i) == name)
            return i;
    return -1;
}

// The first row naming a TrueType family of the system; the first row when none does.
int FirstTrueTypeRow(const utIDialogWindow& window, int id)
{
    // Rows are looked up by family name, so a row unknown to the system's font table is passed
    // over. The 0 returned at the end does not promise a row: the caller checks first that the
    // list is not empty.
    const std::map<std::string, std::string> formats = txtFontFamilyFormats();
    for (int i = 0, n = window.GetCount(id); i < n; ++i)
        if (auto found = formats.find(window.GetItemText(id, i));
            found != formats.end() && txtIsTrueTypeFormat(found->second))
            return i;
    return 0;
}

gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }

geBox2 BoxOf(const gePoint2& a, const gePoint2& b)
{
    // Extending an empty box by both points sorts the coordinates, so a and b can be any two
    // opposite corners, as after a mirroring transform.
    geBox2 box;
    box.extend(a);
    box.extend(b);
    return box;
}

// An index from a stored value: itself when in 0..last, else the fallback.
int InRange(int value, int last, int fallback) { return value >= 0 && value <= last ? value : fallback; }

} // namespace

// -- The kept values

GUID& uiTextAutoLayoutForm::EditedTextId()
{
    // A static in the function gives all instances one value that outlives the form. A null id
    // means that Create adds a text instead of replacing one.
    static GUID id = GUID::Null();
    return id;
}

int& uiTextAutoLayoutForm::KeptTrueTypeIndex()
{
    // -1 means that no row has been chosen yet. The value also goes through the settings, so it
    // can come from a session with a different font list and must be checked against the list
    // before use.
    static int index = -1;
    return index;
}

int& uiTextAutoLayoutForm::KeptEngravingIndex()
{
    static int index = -1;
    return index;
}

bool& uiTextAutoLayoutForm::MissingFontWarning()
{
    // Holding Control while a form opens turns this off for later forms too, until
    // ResetKeptValues.
    static bool on = true;
    return on;
}

std::vector<std::string>& uiTextAutoLayoutForm::OfferedFaces()
{
    static std::vector<std::string> faces;
    return faces;
}

std::vector<std::string> uiTextAutoLayoutForm::FacesToOffer()
{
    // A list set through OfferedFaces takes the place of the system's families entirely.
    if (!OfferedFaces().empty())
        return OfferedFaces();
    std::vector<std::string> faces;
    for (const auto& [family, format] : txtFontFamilyFormats()) {
        (void)format;
        // On Windows a leading @ marks the vertical-writing variant of a family, which would only
        // repeat the family here. The map is ordered by name, so the faces come out sorted.
        if (!family.empty() && family[0] != '@')
            faces.push_back(family);
    }
    return faces;
}

// Looks first for well-known plain faces, then for a family with the word sans and no variant
// word. The answer is an index into faces, not a row of the list control, or -1 when neither
// search finds one.
int uiTextAutoLayoutForm::PlainSansFace(const std::vector<std::string>& faces)
{
    static const char* const kCommon[] = {"Arial",     "Liberation Sans", "Arimo",    "DejaVu Sans",
                                          "Noto Sans", "Nimbus Sans",     "FreeSans", "Helvetica"};
    // The outer loop runs over the preferred names, so their order decides and not that of faces:
    // with "DejaVu Sans" in row 0 and "Arial" in row 1 the answer is 1.
    for (const char* common : kCommon)
        for (size_t row = 0; row < faces.size(); ++row)
            if (faces[row] == common)
                return static_cast<int>(row);
    // The words that name a variant of a family rather than its plain face.
    static const char* const kVariants[] = {"mono",    "condensed", "narrow", "light", "thin",   "bold",    "black",
                                            "heavy",   "medium",    "semi",   "extra", "ultra",  "demi",    "italic",
                                            "oblique", "fallback",  "symbol", "math",  "emoji",  "display", "caption",
                                            "cjk",     "arabic",    "hebrew", "mark",  "dingbat"};
    for (size_t row = 0; row < faces.size(); ++row) {
        // Lower case and the spaces around it make " sans " match a whole word only: "Open-Sans"
        // becomes " open sans " and matches, while "Sansation" does not.
        std::string words = " ";
        for (const char c : faces[row])
            words += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : (c == '-' || c == '_' ? ' ' : c);
        words += ' ';
        if (words.find(" sans ") == std::string::npos)
            continue;
        bool variant = false;
        // Variant words match anywhere, even inside a word, so "semi" also rejects a name with
        // "Semibold".
        for (const char* word : kVariants)
            variant = variant || words.find(word) != std::string::npos;
        if (!variant)
            return static_cast<int>(row);
    }
    return -1;
}

// Leaves OfferedFaces as it is, since that is a supplied list and not something the form
// remembers.
void uiTextAutoLayoutForm::ResetKeptValues()
{
    EditedTextId() = GUID::Null();
    KeptTrueTypeIndex() = KeptEngravingIndex() = -1;
    MissingFontWarning() = true;
}

// Buttons count 0 left, 1 centre, 2 right, which need not be the codes of txtAutoLayoutData. Any
// other number gives left.
int uiTextAutoLayoutForm::JustificationOfButton(int button)
{
    switch (button) {
    case 1: return txtAutoLayoutData::JustifyCentre;
    case 2: return txtAutoLayoutData::JustifyRight;
    default: return txtAutoLayoutData::JustifyLeft;
    }
}

// The reverse of JustificationOfButton; an unknown code shows as the left button, 0.
int uiTextAutoLayoutForm::ButtonOfJustification(int code)
{
    switch (code) {
    case txtAutoLayoutData::JustifyCentre: return 1;
    case txtAutoLayoutData::JustifyRight: return 2;
    default: return 0;
    }
}

// -- Life

uiTextAutoLayoutForm::uiTextAutoLayoutForm(KorvaneCadDoc* document, int mode)
    : m_document(document), m_mode(mode == AutoLayoutMode ? AutoLayoutMode : PlainMode)
{
    DeclareFormClass("uiTextAutoLayoutForm");
    // The defaults have to be in place before ReadSettings, which falls back on some of them when
    // a stored value cannot be used.
    m_data.autoLayout = IsAutoLayout();
    m_data.trueType = true;
    m_data.justification = txtAutoLayoutData::JustifyLeft;
    m_data.marginCode = 1;
    m_data.verticalCode = m_data.horizontalCode = 0;
    m_data.anchor = gePoint2(0.0, 0.0);
    m_data.bold = m_data.italic = false;
    // Starts at 12 in metric and 1 in inches; the settings may replace the height, and in auto
    // layout OnInitDialog replaces both.
    m_data.width = m_data.height = IsMetric() ? 12.0 : 1.0;
    ReadSettings();
    EditedTextId() = GUID::Null();
    StartDrawingForm(*this, document, 1, this);

    MapCommand(CreateButton, [this] { Create(); });
    MapCommand(CloseButton, [this] { Close(); });
    MapCommand(TextEdit, utNotify::EditChange, [this] { OnTextChanged(); });
    MapCommand(LargeEditButton, [this] { OnLargeEdit(); });
    MapCommand(TrueTypeRadio, [this] { OnFontKind(true); });
    MapCommand(EngravingRadio, [this] { OnFontKind(false); });
    // Typing only updates the Create button. The number enters m_data when the field loses the
    // focus, so that a half-typed height is not taken.
    MapCommand(HeightField, utNotify::EditChange, [this] { UpdateControls(); });
    MapCommand(HeightField, utNotify::KillFocus, [this] {
        double height = 0;
        if (ReadHeight(height))
            m_data.height = height;
    });
    MapCommand(EngravingList, utNotify::SelChange, [this] {
        const int index = Window().GetCurSel(EngravingList);
        // A negative index means no selection, and the earlier font then stays.
        if (index >= 0) {
            KeptEngravingIndex() = index;
            m_data.fontName = Window().GetItemText(EngravingList, index);
        }
    });
}

uiTextAutoLayoutForm::~uiTextAutoLayoutForm()
{
    // Also covers a form that is destroyed without having gone through Close.
    Detach();
    EndToolForm(m_document, {kToolName});
}

// The form's remembered settings, in the order they are written. The justification is stored as
// the button that shows it; the height of a text at an anchor alone (auto layout fits its own), a
// height that is not a number read as the one the form has. Bold and italic are written for other
// programs and not read back.
template <class Self, class Walk> void uiTextAutoLayoutForm::WalkSettings(Self& self, Walk& walk)
{
    walk.String("FontName", self.m_data.fontName, "");
    walk.Int("FontIndex", self.KeptTrueTypeIndex());
    walk.Int("KorvaneFontIndex", self.KeptEngravingIndex());
    walk.Bool("UseTT_Font", self.m_data.trueType, true);
    // The stored number is the button, so a local copy is exchanged and turned back into a code
    // when loading.
    int button = ButtonOfJustification(self.m_data.justification);
    walk.Int("Justification", button, 0);
    walk.Int("Spacing", self.m_data.marginCode, 1);
    // Has to be if constexpr: WriteSettings passes a const form, for which these assignments would
    // not compile. A stored spacing of 7 is outside 0..2 and becomes 1; a stored button of 7
    // becomes 0, left.
    if constexpr (Walk::kLoading) {
        self.m_data.justification = JustificationOfButton(InRange(button, 2, 0));
        self.m_data.marginCode = InRange(self.m_data.marginCode, 2, 1);
    }
    if (!self.IsAutoLayout()) {
        // When loading, the walk starts from the default of the current units, and m_data changes
        // only if the result is finite.
        double height = Walk::kLoading ? (IsMetric() ? 12.0 : 1.0) : self.m_data.height;
        walk.Double("TextHeight", height);
        if constexpr (Walk::kLoading)
            if (std::isfinite(height))
                self.m_data.height = height;
    }
    walk.Bool("FontBold", self.m_data.bold, {.use = utKeyUse::WriteOnly});
    walk.Bool("FontItalic", self.m_data.italic, {.use = utKeyUse::WriteOnly});
}

void uiTextAutoLayoutForm::ReadSettings()
{
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
}

void uiTextAutoLayoutForm::WriteSettings() const
{
    utProfileBatch batch; // one write of the profile
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

bool uiTextAutoLayoutForm::OnInitDialog()
{
    // Comes before any font is selected, so that it already silences the missing-font message of
    // this opening.
    if (IsKeyDown(kKeyControl))
        MissingFontWarning() = false;
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    if (m_document)
        m_document->ActivateTool(kToolName);
    // Both lists have to be filled before a font is selected below, since the selection searches
    // their rows.
    FillEngravingList();
    // Rows already in the list are kept, so the faces are not added twice.
    if (Window().GetCount(TrueTypeList) == 0)
        for (const std::string& face : FacesToOffer())
            Window().AddString(TrueTypeList, face);
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    Window().SetControlText(HeightUnits, units);
    if (IsAutoLayout())
        Window().SetControlText(WidthUnits, units);
    geBox2 box;
    if (m_document) {
        // The box to fill is that of the selection; with nothing selected, or a selection without
        // extents, the material's box is taken.
        if (!m_document->GetSelection().IsEmpty())
            box = m_document->GetSelection().GetExtents();
        if (box.isUnset())
            m_document->GetMaterialExtents(box);
    }
    m_data.textBox = box;
    if (kcCadObject* text = SelectedText()) {
        // Loading works on copies, because a failed load may have changed some of the values
        // already.
        txtAutoLayoutData data = m_data;
        std::string content = m_text;
        if (LoadTextLayoutFromObject(text, data, content)) {
            m_data = data;
            // The form keeps its own mode here even when the selected text is of the other kind.
            m_data.autoLayout = IsAutoLayout();
            m_text = content;
            ShowLoaded();
        }
    }
    if (m_data.trueType)
        SelectTrueTypeFont();
    else
        SelectEngravingFont();
    // The size fields follow the box: one from (0,0) to (100,40) shows 100 and 40, and no box
    // shows 0 and 0. This also replaces the height read from the settings or the text.
    if (IsAutoLayout()) {
        const bool set = !m_data.textBox.isUnset();
        m_data.width = set ? m_data.textBox.width() : 0.0;
        m_data.height = set ? m_data.textBox.height() : 0.0;
    }
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiTextAutoLayoutForm::Close()
{
    Detach();
    CloseDrawingForm(*this, m_document); // the form is gone after this
}

// -- Controls

bool uiTextAutoLayoutForm::ReadHeight(double& height) const
{
    // The result can be infinite or NaN although the field was read, so callers pass a local and
    // copy it to m_data only on true.
    return ReadFormulaField(Window(), HeightField, height) && std::isfinite(height);
}

// Saving reads the controls into m_data and m_text and returns early; the lines after that return
// are the writing direction. A field that cannot be read keeps its last value.
void uiTextAutoLayoutForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    int justification = ButtonOfJustification(m_data.justification);
    int spacing = m_data.marginCode;
    if (dx.IsSaving()) {
        m_data.bold = window.GetCheck(BoldCheck) == 1;
        m_data.italic = window.GetCheck(ItalicCheck) == 1;
        double value = 0;
        if (ReadHeight(value))
            m_data.height = value;
        // Only the list of the font kind in force is read, so the remembered row of the other kind
        // survives.
        const int list = m_data.trueType ? TrueTypeList : EngravingList;
        const int index = window.GetCurSel(list);
        if (index >= 0) {
            m_data.fontName = window.GetItemText(list, index);
            (m_data.trueType ? KeptTrueTypeIndex() : KeptEngravingIndex()) = index;
        }
        dx.Radio({JustifyFirst, JustifyFirst + 1, JustifyFirst + 2}, justification);
        m_data.justification = JustificationOfButton(justification);
        m_text = window.GetControlText(TextEdit);
        if (IsAutoLayout()) {
            dx.Radio({SpacingFirst, SpacingFirst + 1, SpacingFirst + 2}, spacing);
            // With no button chosen, or a number outside 0..2, the earlier spacing stays.
            m_data.marginCode = InRange(spacing, 2, m_data.marginCode);
            if (ReadFormulaField(window, WidthField, value))
                m_data.width = value;
            // Typed sizes resize the box about its centre: (0,0)-(100,40) with a width of 60
            // becomes (20,0)-(80,40). Without a box the centre is half the size, so the new box
            // starts at the origin. A size of zero or less leaves the box alone.
            if (m_data.width > 0 && m_data.height > 0) {
                const gePoint2 centre =
                    m_data.textBox.isUnset() ? gePoint2(m_data.width / 2, m_data.height / 2) : Centre(m_data.textBox);
                m_data.textBox = BoxOf({centre.x - m_data.width / 2, centre.y - m_data.height / 2},
                                       {centre.x + m_data.width / 2, centre.y + m_data.height / 2});
            }
            // The horizontal list has four codes, 0 to 3, and the vertical one three; no selection
            // counts as 0.
            m_data.horizontalCode = InRange(window.GetCurSel(HorizontalList), 3, 0);
            m_data.verticalCode = InRange(window.GetCurSel(VerticalList), 2, 0);
        } else {
            double x = m_data.anchor.x, y = m_data.anchor.y;
            const bool readX = ReadFormulaField(window, AnchorX, x);
            const bool readY = ReadFormulaField(window, AnchorY, y);
            // The anchor moves only when both coordinates were read, so it never mixes a new X
            // with an old Y that failed.
            if (readX && readY)
                m_data.anchor = {x, y};
        }
        return;
    }
    window.SetCheck(TrueTypeRadio, m_data.trueType ? 1 : 0);
    window.SetCheck(EngravingRadio, m_data.trueType ? 0 : 1);
    window.ShowControl(TrueTypeList, m_data.trueType);
    window.ShowControl(EngravingList, !m_data.trueType);
    // Bold and italic can be chosen for TrueType fonts only.
    window.EnableControl(BoldCheck, m_data.trueType);
    window.EnableControl(ItalicCheck, m_data.trueType);
    window.SetCheck(BoldCheck, m_data.bold ? 1 : 0);
    window.SetCheck(ItalicCheck, m_data.italic ? 1 : 0);
    dx.Radio({JustifyFirst, JustifyFirst + 1, JustifyFirst + 2}, justification);
    WriteField(window, HeightField, m_data.height);
    if (IsAutoLayout()) {
        dx.Radio({SpacingFirst, SpacingFirst + 1, SpacingFirst + 2}, spacing);
        WriteField(window, WidthField, m_data.width);
        window.SetCurSel(VerticalList, m_data.verticalCode);
        window.SetCurSel(HorizontalList, m_data.horizontalCode);
    } else if (!m_data.anchor.isUnset()) {
        WriteField(window, AnchorX, m_data.anchor.x);
        WriteField(window, AnchorY, m_data.anchor.y);
    }
}

// Create needs some text and, at an anchor, a height above zero. PlaceTextAt looks at the button's
// state, so this also decides whether a click in the view makes text.
bool uiTextAutoLayoutForm::UpdateControls()
{
    utIDialogWindow& window = Window();
    bool enable = !window.GetControlText(TextEdit).empty();
    if (enable && !IsAutoLayout()) {
        double height = 0;
        enable = ReadHeight(height) && height > 0;
    }
    window.EnableControl(CreateButton, enable);
    return true;
}

void uiTextAutoLayoutForm::OnTextChanged()
{
    m_text = Window().GetControlText(TextEdit);
    UpdateControls();
}

void uiTextAutoLayoutForm::OnLargeEdit()
{
    uiLargeEditDialog dialog;
    dialog.SetText(Window().GetControlText(TextEdit));
    // 1 is the OK result; after any other the text in the form stays untouched.
    if (GetAppShell().RunModalDialog(dialog) != 1)
        return;
    m_text = dialog.GetText();
    Window().SetControlText(TextEdit, m_text);
    UpdateControls();
}

void uiTextAutoLayoutForm::OnFontKind(bool trueType)
{
    m_data.trueType = trueType;
    // Swaps the visible list first; the selection below then finds a row for the new kind and
    // changes fontName, which still names a font of the other kind.
    UpdateData(false);
    if (trueType)
        SelectTrueTypeFont();
    else
        SelectEngravingFont();
    Window().InvalidateRect(Window().GetControlRect(TrueTypeList), true);
    Window().InvalidateRect(Window().GetControlRect(EngravingList), true);
}

void uiTextAutoLayoutForm::FillEngravingList()
{
    utIDialogWindow& window = Window();
    // Emptied first, so that filling again does not double the names.
    window.ResetContent(EngravingList);
    for (const std::string& name : txtFontCatalogue::Program().GetOfferedNames())
        window.AddString(EngravingList, name);
}

// Tries the named font, then the remembered row or the fallback face, then a plain sans face.
// Whatever row is chosen, its text becomes fontName, so the list and m_data agree.
void uiTextAutoLayoutForm::SelectTrueTypeFont()
{
    utIDialogWindow& window = Window();
    int index = -1;
    if (!m_data.fontName.empty()) {
        index = FindRow(window, TrueTypeList, m_data.fontName);
        if (index < 0) {
            // A name found in the engraving list is not missing: the user has just switched kinds,
            // so no message is shown.
            if (MissingFontWarning() && FindRow(window, EngravingList, m_data.fontName) < 0) {
                char buffer[512];
                std::snprintf(buffer, sizeof buffer, LoadStringId(kMissingFontMessage).c_str(),
                              m_data.fontName.c_str());
                ShowMessage(buffer, kMessageStyle);
            }
            m_data.fontName.clear();
            index = FindRow(window, TrueTypeList, kFallbackTrueType);
        }
        // May store -1 when the fallback face is missing too; the search further down then sets a
        // usable row.
        KeptTrueTypeIndex() = index;
    } else {
        index = KeptTrueTypeIndex();
        if (index == -1)
            index = FindRow(window, TrueTypeList, kFallbackTrueType);
    }
    // A remembered row may lie beyond a list that is now shorter: 40 in a list of 30 counts as
    // none.
    if (index >= window.GetCount(TrueTypeList))
        index = -1;
    // A system without the fallback face still offers a face, so that Create makes text without
    // the user having to choose one: a plain sans face among those the text is built from
    // (TrueType faces; the list shows other outline faces too, which build nothing, and the face
    // that sorts first may well be a symbol or mathematical one), else the first TrueType face,
    // else the list's first.
    if (index < 0 && window.GetCount(TrueTypeList) > 0) {
        const std::map<std::string, std::string> formats = txtFontFamilyFormats();
        std::vector<std::string> faces;
        // Keeps the list row of each entry in faces, because other rows are skipped: if rows 0 and
        // 2 are TrueType, index 1 in faces leads back to row 2.
        std::vector<int> rows;
        for (int row = 0, count = window.GetCount(TrueTypeList); row < count; ++row) {
            std::string face = window.GetItemText(TrueTypeList, row);
            if (auto found = formats.find(face); found != formats.end() && txtIsTrueTypeFormat(found->second)) {
                faces.push_back(std::move(face));
                rows.push_back(row);
            }
        }
        const int sans = PlainSansFace(faces);
        index = sans >= 0 ? rows[size_t(sans)] : FirstTrueTypeRow(window, TrueTypeList);
        KeptTrueTypeIndex() = index;
    }
    // The index can be negative here only when the list is empty, and fontName then keeps what it
    // had.
    window.SetCurSel(TrueTypeList, index);
    if (index >= 0)
        m_data.fontName = window.GetItemText(TrueTypeList, index);
}

void uiTextAutoLayoutForm::SelectEngravingFont()
{
    utIDialogWindow& window = Window();
    if (!m_data.fontName.empty()) {
        // A name that is not in the list is dropped without a message, and the remembered row is
        // used instead.
        const int found = FindRow(window, EngravingList, m_data.fontName);
        if (found >= 0)
            KeptEngravingIndex() = found;
    }
    int index = KeptEngravingIndex();
    if (index == -1)
        index = FindRow(window, EngravingList, kFallbackEngraving);
    // An index outside the list falls back to the first row; -1 remains only for an empty list.
    if (index < 0 || index >= window.GetCount(EngravingList))
        index = window.GetCount(EngravingList) > 0 ? 0 : -1;
    window.SetCurSel(EngravingList, index);
    if (index >= 0) {
        KeptEngravingIndex() = index;
        m_data.fontName = window.GetItemText(EngravingList, index);
    }
}

// Fonts are selected before UpdateData so that m_data is settled when the controls are written. An
// empty text leaves the text field as it is.
void uiTextAutoLayoutForm::ShowLoaded()
{
    utIDialogWindow& window = Window();
    window.ShowControl(TrueTypeList, m_data.trueType);
    window.ShowControl(EngravingList, !m_data.trueType);
    if (m_data.trueType)
        SelectTrueTypeFont();
    else
        SelectEngravingFont();
    if (!m_text.empty())
        window.SetControlText(TextEdit, m_text);
    UpdateData(false);
    if (!m_document)
        return;
    if (kcICadView* view = m_document->GetCadView()) {
        // Without a box there is no area to limit the redraw to, so the whole view is redrawn.
        if (m_data.textBox.isUnset())
            view->Invalidate(true);
        else
            view->InvalidateBox(&m_data.textBox, kRedrawMargin);
    }
}

// -- Texts

kcCadObject* uiTextAutoLayoutForm::SelectedText() const
{
    kcCadObject* object = SingleSelectedObject(m_document);
    return IsTextBlock(object) ? object : nullptr;
}

// Reads a text block's layout into data and text, whichever way it was stored, and makes the block
// the one that Create replaces. Callers pass copies and keep them only on true.
bool uiTextAutoLayoutForm::LoadTextLayoutFromObject(kcCadObject* object, txtAutoLayoutData& data, std::string& text)
{
    // Cleared first, so that after a failed load Create adds a text and does not replace the one
    // edited before.
    EditedTextId() = GUID::Null();
    auto* block = dynamic_cast<txtBlock*>(object);
    if (!block)
        return false;
    const bool metric = IsMetric();
    if (txtAutoLayoutData::HasAutoLayout(block)) {
        if (!data.LoadFromObject(block, text))
            return false;
        EditedTextId() = block->GetId();
        // The stored layout is in the block's own coordinates; the transform carries it to where
        // the text now stands.
        if (block->HasTransform()) {
            const geMatrix3& m = block->GetTransform();
            if (data.autoLayout) {
                if (!data.textBox.isUnset())
                    data.textBox = BoxOf(m * data.textBox.min, m * data.textBox.max);
            } else {
                if (!data.anchor.isUnset())
                    data.anchor = m * data.anchor;
                // The height becomes the length of the transformed vertical from the origin: at a
                // scale of 2, 12 becomes 24. Taking the difference of two points cancels any move,
                // and a rotation leaves the length alone. A length of zero keeps the stored
                // height.
                const gePoint2 a = m * gePoint2(0.0, 0.0), b = m * gePoint2(0.0, data.height);
                const double height = std::hypot(b.x - a.x, b.y - a.y);
                if (height > 0)
                    data.height = height;
            }
        }
        return true;
    }
    // The parameters of earlier versions.
    data.autoLayout = block->GetBoolParameter("altdAutoLayout", true, true);
    const bool storedInMM = block->GetBoolParameter("altdUnitsInMM", metric, true);
    // Converts between stored and current units: 25.4 stored in millimetres reads as 1 in inches.
    // When both agree the factor is 1.
    const double scale = storedInMM && !metric   ? kInchesPerMillimetre
                         : !storedInMM && metric ? kMillimetresPerInch
                                                 : 1.0;
    const int button =
        block->GetIntParameter("altdJustifyRadioIndex", ButtonOfJustification(data.justification), false);
    data.justification = JustificationOfButton(InRange(button, 2, 0));
    data.fontName = block->GetStringParameter("altdFontName", data.fontName, false);
    if (!data.fontName.empty())
        data.trueType = block->GetBoolParameter("altdIsTrueTypeFont", true, true);
    data.bold = block->GetBoolParameter("altdFontBold", false, false);
    data.italic = block->GetBoolParameter("altdFontItalic", false, false);
    text = block->GetStringParameter("altdText", text, false);
    const geMatrix3* transform = block->HasTransform() ? &block->GetTransform() : nullptr;
    // Scaling has to come before the transform, so the points passed in are already in current
    // units.
    auto carried = [transform](const gePoint2& p) { return transform ? *transform * p : p; };
    if (data.autoLayout) {
        data.marginCode = InRange(block->GetIntParameter("altdSpacingRadioIndex", data.marginCode, false), 2, 0);
        data.verticalCode = InRange(block->GetIntParameter("altdVerticalRadioIndex", data.verticalCode, false), 2, 0);
        data.horizontalCode =
            InRange(block->GetIntParameter("altdHorizontalRadioIndex", data.horizontalCode, false), 3, 0);
        // The unset value serves as the default, so one missing coordinate is enough to drop the
        // whole box.
        constexpr double kUnset = geUnset;
        const gePoint2 low{block->GetDoubleParameter("altdTextBoxBLC_X", kUnset, false),
                           block->GetDoubleParameter("altdTextBoxBLC_Y", kUnset, false)};
        const gePoint2 high{block->GetDoubleParameter("altdTextBoxTRC_X", kUnset, false),
                            block->GetDoubleParameter("altdTextBoxTRC_Y", kUnset, false)};
        // One test of the sum covers all four numbers, since a NaN or an infinity in any of them
        // makes the sum non-finite.
        if (low.isUnset() || high.isUnset() || !std::isfinite(low.x + low.y + high.x + high.y)) {
            data.textBox = geBox2();
            data.width = data.height = 0.0;
        } else {
            data.textBox = BoxOf(carried({low.x * scale, low.y * scale}), carried({high.x * scale, high.y * scale}));
            data.width = data.textBox.width();
            data.height = data.textBox.height();
        }
    } else {
        const gePoint2 anchor{block->GetDoubleParameter("altdAnchorPoint_X", 0.0, true) * scale,
                              block->GetDoubleParameter("altdAnchorPoint_y", 0.0, true) * scale};
        data.anchor = carried(anchor);
        // Dividing the default by the scale cancels the multiplication after it, so a text without
        // a stored height keeps the current one.
        data.height = block->GetDoubleParameter("altdTextHeight", data.height / scale, true) * scale;
    }
    EditedTextId() = block->GetId();
    return true;
}

// -- Creating

void uiTextAutoLayoutForm::PlaceTextAt(double x, double y)
{
    const gePoint2 point{x, y};
    // Only the anchor form takes points; auto layout places its text by the box.
    if (IsAutoLayout() || point.isUnset())
        return;
    m_data.anchor = point;
    m_busy = true;
    // A height typed but not yet taken (the field still has the focus) is not lost.
    double height = 0;
    if (ReadHeight(height))
        m_data.height = height;
    // Writes the new anchor into its fields and the height back into its own, which is why the
    // typed height has to be read before this.
    UpdateData(false);
    if (ReadHeight(height) && height > 0 && Window().IsControlEnabled(CreateButton))
        Create();
    m_busy = false;
}

void uiTextAutoLayoutForm::Create()
{
    // Takes the latest edits from the controls, including those that have no handler of their own.
    UpdateData(true);
    if (m_text.empty()) {
        ShowMessageId(kEmptyTextMessage, kMessageStyle);
        return;
    }
    // Written as a negated whole so that a NaN height is refused too. It returns without a
    // message.
    if (!IsAutoLayout() && !(m_data.height > 0 && !m_data.anchor.isUnset()))
        return;
    if (!m_document)
        return;
    // Saved once the input has passed its checks, so the settings are remembered even if building
    // the block fails below.
    WriteSettings();
    m_data.autoLayout = IsAutoLayout();
    // Owned until a layer takes it: every refusal below frees it.
    std::unique_ptr<kcCadObject> text = m_data.CreateTextBlock(m_text);
    if (!text) {
        ShowMessage("Failed to create text", kMessageStyle);
        EditedTextId() = GUID::Null();
        return;
    }
    kcCadLayerManager& layers = *m_document->GetLayerManager();
    kcCadLayer* layer = layers.GetActiveLayer();
    if (!layer) {
        ShowMessage("ERROR: No active layer!", kMessageStyle);
        return;
    }
    // The earlier value is restored at the end and not simply cleared, since PlaceTextAt has set
    // the flag itself and still needs it after this returns.
    const bool wasBusy = m_busy;
    m_busy = true;
    unsigned undoName = kCreateUndoName;
    // The edited text may have been deleted meanwhile; it is then not found and a new one is
    // created.
    kcCadObject* old = EditedTextId().IsNull() ? nullptr : layers.FindObjectById(EditedTextId());
    if (old) {
        // A replacement stays on the old text's layer, even if another layer is active.
        if (kcCadLayer* own = layers.FindLayerById(old->GetLayerId()))
            layer = own;
        undoName = kReplaceUndoName;
        // Opens a batch that the matching state with false closes, so the deletion and the
        // creation are undone as one step.
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, true));
        // The selection has to let go of the object before it is deleted, or it would hold a
        // pointer to freed memory.
        if (old->IsSelected())
            m_document->GetSelection().Remove(old, false);
        // Recorded while the object still exists, as RemoveObject frees it.
        m_document->AddUndoState(std::make_unique<umVectorDeleteState>(undoName, old));
        const GUID id = old->GetId();
        layers.RemoveObject(old); // deletes it
        // The replacement takes over the id, which was copied before the old object was deleted.
        text->SetId(id);
    }
    // A hidden layer is switched on, as the new text would otherwise not be seen.
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyLayerChanged();
    }
    m_document->AddUndoState(std::make_unique<umVectorCreateState>(undoName, text.get()));
    // Only tests whether there was an old text. The pointer itself is dangling by now and must not
    // be followed.
    if (old)
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, false));
    // The plain pointer is taken before the move, which leaves the owning one null.
    kcCadObject* placed = text.get();
    layer->AddObject(std::move(text), true);
    // While m_busy is set, Cleared returns at once; otherwise it could empty the text and the
    // edited id here.
    m_document->ClearSelection();
    m_document->GetSelection().Add(placed, true, false);
    m_document->InvalidateCadView(true);
    // A further Create, or another point placed, then replaces this text and does not add a second
    // one.
    EditedTextId() = placed->GetId();
    m_busy = wasBusy;
}

// -- The selection

void uiTextAutoLayoutForm::Changed()
{
    // Create selects its own result, and reading that back would overwrite what the form holds.
    if (m_busy)
        return;
    if (kcCadObject* text = SelectedText()) {
        txtAutoLayoutData data = m_data;
        std::string content = m_text;
        if (!LoadTextLayoutFromObject(text, data, content)) {
            UpdateControls();
            return;
        }
        // A text of the form's own kind is loaded. One of the other kind leaves this form's values
        // alone.
        if (data.autoLayout == IsAutoLayout()) {
            m_data = data;
            m_text = content;
            ShowLoaded();
        } else {
            // The form of the text's kind takes this one's place.
            PostMainWindowCommand(kReloadCommand);
        }
    } else if (m_document) {
        const geBox2& box = m_document->GetSelection().GetExtents();
        // A selection without a text offers its box as the area to fill, with both alignments back
        // at 0; without extents the old box stays.
        if (!box.isUnset()) {
            m_data.textBox = box;
            m_data.width = box.width();
            m_data.height = box.height();
            m_data.verticalCode = m_data.horizontalCode = 0;
        }
        UpdateData(false);
    }
    UpdateControls();
}

// Reads the selected text again after a move or scale, so the fields show its new place and size.
// Unlike Changed, it loads a text of either kind and keeps the form's own mode.
void uiTextAutoLayoutForm::Transformed()
{
    if (kcCadObject* text = SelectedText()) {
        txtAutoLayoutData data = m_data;
        std::string content = m_text;
        if (LoadTextLayoutFromObject(text, data, content)) {
            m_data = data;
            m_data.autoLayout = IsAutoLayout();
            m_text = content;
            ShowLoaded();
        }
    }
    UpdateControls();
}

void uiTextAutoLayoutForm::Cleared()
{
    if (m_busy)
        return;
    // With no edited text the next Create adds one. The font and layout stay for it; only the text
    // is emptied.
    EditedTextId() = GUID::Null();
    m_text.clear();
    Window().SetControlText(TextEdit, "");
    UpdateControls();
}
