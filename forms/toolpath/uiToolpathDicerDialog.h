#pragma once
// The toolpath dicer (template 622): the floating window in which the job is cut into panels for a
// machine smaller than the material. It sets up the toolpath manager's tiling (panel width, height,
// overlap and direction), switches it on and off, chooses the current panel from its list and
// draws the panels over the 2D view. At most one exists, held in GetProgramPanels().toolpathTiling
// and made by command 33354 through the form factory; while it exists the select tool's clicks
// inside a panel choose that panel (SelectPanelAt).

#include <functional>
#include <string>

#include "document/kcdDrawDocEventCB.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "toolpaths/mcDicedPanelManager.h"

struct utDialogTemplate;
struct gePoint2;
class mcToolpathManager;

class uiToolpathDicerDialog : public utTaskPanelDlg,
                              public kcdDrawDocEventCB,
                              public kcAppMonitor,
                              public mcDicedPanelMonitor {
public:
    static constexpr int kTemplateId = 622;
    static constexpr const char* kSection = "uiToolpathDicerDialog";
    // More panels than this are refused before the tiling is asked for them.
    static constexpr long kMaximumPanels = 10000;
    enum Control : int {
        kClose = 2,
        kTiling = 1000,
        kModePanels = 1004,
        kModeColumns = 1003,
        kModeRows = 2007,
        kWidthLabel = 1926,
        kWidth = 1928,
        kWidthUnits = 1069,
        kHeightLabel = 1927,
        kHeight = 1929,
        kHeightUnits = 1070,
        kOverlapLabel = 2010,
        kOverlap = 1936,
        kOverlapUnits = 1071,
        kCalculate = 1930,
        kReset = 1940,
        kPanelsCaption = 1931,
        kPanels = 1932,
        kAllPanels = 1934,
        kCaption = 1941,
    };
    // The pictures of modes 0, 1 and 2.
    static constexpr int kModeImages[3] = {665, 666, 667};
    static constexpr unsigned kPanelEntryString = 801;
    static constexpr unsigned kTooManyPanelsString = 802;

    // The manager is the toolpaths' (null: the program's).
    explicit uiToolpathDicerDialog(mcToolpathManager* manager = nullptr);
    ~uiToolpathDicerDialog() override;
    static uiToolpathDicerDialog* Instance();
    static utDialogTemplate Template();

    using utTaskPanelDlg::Attach;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnCancel() override { HideAndDisable(); }
    // Command 33354 on a shown dicer.
    void Refresh() override { ShowAndRefresh(); }

    void ShowAndRefresh();
    void HideAndDisable();
    // A click of the select tool in job coordinates: true when it chose a panel.
    bool SelectPanelAt(const gePoint2& point);
    void Calculate();

    double GetPanelWidth() const { return m_width; }
    double GetPanelHeight() const { return m_height; }
    double GetOverlap() const { return m_overlap; }
    int GetTileMode() const { return m_mode; }
    // The panel list's entries.
    std::string PanelEntry(int index) const;

    // How the window shows and hides itself (the shell's); none: nothing.
    std::function<void(bool show)> show;
    bool IsShown() const { return m_shown; }

    // -- kcdDrawDocEventCB: the current panel under the objects, the names and cut lines above.
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;
    void DrawPanels(IKorvaneGraphicsView& view, bool before);
    // -- kcAppMonitor
    void OnDocumentReady(IKorvaneDocument*) override;
    void OnDocumentOpened(IKorvaneDocument*, const std::string&) override;
    void OnDocumentClosed() override { HideAndDisable(); }
    // -- mcDicedPanelMonitor
    void OnPanelsChanged(mcDicedPanelManager*) override { Reload(); }
    void OnEnabledChanged(mcDicedPanelManager*) override { Reload(); }
    void OnManagerCreated(mcDicedPanelManager*) override { Reload(); }

private:
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    mcDicedPanelManager* Tiling(bool create) const;
    mcToolpathManager& Toolpaths() const;
    void Reload();
    void FillPanelList();
    void ShowUnits();
    void OnPanelChosen();
    void OnTiling();
    void OnAllPanels();
    void OnMode(int mode);
    void OnReset();
    void OnClose();
    void Show(bool shown);
    void RedrawViews();

    mcToolpathManager* m_manager;
    std::function<bool(const gePoint2&)> m_replacedHook; // put back when the dicer goes
    double m_width = 0;
    double m_height = 0;
    double m_overlap = 0;
    int m_mode = 0;
    bool m_shown = false;
    bool m_reloading = false;
};

// The borders of a tiling for the overlap in the mode: the inner overlaps (values five and six)
// |overlap| with their flags set, and in mode 0 the left and bottom margins |overlap| too, their
// flags clear; all 0 and clear for no overlap.
mcDicedBorders DicerBorders(double overlap, int mode);
// The number of panels a width and height make on the material (rounded up each way); 0 when
// either is not above 0.
double DicerPanelCount(double materialWidth, double materialHeight, double width, double height);
