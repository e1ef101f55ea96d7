#pragma once
// The layer list's window: a tree view without a header over the list's own rows, the columns
// shown in the order 1, 2, 0, 3. Its delegate never paints a highlight, draws the active layer's
// row bold (red while that layer is hidden) and fills the colour swatch; names are edited in
// place on an edit that keeps every key. The rules are uiLayerListCtrl's; this only shows them and
// hands it the clicks.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/uiLayerListCtrl.h"

// The rows of a layer list as a model of four columns.
class QtLayerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QtLayerListModel(const uiLayerListCtrl& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Reset();
    void RowChanged(int row);
    // The list's strip of ten 16 x 16 images.
    static const std::vector<QPixmap>& Images();

private:
    const uiLayerListCtrl& m_list;
};

class QtLayerListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QtLayerListDelegate(uiLayerListCtrl& list, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    uiLayerListCtrl& m_list;
};

class QtLayerListView : public QTreeView, public uiILayerListWindow {
    Q_OBJECT
public:
    // The view becomes the list's window; the list must outlive it.
    explicit QtLayerListView(uiLayerListCtrl& list, QWidget* parent = nullptr);
    ~QtLayerListView() override;

    uiLayerListCtrl& List() { return m_list; }
    // Makes the view for template list controls of the class "uiLayerListCtrl" in the windows of
    // the forms that hold a layer list (the docked layers view).
    static void Register();
    QtLayerListModel& Model() { return *m_model; }
    // What a chosen menu command or a posted command goes to, and who takes the focus for the 2D
    // view (none: menu 967 itself, the main window, no focus change).
    std::function<unsigned(const std::vector<unsigned>& greyed, const QPoint& at)> trackMenu;
    std::function<void(unsigned command)> postCommand;
    std::function<void()> focusCadView;

    void RowsReset() override;
    void RowChanged(int row) override;
    void EnsureRowVisible(int row) override;
    void StartRename(int row) override;
    void OpenColourPopup(int row, std::int32_t colour) override;
    unsigned TrackLayerMenu(const std::vector<unsigned>& greyed) override;
    void PostToMainWindow(unsigned command) override;
    void FocusCadView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitNameColumn();

    uiLayerListCtrl& m_list;
    QtLayerListModel* m_model;
};

// Registers the layer forms' templates (413, 420, 421, 422, 965), the forms of the new-layer and
// delete dialogs, and the widgets of the layer list and the current-layer box; calling it again
// does nothing.
void RegisterLayerWindows();

// The docked layers view's window: its form, made now and owned by the window, attached to the
// open job's layers (later jobs attach it as they open), in the background colour given (a
// COLORREF value, as the toolboxes' painters give theirs).
QWidget* MakeLayersViewWindow(std::uint32_t background, QWidget* parent = nullptr);
