#pragma once
// QtTaskPanel: the painted widget of a toolbox's task panel (KorvaneToolbox's model), inside a
// QScrollArea. It lays the groups out top to bottom (captions, then command icons in rows, or the
// shown form's window), paints them, and hands clicks and double clicks to the model. It is the
// model's host: a form's window (FormWindow) is made here as a child of the panel and destroyed
// here; the toolbox, not the widget, owns the form.

#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <map>
#include <vector>

#include "app/KorvaneToolbox.h"

class FormWindow;

class QtTaskPanel : public QWidget, public KorvaneTaskPanelHost {
    Q_OBJECT
public:
    // Becomes the toolbox's host; the toolbox must outlive the widget.
    explicit QtTaskPanel(KorvaneToolbox& toolbox, QWidget* parent = nullptr);
    ~QtTaskPanel() override;

    KorvaneToolbox& GetToolbox() const { return m_toolbox; }

    // Where a group's caption and items lie after the last layout (panel pixels).
    struct GroupPlace {
        const KorvaneTaskPanelGroup* group = nullptr;
        QRect caption;
        std::vector<std::pair<QRect, const KorvaneTaskPanelItem*>> items;
    };
    const std::vector<GroupPlace>& Places() const { return m_places; }
    // The height a plain (not the form's) caption takes.
    int PlainCaptionHeight() const;
    // What lies at a point of the panel.
    KorvaneTaskPanel::Hit HitTest(const QPoint& point, const KorvaneTaskPanelItem** item = nullptr) const;
    // The form's window while a form is shown.
    FormWindow* GetFormWindow() const { return m_formWindow; }
    // The window of a group's lasting control form; none when it has none.
    FormWindow* GetControlWindow(const utTaskPanelDlg& form) const;
    // A command item's text, as its tooltip shows it and as it stands where the item has no
    // icon: the main window's text of the command, else the table's text by its id; empty when
    // neither names it.
    QString CommandText(const KorvaneTaskPanelItem& item) const;

    // -- KorvaneTaskPanelHost
    bool CreateFormWindow(utTaskPanelDlg& form, int templateId, int& width, int& height) override;
    void DestroyFormWindow(utTaskPanelDlg& form) override;
    bool CreateControlWindow(utTaskPanelDlg& form, int templateId, int& width, int& height) override;
    void DestroyControlWindow(utTaskPanelDlg& form) override;
    void Reposition() override;
    void EnsureVisible(const KorvaneTaskPanelGroup& group) override;
    int GetContentHeight() const override { return m_contentHeight; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void LayOutWhereGroupsWent();
    // Scrolls the area to show a group of the last layout; none there, nothing happens.
    void ScrollToGroup(const KorvaneTaskPanelGroup* group);
    FormWindow* MakeFormWindow(utTaskPanelDlg& form, int templateId);
    static void ShowFormWindow(FormWindow& window, int& width, int& height);
    void WidenPaneFor(int formWidth);
    void PaintCaption(QPainter& painter, const GroupPlace& place);

    KorvaneToolbox& m_toolbox;
    std::vector<GroupPlace> m_places;
    FormWindow* m_formWindow = nullptr;
    std::vector<FormWindow*> m_controlWindows; // children of the panel, one a control form
    int m_contentHeight = 0;
    // The group to scroll to once the panel shows (compared, never followed, until it is found
    // among the places again).
    const KorvaneTaskPanelGroup* m_scrollWhenShown = nullptr;
};

// The scroll area that holds a toolbox's panel, as the pane's content.
QScrollArea* MakeTaskPanelArea(KorvaneToolbox& toolbox, QWidget* parent = nullptr);

// A toolbox of the main frame with its panel widget: the frame may go before the window or after
// it, so the toolbox takes its widget with it when it goes first (the widget never outlives the
// model it paints).
class QtToolbox : public KorvaneToolbox {
public:
    QtToolbox() = default;
    ~QtToolbox() override;
    // The scroll area with the panel, made on first asking; the pane it is put in owns it.
    QScrollArea* Area();
    // Its groups' icons where a toolbar has no bitmap strip: the drawings its text resource names
    // (resources/icons); a command whose drawing is missing or damaged gets none, and shows its text.
    CommandIcons LoadToolbarIcons(int toolbarId, int size) override;

private:
    QPointer<QScrollArea> m_area;
};
