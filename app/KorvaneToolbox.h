#pragma once
// The toolboxes of the main frame without a toolkit: a toolbox (KorvaneToolbox) fills itself with
// a task panel (KorvaneTaskPanel) of groups of command icons, and shows at most one form at a time
// in a group of its own. The model holds every rule (which items a group gets, which clicks post
// commands, when a form may go); the widget that paints the panel (the shell's) reads the model,
// hands it the clicks and makes and destroys the forms' windows through KorvaneTaskPanelHost.
//
// A group may also hold a lasting control form (the drawing toolbox's current-layer panel): made
// with the group, kept in its own window while the group lives, and gone with the group.
//
// Ownership: the toolbox owns its command groups, the shown form and the control forms; removing
// a form destroys its window (through the host) and then deletes it, unless the form deletes
// itself (utTaskPanelDlg::PostNcDestroy). Destroying the toolbox removes everything (RemoveAll).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogWindow.h"

class utTaskPanelDlg;
class KorvaneToolbox;

// One item of a task-panel group: a command icon, or the shown form.
struct KorvaneTaskPanelItem {
    unsigned id = 0;               // the command posted on a click; 0 for a gap
    int imageId = -1;              // the panel image drawn for it; -1 none
    bool enabled = true;           // false for a gap: nothing drawn, no click
    utToolboxForm* form = nullptr; // the form item's form (owned by the toolbox): the shown form or a control
    int height = 0;                // a form item: its height (the form's client height)
    std::string tooltip;           // its own tooltip text; empty: the command's text
    std::string caption;           // its own caption (link items); empty: the command's text
};

// A group of the panel: a caption and its items.
struct KorvaneTaskPanelGroup {
    int id = 0;
    std::string caption;
    int iconId = -1;        // the panel image of the caption; -1 none
    bool special = false;   // the program's caption drawing (the shown form's group)
    bool expandable = true; // may be collapsed by a click on its caption
    bool expanded = true;
    int iconSize = 16;     // of its items' icons, square
    bool iconGrid = false; // its icons in rows, without captions (else one item a line)
    std::vector<KorvaneTaskPanelItem> items;
};

// What a toolbox keeps of a command group: its panel group's id (also its caption's string id),
// the toolbar resource its icons came from, its items' command ids in order (0 for a gap) and how
// many image sets were added to it.
struct KorvaneAppToolboxGroup {
    int groupId = 0;
    int toolbarId = 0;
    std::vector<unsigned> commandIds;
    int imageSets = 0;
};

// The widget side of a task panel, implemented by the shell's panel widget.
class KorvaneTaskPanelHost {
public:
    virtual ~KorvaneTaskPanelHost() = default;
    // Makes the form's window from its dialog template as a child of the panel, attaches it to the
    // form (utTaskPanelDlg::Attach) and runs the form's OnInitDialog; answers the window's client
    // size. False (and nothing made) when the window cannot be made.
    virtual bool CreateFormWindow(utTaskPanelDlg& form, int templateId, int& width, int& height) = 0;
    // Detaches and destroys the window made for the form; never deletes the form.
    virtual void DestroyFormWindow(utTaskPanelDlg& form) = 0;
    // The same for a lasting control form, whose window lives beside the shown form's.
    virtual bool CreateControlWindow(utTaskPanelDlg& form, int templateId, int& width, int& height)
    {
        return CreateFormWindow(form, templateId, width, height);
    }
    virtual void DestroyControlWindow(utTaskPanelDlg& form) { DestroyFormWindow(form); }
    // The groups or images changed: lay out again and repaint.
    virtual void Reposition() {}
    // Scrolls the panel so that the group shows.
    virtual void EnsureVisible(const KorvaneTaskPanelGroup& group) { (void)group; }
    // The height the panel's groups take as last laid out, margins included; 0 before a layout.
    virtual int GetContentHeight() const { return 0; }
};

