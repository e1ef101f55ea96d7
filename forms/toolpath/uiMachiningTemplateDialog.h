#pragma once
// The base of the toolpath forms that work on selected vectors: it owns the form's geometry
// filter, the select-vectors button (1959) with its caption (1964) and the label (1960) that says
// whether the selection came from the filter, and follows the job's selection so that a hand-made
// selection is no longer taken for the filter's.

#include <memory>
#include <vector>

#include "app/utXPGroupBox.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcSelectionList.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "toolpaths/mcEditingDialogs.h"

class KorvaneCadDoc;
class mcTool;

// True while a toolpath form changes the job's selection itself; its own changes do not clear
// the filter's claim on the selection.
extern bool FormChangingSelection;

// Sets FormChangingSelection for its lifetime and puts back what it was.
class uiFormChangingSelectionScope {
public:
    uiFormChangingSelectionScope() : m_was(FormChangingSelection) { FormChangingSelection = true; }
    ~uiFormChangingSelectionScope() { FormChangingSelection = m_was; }
    uiFormChangingSelectionScope(const uiFormChangingSelectionScope&) = delete;
    uiFormChangingSelectionScope& operator=(const uiFormChangingSelectionScope&) = delete;

private:
    bool m_was;
};

// The width the filter's tool criterion takes: twice the tool's profile radius at the cut depth,
// or twice its flat radius where the depth lies above the profile (radius 9999999); 0 for none.
double FilterToolWidth(const mcTool* tool, double cutDepth, bool metric);

class mcToolpath;

// A number field's value; false (value untouched) for text that is no finite number.
bool ReadNumberField(utIDialogWindow& window, int id, double& value);

// The cut depth from the Z range of the selected vectors: |DepthToZ(middle Z) - startDepth + the
// filter's depth offset|. False without a job, its material block or a usable Z range; with
// showMessage the toolpath's name and the reason are shown then.
bool DepthFromMaterialAtSelection(const kcGeometryFilter& filter, const mcToolpath& toolpath, double startDepth,
                                  bool showMessage, double& cutDepth);

class uiMachiningTemplateDialog : public mcToolpathEditForm, public kcSelectionMonitor, public kcAppMonitor {
public:
    static constexpr int IdSelectVectors = 1959;
    static constexpr int IdSelectionSource = 1960;
    static constexpr int IdSelectCaption = 1964;
    static constexpr int IdHeaderTop = 1986;
    static constexpr int IdHeaderBottom = 1983;
    static constexpr unsigned TextSelectedByHand = 808;
    static constexpr unsigned TextSelectedByFilter = 809;

    // Follows the selection of the job open now, if any.
    explicit uiMachiningTemplateDialog(bool headers);
    ~uiMachiningTemplateDialog() override;
    // The form's window; the selection list is the monitor's own business.
    using utTaskPanelDlg::Attach;

    // -- The form's own answers about its selection.

    // Whether the form can take its cut depth from the Z of the selected vectors.
    virtual bool SupportsDepthFromVectors() const { return false; }
    // Puts a cut depth derived from the middle Z of the selected vectors into the form.
    virtual void SetCutDepthFromVectorZ(double middleZ, double depthOffset)
    {
        (void)middleZ;
        (void)depthOffset;
    }
    // The form's current tool (the form owns it; none while none is chosen) and, when asked, its
    // current cut depth.
    virtual const mcTool* GetSelectedTool(double* cutDepth) const = 0;

    // With headers, the header boxes 1986 and 1983 the form's template holds take the header look.
    bool OnInitDialog() override;
    // Label 1960 says whether the selection is the filter's; then, with a window, the form's own
    // controls (UpdateWindowControls), whose answer is this one's. Without a window the answer is
    // ReadyWithoutWindow's.
    bool UpdateControls() override;
    // A form's own controls brought up to date in its window; false where the form cannot
    // calculate as it stands. None by default.
    virtual bool UpdateWindowControls(utIDialogWindow&) { return true; }
    // What UpdateControls answers while the form has no window.
    virtual bool ReadyWithoutWindow() const { return true; }

    // The click on 1959: the filter takes the tool's width, the geometry selector edits it (unless
    // Ctrl is held, which applies the stored filter as it stands), and its matches become the
    // selection. Nothing without a job.
    void OnSelectVectors();

    // The one handler of the controls whose only effect is to refresh: reads the controls into
    // the form's data and calls UpdateControls. Forms map it to their check boxes, radio buttons
    // and edits.
    void OnRefreshControls();

    // A hand-made change of the selection is no longer the filter's.
    void Changed() override;

    kcGeometryFilter& GetFilter() { return m_filter; }
    const kcGeometryFilter& GetFilter() const { return m_filter; }
    bool HasSelectionControls() const { return m_selectionControls; }
    // A form whose template has no select-vectors controls clears this before its window exists.
    void SetSelectionControls(bool shown) { m_selectionControls = shown; }
    bool ShowsHeaders() const { return m_headers; }
    // The header box set up for that control id; none when it is not one.
    const utXPGroupBox* FindHeader(int id) const;

protected:
    // Makes the group box of that id one of the form's headers (the standard look, owned by the
    // form); nothing when the window has no such control. Forms with other header ids call it
    // from their OnInitDialog.
    void SetUpHeader(int id);

    kcGeometryFilter m_filter;

private:
    void ShowSelectionSource();
    // The geometry selector on the filter, through the form factories; false when it was
    // cancelled or none is registered.
    bool RunGeometrySelector(KorvaneCadDoc& document);

    bool m_selectionControls = true;
    bool m_headers;
    std::vector<std::pair<int, std::unique_ptr<utXPGroupBox>>> m_headerBoxes;
};
