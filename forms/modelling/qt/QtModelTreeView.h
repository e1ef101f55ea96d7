#pragma once
// The component list's window: a tree view in NoSelection mode over the list's own items. Its
// delegate draws the selection from the nodes' flags (highlight colours, bold for the active
// component); an empty list shows text 829 centred, dimmed. Reordering is our own mouse
// handling (press, move, release with capture) with an insert line and a drag picture in a
// frameless window: the drop never leaves the list. The rules are uiModelTreeCtrl's.

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "forms/modelling/uiModelTreeCtrl.h"

#include <QLabel>

class QtModelTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit QtModelTreeModel(uiModelTreeCtrl& list, QObject* parent = nullptr);
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ModelTreeItem* Item(const QModelIndex& index) const;
    QModelIndex IndexOf(const ModelTreeItem& item) const;
    void Begin() { beginResetModel(); }
    void End() { endResetModel(); }
    void Changed(const ModelTreeItem& item);
    // The 16 x 16 images: 0-9 by kind and mode; the state images 1 hidden and 2 shown.
    static QPixmap NodeImage(int index);
    static QPixmap StateImage(int index);

private:
    uiModelTreeCtrl& m_list;
};

class QtModelTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QtModelTreeDelegate(uiModelTreeCtrl& list, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    uiModelTreeCtrl& m_list;
};

class QtModelTreeView : public QTreeView, public uiIModelTreeWindow {
    Q_OBJECT
public:
    explicit QtModelTreeView(uiModelTreeCtrl& list, QWidget* parent = nullptr);
    ~QtModelTreeView() override;

    // Makes the view for template list controls of the class "uiModelTreeCtrl" in the windows
    // of the forms that hold a component list (the component tree pane).
    static void Register();
    QtModelTreeModel& Model() { return *m_model; }
    uiModelTreeCtrl& List() { return m_list; }
    // The drag picture's window while a drag runs (none otherwise).
    QWidget* DragWindow() const { return m_dragWindow.data(); }
    // The drag picture of the selected nodes in the view's font.
    QImage DragPicture() const;
    // Where a viewport point falls on its row.
    uiModelTreeHit HitAt(const QPoint& point, const ModelTreeItem** item) const;

    void BeginItemsChange() override;
    void EndItemsChange() override;
    void ItemChanged(const ModelTreeItem& item) override;
    void EnsureItemVisible(const ModelTreeItem& item) override;
    void StartLabelEdit(const ModelTreeItem& item) override;
    utPixelPoint CursorPosition() const override;
    bool ScrollOneLine(bool up) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void EndDrag(const QPoint& at, bool drop);
    void ExpandGroups();

    uiModelTreeCtrl& m_list;
    QtModelTreeModel* m_model;
    QPoint m_pressAt;
    const ModelTreeItem* m_pressed = nullptr;
    bool m_pressing = false;
    QPointer<QLabel> m_dragWindow;
    int m_insertLineY = -1;
};