// The program's splitter as a toolbox inside it sees it: a full-height form hides the other pane.
// The main frame sizes its rows through it (the toolbox on top at the height its content needs).
class KorvaneToolboxSplitter {
public:
    virtual ~KorvaneToolboxSplitter() = default;
    virtual void ShowOtherPane(bool show) = 0;
    // The height of the client area in pixels; 0 before the splitter has a window or a size.
    virtual int GetClientHeight() const { return 0; }
    // Whether both rows show (a full-height form in the toolbox hides the lower one).
    virtual bool ShowsBothRows() const { return true; }
    // The upper row at its ideal height (never below its minimum), the lower one at its ideal but
    // never below its minimum, and the rows laid out again.
    virtual void SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum)
    {
        (void)topIdeal;
        (void)topMinimum;
        (void)bottomIdeal;
        (void)bottomMinimum;
    }
    // Called after the splitter's size changed and after its rows came back (the frame fits them).
    std::function<void()> onResized;
};

// The painter of the panels: the colours it gives the shown form, and the metrics of the form's
// caption that the shell's painter draws by. The toolboxes' themes derive from it.
class KorvaneTaskPanelPaintManager {
public:
    virtual ~KorvaneTaskPanelPaintManager() = default;
    // The background of a form item: the form's background colour.
    virtual std::uint32_t FormBackgroundColour() const { return m_formBackground; }
    // The forms' button colour: the custom one when set, else the standard one.
    virtual std::uint32_t ButtonColour() const
    {
        return m_customButtonColour != kNoColour ? m_customButtonColour : kStandardButtonColour;
    }
    void SetFormBackgroundColour(std::uint32_t colour) { m_formBackground = colour; }
    void SetCustomButtonColour(std::uint32_t colour) { m_customButtonColour = colour; } // kNoColour: none

    static constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;
    static constexpr std::uint32_t kStandardFormBackground = 0xF4ECE6u; // RGB(230, 236, 244)
    static constexpr std::uint32_t kStandardButtonColour = 0xFFFFFFu;   // white

    // -- The caption of the shown form's group (other groups are drawn by the panel's theme).

    // A group is framed when it holds the toolbox's shown form, that form is framed and the
    // form's width is positive.
    static bool IsFramedGroup(const KorvaneToolbox& toolbox, const KorvaneTaskPanelGroup& group);
    static int CaptionHeight(bool framed) { return framed ? 38 : 36; }
    // Where the caption's parts go, for a caption rectangle.
    struct CaptionLayout {
        utRect frame; // framed: the white rounded panel (corner 5); empty otherwise
        utRect icon;  // the icon scaled to 32 pixels wide; empty without an icon
        utRect text;  // the caption text, single line, vertically centred
        bool hasIcon = false;
    };
    // iconWidth and iconHeight: the group's 32-pixel image's size (0: none); outerLeft: the group's
    // outer left margin; formWidth: the shown form's width (framed groups).
    static CaptionLayout LayoutCaption(const utRect& caption, bool framed, int iconWidth, int iconHeight, int outerLeft,
                                       int formWidth);
    static constexpr int kFrameCorner = 5;

private:
    std::uint32_t m_formBackground = kStandardFormBackground;
    std::uint32_t m_customButtonColour = kNoColour;
};

// The task panel of a toolbox: groups, the images their items and captions show, and the clicks.
class KorvaneTaskPanel {
public:
    explicit KorvaneTaskPanel(KorvaneToolbox& owner) : m_owner(owner) {}
    KorvaneTaskPanel(const KorvaneTaskPanel&) = delete;
    KorvaneTaskPanel& operator=(const KorvaneTaskPanel&) = delete;

    KorvaneToolbox& GetToolbox() const { return m_owner; }

    // Groups in order. AddGroup appends one (the id need not be unique); Find answers the first.
    KorvaneTaskPanelGroup& AddGroup(int id);
    KorvaneTaskPanelGroup* FindGroup(int id);
    const KorvaneTaskPanelGroup* FindGroup(int id) const;
    bool HoldsGroup(const KorvaneTaskPanelGroup* group) const;
    // Takes the group out and deletes it (a form in it is not touched); false when not held.
    bool RemoveGroup(const KorvaneTaskPanelGroup* group);
    // Deletes every group.
    void RemoveAllGroups();
    const std::vector<std::unique_ptr<KorvaneTaskPanelGroup>>& Groups() const { return m_groups; }

    // The panel's images by image id (command icons by command id, caption icons by their ids).
    void SetImage(int imageId, std::shared_ptr<const utAlphaBitmap> image);
    const utAlphaBitmap* GetImage(int imageId) const;

