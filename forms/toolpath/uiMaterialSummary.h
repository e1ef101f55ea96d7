#pragma once
// uiMaterialSummary: the read-only panel at the head of the toolpaths toolbox that sums up the
// job's material: its thickness, where Z zero and the XY datum lie and, in the detailed layout
// (template 971, else 970), the datum point, the safe Z gap and the home position of the default
// toolpath position data. Its button (and a double click on the panel) opens the toolpath
// position form; with Ctrl held the button first works the 3D view's ambient shading of the
// composite. It follows every job setup change through the monitor chain.

#include <string>

#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utTaskPanelDlg.h"

class mcMaterialBlock;
struct utDialogTemplate;

// A number of the summary: the prefix and the value with 3 decimals in millimetres or 4 in
// inches (trailing zeros dropped down to one); with the suffix an inch value gets a double quote
// and a millimetre value "mm" while the text is still shorter than 5 characters.
std::string FormatSummaryValue(const std::string& prefix, double value, bool millimetres, bool suffix);

class uiMaterialSummary : public utTaskPanelDlg, public kcAppMonitor {
public:
    static constexpr int kCompactTemplateId = 970;
    static constexpr int kDetailedTemplateId = 971;
    enum Control : int {
        ZSurfaceImage = 997,
        ZBottomImage = 1003,
        ZSurfaceImageDetailed = 1004,
        ZBottomImageDetailed = 1005,
        Thickness = 1052,
        SafeZGap = 1053,
        DatumX = 1054,
        DatumY = 1055,
        PositionButton = 2014,
        Heading = 2193,
        Caption = 2194,
        HomeCaption = 2196,
        Home = 2197,
    };
    // The position form's command.
    static constexpr int kOpenPositionForm = 32904;

    static utDialogTemplate CompactTemplate();
    static utDialogTemplate DetailedTemplate();
    // The layout the program-wide "ShowDetailedSummary" asks for.
    static int GetTemplateIdFor(bool detailed) { return detailed ? kDetailedTemplateId : kCompactTemplateId; }
    // The panel's height once its dialog was initialised (the toolpath information's painter
    // lays out below it); 0 before.
    static int& PanelHeight();

    // detailed: the "ShowDetailedSummary" setting when the toolbox builds the panel.
    explicit uiMaterialSummary(bool detailed);

    bool IsDetailed() const { return m_detailed; }
    // Fails without an open job.
    bool OnInitDialog() override;
    bool UpdateControls() override;
    // A double click anywhere on the panel.
    void OnPanelDoubleClick();

    void OnDocumentReady(IKorvaneDocument* document) override;
    void OnDocumentOpened(IKorvaneDocument* document, const std::string& path) override;
    void OnJobSetupChanged() override;
    void OnJobSetupChangedLate() override;

private:
    void OnPositionButton();
    void ShowZOrigin(const mcMaterialBlock* block);
    void RefreshAndRepaint();

    bool m_detailed;
};
