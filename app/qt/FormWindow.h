#pragma once
// FormWindow: the one Qt window of every form. It builds the widgets of the form's registered
// dialog template (utDialogTemplate.h, by template id; places in dialog units turned into pixels
// with the dialog font's base units) and is the form's utIDialogWindow, so the form's plain logic
// drives real widgets by control id.
//
// What the window hands the form: every user action on a control becomes OnCommand(id, code)
// (buttons, checks, radios and colour swatches Clicked, lists, combos and tabs SelChange, edits
// EditChange and KillFocus, sliders and spin arrows Scroll; a slider's line, page or end step then
// SliderStep, its release and the closing of a slider edit's pop-up SliderReleased); a key press
// inside the window goes to PreTranslateKeyDown first and is eaten when the form consumes it; a tooltip request asks the
// form's static regions (ToolTipAt); left clicks go to the form's image clicks, left double clicks
// on the form or a static to OnLButtonDblClk. Changes the form
// makes itself (SetCheck, SetCurSel, SetControlText...) notify nothing, as the form knows of them.
// Enter never closes a form: its buttons are never the default of a dialog around it. Esc that the
// form passes on is a click of its Cancel or Close button (control IDCANCEL) when that is shown and
// enabled, so it ends the form as that button does; while the program is busy the form eats it.
//
// A combo box of class "uiFontPreviewCombo" is the program's font list: it opens with the system's
// faces, each previewed in its own face 25 pixels high, and the form reads, fills and selects its
// rows as any combo box's. A colour picker opens the colour pop-up; a swatch only shows the colour
// the form gives it.
//
// Painting is the form base's (utTaskPanelDlg::Paint): a self-painted form that is not framed fills
// its background with the form's colour (255, pure red, when none was set), then its images whose
// state is not 0 and that lie outside every group box; a group box paints the client colour of its
// record and the images inside it (PaintImagesInBox). Statics and buttons take the colour the form
// gives them (GetControlColour: the group box holding their centre, the framed form's button
// colour, else the form's colour); statics without an id take their box's colour the same way.
// Bitmaps are the program's bitmap resources (utBitmapResource.h).
//
// Ownership: the window never owns its form (a toolbox or the modal runner does), and no QObject
// parent ever deletes a form. The form must outlive the window, or be let go first with
// ReleaseForm; the window detaches itself from the form when it is destroyed.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/utXPGroupBox.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utDialogWindow.h"
#include "platform/WindowHandle.h"

class utTaskPanelDlg;
struct utAlphaBitmap;

// A bitmap resource's picture as a QImage (a copy; none for none).
QImage QImageOfBitmap(const utAlphaBitmap* bitmap);

// Registers the drawing resources/pictures/<id>.svg as bitmap id, drawn at width x height pixels,
// unless a library registered a bitmap of that id or the drawing is registered at that size already
// (at another size it is drawn again). False when none was registered: the id is taken, or the file
// is missing or damaged (the form then shows no picture there).
bool RegisterFormPicture(int id, int width, int height);

class FormWindow : public QWidget, public utIDialogWindow, public utIXPGroupBoxHost {
    Q_OBJECT
public:
    // Builds the window of the template with that id (0: the form's own template id) and attaches
    // it to the form; it does not initialise the form (InitDialog). A template nobody registered
    // leaves a window without controls (IsBuilt is false).
    explicit FormWindow(utTaskPanelDlg& form, int templateId = 0, QWidget* parent = nullptr);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Runs the form's OnInitDialog over the built controls and repaints.
    bool InitDialog();

    bool IsBuilt() const { return m_built; }
    int TemplateId() const { return m_templateId; }
    // The form, or null once it was let go.
    utTaskPanelDlg* Form() const { return m_form; }
    // Detaches the form: the window then hands it nothing more.
    void ReleaseForm();
    // The widget of a control id, or null.
    QWidget* Control(int id) const;
    // The size of the template in pixels.
    QSize TemplateSize() const { return m_templateSize; }
    // The dialog font's average character, in pixels (the base units of the dialog-unit mapping).
    int BaseUnitX() const { return m_baseX; }
    int BaseUnitY() const { return m_baseY; }
    // The window as the layers below see it, and back.
    WindowHandle Handle() { return reinterpret_cast<WindowHandle>(static_cast<QWidget*>(this)); }

    // Gives a group box a client colour (red in the low byte) after the form was initialised: the
    // form's record of the box takes it, and the box and the controls inside it repaint.
    void SetGroupBoxColour(int id, std::uint32_t colour);
    // A group box's colours changed on the box itself: the controls inside it and the box repaint.
    void RepaintGroupBox(int id);
    // -- utIXPGroupBoxHost: a form's themed box (utXPGroupBox::AttachToDialogControl) paints its
    // group box control from then on.
    utIXPGroupBoxWindow* GroupBoxWindow(int id) override;
    // The colour a control is painted on (of a control without an id too: any entry of Children);
    // false for those the toolkit's default serves.
    bool ControlColour(int id, std::uint32_t& colour) const;

