#pragma once
// uiNodePropertiesDialog: the modal dialog (template 456) in which the user types the position of
// a node being edited, or an offset for the selected nodes. The caller fills the node's position
// and whether an absolute position is allowed (not when several nodes are edited together); after
// OK it applies the values only when the user changed one. A value that is no number, or not a
// finite one, is no change: OK stays disabled until both edits hold finite numbers.

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;
class utIDialogWindow;

// The edit's formula or number into value; false (value untouched) for anything else and for NaN
// or infinity.
bool ReadFiniteNumber(utIDialogWindow& window, int id, double& value);

class uiNodePropertiesDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        NodeHeader = 1055,
        PositionHeader = 1056,
        XEdit = 1511,
        XUnits = 1512,
        YEdit = 1513,
        YUnits = 1514,
        Absolute = 1567,
        Offset = 1568,
        ModeHeader = 1569,
    };
    static constexpr int kTemplateId = 456;
    static utDialogTemplate Template();

    uiNodePropertiesDialog(double nodeX, double nodeY, bool absoluteAllowed);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    double x = 0.0;
    double y = 0.0;
    bool edited = false;
    bool absolute = true;

private:
    void WriteValues();
    // Both edits into x and y; false (nothing taken) when either is no finite number.
    bool ReadValues();
    void OnEdit();
    void OnMode(bool absoluteMode);

    double m_nodeX;
    double m_nodeY;
    bool m_absoluteAllowed;
};

// Fills the node properties opener of the node-editing handles with this dialog, run by the
// shell's modal loop.
void RegisterNodePropertiesOpener();
