#pragma once
// uiGeometrySelectorDialog: the modal dialog (template 949) in which the user picks vectors by
// their geometry instead of by hand: open and/or closed vectors, circles of any, the tool's or a
// given diameter, only on checked layers, and optionally a cut depth from the vectors' Z. It edits
// the caller's kcGeometryFilter in place and selects the matching vectors in the job live while it
// is open. Typing into a diameter or tolerance field waits 750 ms (timer 1) before the selection
// follows; leaving the field updates at once.
//
// Cancel puts the filter and the job's selection back as they were when the dialog opened, so
// that criteria tried and abandoned never reach the caller. OK refuses to close while the filter is
// used, vectors are asked for and only checked layers count, but none is checked (string 955).
//
// The layer list's check boxes live with the window, which asks OnLayerCheckChanging before a box
// changes and reports the change with OnLayerCheckChanged; the rows (name, layer, icon index,
// checked) are the dialog's own, so that they are read and tested without a window.
//
// GetSelectionZRange and GetObjectDxfZ find the Z a DXF import attached to vectors ("DXF_Z"); the
// toolpath forms take their depth from it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/utTaskPanelDlg.h"

class KorvaneCadDoc;
class kcCadLayer;
class kcCadObject;
class kcGeometryFilter;
struct utDialogTemplate;

class uiGeometrySelectorDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 949;
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        UseFilter = 1000,
        LayerList = 1190,
        LayersHeader = 1943,
        SelectClosed = 1944,
        SelectOpen = 1945,
        CirclesAny = 1947,
        CirclesToolDia = 1948,
        CirclesGivenDia = 1949,
        DiameterLabel = 1950,
        DiameterUnits = 1951,
        Diameter = 1952,
        ToleranceLabel = 1953,
        Tolerance = 1954,
        ToleranceUnits = 1955,
        VectorsHeader = 1956,
        VectorsTitle = 1957,
        Summary = 1958,
        DepthOffset = 1959,
        DepthUnits = 1960,
        AllLayers = 1961,
        OnlyCheckedLayers = 1962,
        AnyClosed = 1963,
        CirclesOnly = 1964,
        DepthFromVectors = 2105,
        DepthOffsetLabel = 2106,
        DepthTitle = 2107,
    };
    // The icons of the layer rows, by index: visible, hidden, locked visible, locked hidden at 1 to
    // 4 (0 repeats the first).
    static constexpr unsigned kLayerIcons[5] = {414, 414, 415, 418, 419};
    static constexpr int kTimerId = 1;
    static constexpr int kTypingDelayMs = 750;

    static utDialogTemplate Template();

    // The filter is edited in place (not owned). With no document the dialog selects nothing.
    uiGeometrySelectorDialog(kcGeometryFilter* filter, bool showUseFilter, bool offerDepth, KorvaneCadDoc* document);
    ~uiGeometrySelectorDialog() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;

    // The use-filter box: set by the caller before the run, read back after it.
    bool useFilter = false;

    kcGeometryFilter& GetFilter() const { return *m_filter; }
    // IDOK or IDCANCEL once the dialog asked to close; 0 while it stays open.
    int GetEndAnswer() const { return m_endAnswer; }

    struct LayerRow {
        std::string name;
        kcCadLayer* layer = nullptr;
        int image = 1; // index into kLayerIcons
        bool checked = false;
    };
    const std::vector<LayerRow>& GetLayerRows() const { return m_rows; }
    // Whether the row's box may change to the state given: ticking a hidden layer is refused.
    bool OnLayerCheckChanging(int row, bool checked) const;
    // The row's box changed: its layer joins or leaves the filter's list, and the selection follows.
    void OnLayerCheckChanged(int row, bool checked);

private:
    void FillLayerList();
    void LoadControls();
    // Reads every control into the filter; a field that holds no finite number keeps its value.
    void ReadControls();
    void OnCriteriaClicked();
    void OnLayersClicked();
    void OnDepthClicked();
    void OnTyping();
    void OnTimer();
    void StopTimer();
    void SelectMatching();
    void EndDialog(int answer);

    kcGeometryFilter* m_filter;
    bool m_showUseFilter;
    bool m_offerDepth;
    KorvaneCadDoc* m_document;
    bool m_fillingLayers = false;
    int m_timer = 0;
    int m_endAnswer = 0;
    std::vector<LayerRow> m_rows;
    // What Cancel puts back.
    std::unique_ptr<kcGeometryFilter> m_savedFilter;
    std::vector<kcCadObject*> m_savedSelection;
};

// The Z range of the job's selected vectors ("DXF_Z"). False, with the reason in text: "INVALID
// DATA" without a job, string 921 with nothing selected, 922 for a selected object without a Z,
// 919 when the Z values differ by more than 0.01 mm (0.00039370078740157485 inch). True with string
// 920 (their middle and the units name). nothingFound stays set until every object gave a Z.
bool GetSelectionZRange(KorvaneCadDoc* document, double& minZ, double& maxZ, bool& nothingFound, std::string& text);
// Widens [minZ, maxZ] by the Z of one object: a contour with "DXF_Z" (the first one found sets
// both and clears first), a group through all its members (an empty group gives true). False for a
// contour without a Z, at a group's first member without one, and for any other object.
bool GetObjectDxfZ(kcCadObject* object, double& minZ, double& maxZ, bool& first);