    // A click on an item: ignored while the application is busy and for gaps; otherwise the toolbox
    // becomes the one the last command came from and the item's id is posted to the main window.
    void OnItemClick(unsigned id);
    // What a double click hit.
    enum class Hit { Background, Caption, Item };
    // After the panel's own handling: posts the left (or right) double-click command when one is
    // set, the toolbox shows no form and the click hit the background or a group caption.
    void OnDoubleClick(bool left, Hit hit);
    void SetDoubleClickCommands(int left, int right)
    {
        m_leftDoubleClick = left;
        m_rightDoubleClick = right;
    }
    // Items of 33400..33499 (the start page's files) carry their own long tooltip: shown 10 s, up
    // to 32767 pixels wide, so that a full path reads on one line.
    static bool HasOwnToolTip(unsigned id) { return id >= 33400 && id <= 33499; }
    static constexpr int kOwnToolTipMaxWidth = 32767;
    static constexpr int kOwnToolTipMilliseconds = 10000;
    // The tooltip an item shows. For the panel's own ones the text is kept as the text of the
    // item last hit-tested; others show the item's tooltip with the toolkit's width and time
    // (0, -1), or, with none of its own, the command's text (nullopt: the panel asks the window).
    struct ToolTip {
        std::string text;
        int maxWidth = 0;
        int milliseconds = -1;
    };
    std::optional<ToolTip> ToolTipFor(const KorvaneTaskPanelItem& item);
    const std::string& LastToolTipText() const { return m_toolTipText; }

    // Margins: compact (the main frame's command toolboxes) or the panel's defaults.
    struct Margins {
        int left, top, right, bottom, groupSpacing;
    };
    Margins GetMargins() const;

private:
    KorvaneToolbox& m_owner;
    std::vector<std::unique_ptr<KorvaneTaskPanelGroup>> m_groups;
    std::map<int, std::shared_ptr<const utAlphaBitmap>> m_images;
    int m_leftDoubleClick = 0;
    int m_rightDoubleClick = 0;
    std::string m_toolTipText;
};

class KorvaneToolbox : public KorvaneAppToolbox {
public:
    KorvaneToolbox();
    ~KorvaneToolbox() override; // RemoveAll
    KorvaneToolbox(const KorvaneToolbox&) = delete;
    KorvaneToolbox& operator=(const KorvaneToolbox&) = delete;

    // The widget, the splitter (when the toolbox sits in the program's splitter) and the painter;
    // none of them owned. Without a host forms get no window; without a painter the standard
    // colours serve.
    // Control forms added before the host came get their windows from it.
    void SetHost(KorvaneTaskPanelHost* host);
    void SetSplitter(KorvaneToolboxSplitter* splitter) { m_splitter = splitter; }
    // The height the toolbox needs to show its content without scrolling (its host's last layout;
    // 0 without a host).
    int GetContentHeight() const { return m_host ? m_host->GetContentHeight() : 0; }
    // The host calls it when a layout gave the content another height (a form shown or gone, a
    // group folded); it runs onContentHeightChanged.
    void ContentHeightChanged()
    {
        if (onContentHeightChanged)
            onContentHeightChanged();
    }
    std::function<void()> onContentHeightChanged;
    void SetPaintManager(KorvaneTaskPanelPaintManager* painter) { m_painter = painter; }
    const KorvaneTaskPanelPaintManager& GetPaintManager() const;
    // Set by the main frame before the toolbox is shown: the command toolboxes' compact margins, or
    // the toolkit's; the start page sets its own.
    void SetCompactMargins(bool compact) { m_margins = compact ? kCompactMargins : kToolkitMargins; }
    void SetPanelMargins(const KorvaneTaskPanel::Margins& margins) { m_margins = margins; }
    const KorvaneTaskPanel::Margins& GetPanelMargins() const { return m_margins; }
    static constexpr KorvaneTaskPanel::Margins kCompactMargins{4, 10, 4, 10, 10};
    static constexpr KorvaneTaskPanel::Margins kToolkitMargins{12, 12, 12, 12, 15};

    KorvaneTaskPanel& GetPanel() { return m_panel; }
    const KorvaneTaskPanel& GetPanel() const { return m_panel; }