    // A form shown inside another form's window (the pages of a tab control): its window, built
    // from the template as a hidden child of the owner's window (which destroys it with itself);
    // none when the owner's window is no FormWindow or nobody registered the template.
    // DestroyChildFormWindow destroys it unless its parent did already. PlaceChildFormWindow puts
    // such a window over an area of the owner's client coordinates and shows or hides it.
    static FormWindow* MakeChildFormWindow(utTaskPanelDlg& owner, utTaskPanelDlg& child, int templateId);
    static std::function<void()> DestroyChildFormWindow(FormWindow* window);
    static void PlaceChildFormWindow(utIDialogWindow& window, bool shown, const utRect& area);

    // Ends a modal dialog hosting the window (FormDialog); without one, nothing happens.
    std::function<void(int answer)> onEndDialog;

    // The widget of the program's own control of that class name (Custom and list controls): the
    // factory makes it as a child of parent. Without one a Custom control is a plain frame and a
    // list control a multi-column list (QTreeWidget). A custom widget answers the calls every kind
    // has; one derived from its kind's widget (a list control from QTreeWidget) answers its rows and
    // notifies its selection too.
    using CustomControlFactory = std::function<QWidget*(const utDialogControl& control, QWidget* parent)>;
    static void RegisterCustomControl(const std::string& className, CustomControlFactory factory);

    // -- utIDialogWindow
    std::vector<utDialogChild> Children() const override;
    std::optional<utDialogChild> Child(int id) const override;
    bool HasControl(int id) const override;
    utRect GetControlRect(int id) const override;
    void MoveControl(int id, const utRect& rect) override;
    utRect GetClientRect() const override;
    void EnableControl(int id, bool enable) override;
    bool IsControlEnabled(int id) const override;
    void ShowControl(int id, bool show) override;
    bool IsControlVisible(int id) const override;
    void SetReadOnly(int id, bool readOnly) override;
    void SetFocus(int id) override;
    void SetControlText(int id, const std::string& text) override;
    std::string GetControlText(int id) const override;
    void SetCheck(int id, int state) override;
    int GetCheck(int id) const override;
    void ResetContent(int id) override;
    int AddString(int id, const std::string& text) override;
    int InsertString(int id, int index, const std::string& text) override;
    bool DeleteString(int id, int index) override;
    int GetCount(int id) const override;
    std::string GetItemText(int id, int index) const override;
    void SetItemText(int id, int index, int column, const std::string& text) override;
    std::string GetItemText(int id, int index, int column) const override;
    void SetItemData(int id, int index, std::intptr_t data) override;
    std::intptr_t GetItemData(int id, int index) const override;
    void SetCurSel(int id, int index) override;
    int GetCurSel(int id) const override;
    void SetItemImage(int id, int index, int bitmapId) override;
    void SetRange(int id, int low, int high) override;
    void SetPos(int id, int position) override;
    int GetPos(int id) const override;
    void SetValueRange(int id, double minimum, double step, double maximum) override;
    void SetColour(int id, std::uint32_t colour) override;
    std::uint32_t GetColour(int id) const override;
    void InvalidateRect(const utRect& rect, bool erase) override;
    void PostCommand(int id) override;
    int SetDefaultButton(int id) override;
    void EndDialog(int answer) override
    {
        if (onEndDialog)
            onEndDialog(answer);
    }

    // Esc passed on by the form: the click of its IDCANCEL button when shown and enabled. True when
    // the key was taken (the form has that button, or the program is busy and eats it); false, for
    // a form without one, leaves it to the window around the form.
    bool HandleEscape();

    struct Entry; // one built control

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build(const utDialogTemplate& dialog);
    QWidget* MakeWidget(Entry& entry);
    void Connect(Entry& entry);
    void Notify(int id, utNotify code);
    void ApplyControlColours();
    bool EntryColour(const Entry& entry, std::uint32_t& colour) const;
    void RepaintControlsIn(const QRect& box);
    bool HandleKey(QEvent* event);
    static utDialogChild ChildOf(const Entry& entry);
    Entry* Find(int id);
    const Entry* Find(int id) const;

    utTaskPanelDlg* m_form;
    int m_templateId = 0;
    bool m_built = false;
    int m_baseX = 0;
    int m_baseY = 0;
    QSize m_templateSize;
    bool m_updating = false;                       // the form itself changes a control: no notification
    int m_defaultButton = 0;                       // the default push button, 0 for none
    const QEvent* m_keySeen = nullptr;             // the key event last handed to the form
    std::vector<std::unique_ptr<Entry>> m_entries; // in z-order
    std::map<int, Entry*> m_byId;
};
