#pragma once
// The toolpath lists' widget: a tree view over the rows of a uiToolpathListCtrl, one column with
// check boxes for the toolpath list, two without for the summary list. Its delegate draws the
// current toolpath's row bold, no highlight while the list is unfocused, and the 5 x 5 colour
// swatch; names are edited in place on an edit that keeps every key. Reordering runs on the view's
// own press, move and release (no system drag, whose nested loop nothing could drive offscreen):
// the dragged row's picture follows the cursor as an overlay and a black insert mark shows the
// target. The rules are the list's; this only shows them and hands it the user's actions.

#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "forms/toolpath/uiToolpathListCtrl.h"

class QtToolpathListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QtToolpathListDelegate(uiToolpathListCtrl& list, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    uiToolpathListCtrl& m_list;
};

class QtToolpathListView : public QTreeWidget, public uiIToolpathListWindow {
    Q_OBJECT
public:
    // The view becomes the list's window; the list must outlive it.
    explicit QtToolpathListView(uiToolpathListCtrl& list, QWidget* parent = nullptr);
    ~QtToolpathListView() override;

    // Makes the view for the template list controls of the classes "uiToolpathListCtrl" and
    // "uiToolpathSummaryListCtrl" in the windows of forms that hold toolpath lists.
    static void Register();
    uiToolpathListCtrl& List() { return m_list; }
    // The row the insert mark is at, -1 for none; whether the drag picture shows.
    int InsertMarkRow() const { return m_insertRow; }
    bool IsDragImageShown() const { return m_dragImage && m_dragImage->isVisible(); }
    // The check box of a row in viewport pixels.
    QRect CheckRect(int row) const;
    // The tool images by image index, 16 x 16.
    static const std::vector<QPixmap>& Images();

    void RowsReset() override;
    void RowChanged(int row) override;
    void SelectRow(int row) override;
    void StartLabelEdit(int row) override;
    bool IsListVisible() const override { return isVisible(); }
    utPixelPoint CursorPosition() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void Show(QTreeWidgetItem& item, const uiToolpathListRow& row);
    void ApplyBackground();
    void FitColumns();
    void BeginDrag(int row, const QPoint& at);
    void EndDrag();
    int RowAt(const QPoint& at) const;

    uiToolpathListCtrl& m_list;
    bool m_filling = false;
    bool m_pressed = false;
    int m_pressRow = -1;
    QPoint m_pressAt;
    QPoint m_hotSpot;
    QLabel* m_dragImage = nullptr;
    int m_insertRow = -1;
};

// Registers the toolpath forms' own widgets (the lists, the position form's model picture, the
// tool database tree); calling it again does nothing.
void RegisterToolpathListWidgets();