    // -- KorvaneAppToolbox
    void ShowForm(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId) override;
    void RemoveForm() override;
    void RemoveAll() override;
    bool HasForm() const override { return m_form != nullptr; }
    bool ShowsFormOf(std::string_view className) const override;
    utToolboxForm* GetForm() const override { return m_form.get(); }
    bool IsEmpty() const override { return m_groups.empty(); }
    bool AddGroup(int toolbarId, int groupId, const std::vector<unsigned>& commandIds = {}, int iconSize = 16,
                  bool expandable = false, int bitmapId = -1) override;
    KorvaneAppToolboxGroup* FindGroup(int groupId) override;

    // The icons of a toolbar that has no bitmap strip, by command, square at size pixels: none
    // here; the shell's toolbox draws them from its icon theme. AddGroup puts them in the panel's
    // images as it does the icons cut from a strip.
    using CommandIcons = std::vector<std::pair<unsigned, std::shared_ptr<const utAlphaBitmap>>>;
    virtual CommandIcons LoadToolbarIcons(int toolbarId, int size)
    {
        (void)toolbarId;
        (void)size;
        return {};
    }

    // ShowForm answering the form's group; none when the form could not be shown (the form is
    // then deleted). A shown form that cannot be removed (busy) is kept and the new one refused.
    KorvaneTaskPanelGroup* ShowFormGroup(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId);
    // RemoveForm answering whether no form is shown now or the form was removed; false while
    // busy (the box "Error: Removing dialog box while app is working !", the form kept) or when
    // the panel no longer held the form's group (the form is destroyed all the same).
    bool TryRemoveForm();
    // The shown form's group and its width when shown; none and 0 without a form.
    const KorvaneTaskPanelGroup* GetFormGroup() const { return m_formGroup; }
    int GetFormWidth() const { return m_formWidth; }

    // Puts a lasting control form into one of the panel's groups, after its items: its window is
    // made from the template now (with a host) and the form stays until the group goes. False,
    // the form deleted, when the group is not the panel's, already holds a control, or the window
    // cannot be made.
    bool AddControlForm(KorvaneTaskPanelGroup& group, std::unique_ptr<utTaskPanelDlg> form, int templateId);
    // The group's control form; none when it holds none.
    utTaskPanelDlg* GetControlForm(const KorvaneTaskPanelGroup& group) const;
    // Destroys the group's control form and its window (the panel calls it before dropping a group).
    void RemoveControlOf(const KorvaneTaskPanelGroup* group);

    // Loads a bitmap resource (32-bit with alpha) into the panel's images under imageId; false when
    // it cannot be loaded. Captions of forms and groups use these as icons.
    bool AddImage(int bitmapId, int imageId);
    // The icon of one command: the bitmap as the image of that command id.
    bool SetCommandImage(int bitmapId, unsigned commandId) { return AddImage(bitmapId, static_cast<int>(commandId)); }

    // The toolbox whose item sent the last command (the main frame's handlers read it); none
    // before any, or once that toolbox is gone.
    static KorvaneToolbox* GetCommandSource();
    static void SetCommandSource(KorvaneToolbox* toolbox);

private:
    void DestroyForm(std::unique_ptr<utToolboxForm> form, bool control = false);
    void RemoveAllControls();

    struct Control {
        KorvaneTaskPanelGroup* group;
        std::unique_ptr<utToolboxForm> form;
        int templateId;
    };
    // Makes the control's window through the host and sizes its item; false when it cannot.
    bool MakeControlWindow(Control& control);

    KorvaneTaskPanel m_panel;
    std::vector<std::unique_ptr<KorvaneAppToolboxGroup>> m_groups;
    std::unique_ptr<utToolboxForm> m_form;
    int m_formWidth = 0;
    KorvaneTaskPanelGroup* m_formGroup = nullptr;
    KorvaneTaskPanel::Margins m_margins = kToolkitMargins;
    KorvaneTaskPanelHost* m_host = nullptr;
    KorvaneToolboxSplitter* m_splitter = nullptr;
    KorvaneTaskPanelPaintManager* m_painter = nullptr;
    std::vector<Control> m_controls;
};
