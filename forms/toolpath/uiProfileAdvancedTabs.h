#pragma once
// The option pages of the profile form's advanced layout: tabs, lead in and out, ramping,
// machining order and corners, each a small form on its own template that edits the profile
// form's records directly and holds no data of its own. uiProfileAdvancedTabs runs them behind the
// form's tab control (1327): the page being left reads its controls first, the page shown fills
// its controls and updates.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/services/utTaskPanelDlg.h"

class uiProfileMachineForm;
struct utDialogTemplate;

// A page: a form over the profile form's records.
class uiProfileOptionPage : public utTaskPanelDlg {
public:
    uiProfileOptionPage(int templateId, uiProfileMachineForm& form);

protected:
    // The refresh of the plain controls: the page reads its controls, then updates.
    void Refresh();
    // The job's units text into each of the labels.
    void ShowUnits(std::initializer_list<int> ids);

    uiProfileMachineForm& m_form;
};

class uiProfileTabsPage : public uiProfileOptionPage {
public:
    static constexpr int kTemplateId = 379;
    enum : int {
        UseTabs = 1000,
        TabLength = 1186,
        TabThickness = 1189,
        TabsIn3d = 1236,
        EditTabs = 1235,
        LengthCaption = 1233,
        ThicknessCaption = 1234,
        LengthUnits = 1328,
        ThicknessUnits = 1201
    };
    explicit uiProfileTabsPage(uiProfileMachineForm& form);
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    static utDialogTemplate Template();
};

class uiProfileLeadsPage : public uiProfileOptionPage {
public:
    static constexpr int kTemplateId = 382;
    enum : int {
        UseLeads = 1356,
        LeadOut = 1000,
        Linear = 1001,
        Arc = 1002,
        Angle = 1345,
        Radius = 1348,
        Length = 1351,
        Overcut = 1353,
        AngleCaption = 1344,
        AngleUnits = 1346,
        RadiusCaption = 1347,
        RadiusUnits = 1349,
        LengthCaption = 1350,
        LengthUnits = 1352,
        OvercutCaption = 1355,
        OvercutUnits = 1354
    };
    explicit uiProfileLeadsPage(uiProfileMachineForm& form);
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    // The picture's lead kind: 0 without a lead in or length, 1-4 linear, 5-8 arc (plain, with
    // lead out, with overcut, with both).
    int LeadKind() const;
    static utDialogTemplate Template();
};

class uiProfileRampingPage : public uiProfileOptionPage {
public:
    static constexpr int kTemplateId = 381;
    enum : int {
        DoRamping = 1000,
        TypeOneWay = 1001,
        TypeBackAndForth = 1002,
        TypeWhole = 1003,
        ByDistance = 1331,
        ByAngle = 1332,
        OnLeadIn = 1357,
        Distance = 1005,
        Angle = 1006,
        MaxDistance = 1007,
        TypeCaption = 1329,
        ConstraintCaption = 1330,
        AngleCaption = 1338,
        MaxCaption = 1340,
        DistanceUnits = 1336,
        MaxUnits = 1337
    };
    explicit uiProfileRampingPage(uiProfileMachineForm& form);
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    static utDialogTemplate Template();

private:
    // A whole-vector ramp cannot follow a lead in; a ramp on the lead in needs one.
    void Normalise();
};

class uiProfileSequencePage : public uiProfileOptionPage {
public:
    static constexpr int kTemplateId = 626;
    explicit uiProfileSequencePage(uiProfileMachineForm& form);
    void DoDataExchange(utDataExchange& dx) override;
    static utDialogTemplate Template();
};

class uiProfileCornersPage : public uiProfileOptionPage {
public:
    static constexpr int kTemplateId = 380;
    enum : int { Square = 1239, Sharpen = 1240, Offset = 1134, OffsetCaption = 1241, OffsetUnits = 1087 };
    explicit uiProfileCornersPage(uiProfileMachineForm& form);
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    static utDialogTemplate Template();
};

// The windows of the pages, as children of the form's window built from each page's template:
// make gives one (none where the program shows no pages: the page then stays without a window and
// exchanges nothing), with the call that destroys it while it still exists (a toolkit's parent
// window may have destroyed its children first); place puts it over the tab control's display
// area (in the form's client coordinates) and shows or hides it.
struct uiOptionPageWindow {
    utIDialogWindow* window = nullptr;
    std::function<void()> destroy;
};
struct uiOptionPageWindows {
    std::function<uiOptionPageWindow(utTaskPanelDlg& owner, utTaskPanelDlg& page, int templateId)> make;
    std::function<void(utIDialogWindow& window, bool shown, const utRect& area)> place;
};
// Sets them (the user interface's form window, a test's fakes) and answers the ones replaced.
uiOptionPageWindows SetOptionPageWindows(uiOptionPageWindows windows);

class uiProfileAdvancedTabs {
public:
    enum Page { Tabs, Leads, Ramping, Order, Corners };
    static constexpr int kTabControl = 1327;

    uiProfileAdvancedTabs() = default;
    ~uiProfileAdvancedTabs();
    uiProfileAdvancedTabs(const uiProfileAdvancedTabs&) = delete;
    uiProfileAdvancedTabs& operator=(const uiProfileAdvancedTabs&) = delete;

    // A page for each one asked for, in the order tabs, leads, ramping, order, corners, each with
    // its caption as a tab of the form's control 1327; then the first page is shown.
    void CreatePages(uiProfileMachineForm& owner, bool corners, bool tabs, bool leads, bool ramping, bool order);
    // Every page's exchange in that direction (pages without a window take no part); true.
    bool ExchangePages(bool save);
    // Every page's UpdateControls; false when any answers false.
    bool UpdatePages();
    void SetPagesBackground(std::uint32_t colour);
    // The tab change: the page left reads its controls, the one shown fills its controls.
    void SelectPage(int index);

    int GetCurrentIndex() const { return m_current; }
    size_t GetPageCount() const { return m_pages.size(); }
    uiProfileOptionPage* GetPage(Page page) const;
    const std::vector<Page>& GetKinds() const { return m_kinds; }
    std::uint32_t GetBackgroundColour() const { return m_background; }

private:
    struct Held {
        std::unique_ptr<uiProfileOptionPage> page;
        utIDialogWindow* window = nullptr;
        std::function<void()> destroy;
    };
    void ShowOnly(int index);
    // Places every page window over the tab control, the current one shown.
    void PlacePages();

    uiProfileMachineForm* m_owner = nullptr;
    std::vector<Held> m_pages;
    std::vector<Page> m_kinds;
    int m_current = -1;
    std::uint32_t m_background = 0xFFFFFFFFu;
};

// The pages' templates, for the folder's registration.
void RegisterProfilePageTemplates();
