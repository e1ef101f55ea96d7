/*
 * Shows a uiLayerListCtrl in a tree view. The model keeps no copy and reads the list's rows when
 * Qt asks, the delegate paints them and hands a finished rename to the list, and the view forwards
 * mouse clicks. In the other direction the view registers itself as the list's window, through
 * which rows are refreshed, renames started and popups opened. The end of the code registers the
 * layer windows and dialogs with the form system and builds the layers view, whose form must
 * outlive the widgets that use it.
 */
#include "app/qt/QtLayerListView.h"

#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtColourRef.h"
#include "app/qt/QtLayerCheckList.h"
#include "app/qt/QtMenuData.h"
#include "app/qt/QtPopupMenu.h"
#include "app/qt/uiAllKeysDialogEdit.h"
#include "app/qt/uiLayerPickerBox.h"
#include "app/qt/utColourPopup.h"
#include "app/uiLayerDialogForms.h"
#include "app/uiLayerManagementDialog.h"
#include "app/uiLayerSelection.h"
#include "app/uiLayersViewForm.h"
#include "document/KorvaneCadDoc.h"
#include "document/uiLayerDeleteDialog.h"
#include "document/uiLayerNewDialog.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Draws one 16 by 16 image of the strip. Indices 0 to 3 are read as bits, 1 for visible and 2 for
// locked, so 3 is an open eye with a padlock and 2 a struck-out eye with one. Sheets are taken as
// active from kLayerActiveEmptyImage up, so the inactive sheet constants must stay below it.
QPixmap Image(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (index <= 3) {
        // An eye, open when visible; a padlock beside it when locked.
        const bool visible = (index & 1) != 0;
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(visible ? QColor(255, 255, 255) : QColor(200, 200, 200));
        p.drawEllipse(QRectF(1.5, 4.5, 11, 7));
        if (visible) {
            p.setBrush(QColor(30, 60, 140));
            p.drawEllipse(QRectF(5, 6, 4, 4));
        } else {
            p.drawLine(QPointF(2, 13), QPointF(12, 3));
        }
        if (index & 2) {
            p.setPen(QPen(QColor(120, 80, 0), 1));
            p.setBrush(QColor(230, 180, 40));
            p.drawRect(QRectF(10.5, 9.5, 5, 5));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, so this is the half circle of the
            // padlock's shackle.
            p.drawArc(QRectF(11, 6.5, 4, 5), 0, 180 * 16);
        }
    } else if (index == kLayerColourFrameImage) {
        p.setPen(QColor(50, 50, 50));
        p.drawRect(QRect(2, 4, 10, 7));
    } else if (index == kLayerMenuImage) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        const QPointF arrow[3] = {{4, 6}, {12, 6}, {8, 10}};
        p.drawPolygon(arrow, 3);
    } else {
        // A sheet, filled for a layer with objects, with a green mark for the active layer.
        const bool active = index >= kLayerActiveEmptyImage;
        const bool objects = index == kLayerInactiveImage || index == kLayerActiveImage;
        p.setPen(QColor(70, 70, 70));
        p.setBrush(objects ? QColor(150, 180, 220) : QColor(250, 250, 250));
        p.drawRect(QRectF(2.5, 2.5, 10, 11));
        if (active) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 160, 40));
            p.drawEllipse(QRectF(9, 9, 6, 6));
        }
    }
    return pixmap;
}

} // namespace

// -- Model

QtLayerListModel::QtLayerListModel(const uiLayerListCtrl& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
}

// The strip is drawn once, at the first call, which must come after the application object exists
// because pixmaps need it. Positions equal the image constants and kLayerMenuImage is the last, so
// a constant above it would need the loop extended. Callers index the result without a check.
const std::vector<QPixmap>& QtLayerListModel::Images()
{
    static const std::vector<QPixmap> images = [] {
        std::vector<QPixmap> strip;
        for (int i = 0; i <= kLayerMenuImage; ++i)
            strip.push_back(Image(i));
        return strip;
    }();
    return images;
}

// The table is flat: a valid parent is a row, and rows have no children.
int QtLayerListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list.RowCount(); }

int QtLayerListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant QtLayerListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // The row is checked against the list as it is now, since the list can shrink before the view
    // has been told.
    if (!index.isValid() || row < 0 || row >= m_list.RowCount())
        return {};
    const uiLayerListRow& shown = m_list.Rows()[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == uiLayerListCtrl::kNameColumn ? QVariant(QString::fromStdString(shown.name))
                                                              : QVariant();
    case Qt::DecorationRole: {
        // The column that is neither name, state nor colour keeps this menu arrow.
        int image = kLayerMenuImage;
        switch (index.column()) {
        case uiLayerListCtrl::kNameColumn: image = shown.nameImage; break;
        case uiLayerListCtrl::kStateColumn: image = shown.stateImage; break;
        case uiLayerListCtrl::kColourColumn: image = kLayerColourFrameImage; break;
        default: break;
        }
        return Images()[size_t(image)];
    }
    default: return {};
    }
}

Qt::ItemFlags QtLayerListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // Without this flag Qt refuses to open an editor, so StartRename has no effect while the list
    // disallows label edits.
    if (index.column() == uiLayerListCtrl::kNameColumn && m_list.AllowsLabelEdit())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// The rows live in the list, so there is nothing to load: the pair of calls makes the views drop
// their old indexes and read again.
void QtLayerListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// A negative row means all rows: with 5 rows, -1 reports 0 to 4. An empty list returns early, as
// its last row would be -1.
void QtLayerListModel::RowChanged(int row)
{
    if (m_list.RowCount() == 0)
        return;
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? m_list.RowCount() - 1 : row;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// -- Delegate

QtLayerListDelegate::QtLayerListDelegate(uiLayerListCtrl& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list)
{
}

void QtLayerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The option is const, so state, font and colour are changed in a copy. Red is tested inside
    // the active-row branch, so a hidden layer that is not active keeps the normal text colour.
    QStyleOptionViewItem plain(option);
    // No row is ever drawn highlighted: the name image tells the active layer.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const int row = index.row();
    if (m_list.IsActiveRow(row)) {
        plain.font.setWeight(QFont::Bold);
        if (m_list.IsActiveHiddenRow(row))
            plain.palette.setColor(QPalette::Text, QColor(255, 0, 0));
    }
    if (index.column() == uiLayerListCtrl::kNameColumn) {
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    // The small columns: the image at the cell's top-left corner, then the swatch over the frame.
    const QVariant image = index.data(Qt::DecorationRole);
    // These cells bypass the base class, so the bold font and the red text have no effect on them.
    if (image.canConvert<QPixmap>())
        painter->drawPixmap(option.rect.topLeft(), image.value<QPixmap>());
    if (index.column() == uiLayerListCtrl::kColourColumn) {
        // The swatch rectangle is relative to the cell's corner, and is filled after the frame
        // image so that the colour lies on top.
        const utRect& swatch = uiLayerListCtrl::kSwatch;
        painter->fillRect(
            QRect(option.rect.left() + swatch.left, option.rect.top() + swatch.top, swatch.Width(), swatch.Height()),
            QColorOfRef(std::uint32_t(m_list.RowColour(row))));
    }
}

// The editor must be a uiAllKeysDialogEdit, because setEditorData and setModelData cast to that
// type without a check.
QWidget* QtLayerListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The edit keeps Enter and Esc for itself: they end the edit here.
    return MakeDelegateEditor(*const_cast<QtLayerListDelegate*>(this), parent);
}

void QtLayerListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<uiAllKeysDialogEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

// The text goes to the list and not through the model, which has no setData; the list's own row
// name decides what is shown afterwards.
void QtLayerListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    m_list.EndRename(index.row(), static_cast<uiAllKeysDialogEdit*>(editor)->text().toStdString());
}

// -- View

QtLayerListView::QtLayerListView(uiLayerListCtrl& list, QWidget* parent)
    : QTreeView(parent), m_list(list), m_model(new QtLayerListModel(list, this))
{
    setModel(m_model);
    setItemDelegate(new QtLayerListDelegate(list, this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    // Selection and Qt's edit triggers are off, so a click does nothing by itself: the list
    // decides what it means and StartRename is the way into an edit.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(false);
    // The header raises any smaller width to its minimum, so the minimum is lowered before the
    // small columns are sized.
    header()->setMinimumSectionSize(uiLayerListCtrl::kSmallColumnWidth);
    // Widths are set by logical column and stay with it when sections move. The moves below fill
    // the places from the left: starting from 0, 1, 2, 3, moving column 1 to the front gives 1, 0,
    // 2, 3, and moving column 2 to the second place gives 1, 2, 0, 3.
    for (int column : {1, 2, 3})
        header()->resizeSection(column, uiLayerListCtrl::kSmallColumnWidth);
    // Shown as 1, 2, 0, 3.
    for (int visual = 0; visual < 4; ++visual)
        header()->moveSection(header()->visualIndex(uiLayerListCtrl::kShownOrder[visual]), visual);
    FitNameColumn();
    // Esc ends the edit without a name: the list forgets its edit.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // A committed edit reaches EndRename through setModelData, so just the reverted
                // one is reported here, with no name.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    m_list.EndRename(currentIndex().row(), std::nullopt);
            });
    // Registered last, when the model and header are in place for any call the list makes.
    m_list.SetWindow(this);
}

QtLayerListView::~QtLayerListView()
{
    // Another view may have taken over the list in the meantime; its registration is left as it
    // is.
    if (m_list.GetWindow() == this)
        m_list.SetWindow(nullptr);
}

// Gives the name column the viewport's width less the margin, but at least 16 pixels in a very
// narrow view. It runs again after each resize because the header does not stretch a section
// itself.
void QtLayerListView::FitNameColumn()
{
    header()->resizeSection(uiLayerListCtrl::kNameColumn,
                            std::max(16, viewport()->width() - uiLayerListCtrl::kNameColumnMargin));
}

void QtLayerListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitNameColumn();
}

void QtLayerListView::RowsReset() { m_model->Reset(); }

void QtLayerListView::RowChanged(int row) { m_model->RowChanged(row); }

void QtLayerListView::EnsureRowVisible(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        scrollTo(m_model->index(row, uiLayerListCtrl::kNameColumn));
}

// Opens the name editor on a row; one outside the list has no valid index and is ignored. The row
// is made current first because the handler for a cancelled edit reads the current row.
// AllEditTriggers forces the edit although the view's own triggers are off.
void QtLayerListView::StartRename(int row)
{
    const QModelIndex index = m_model->index(row, uiLayerListCtrl::kNameColumn);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void QtLayerListView::OpenColourPopup(int row, std::int32_t colour)
{
    // The cell's rectangle is in viewport coordinates, so the viewport and not the view maps it to
    // the screen.
    const QRect cell = visualRect(m_model->index(row, uiLayerListCtrl::kColourColumn));
    auto* popup = new utColourPopup(
        std::uint32_t(colour), utColourPopup::kDefaultColour,
        [this, row](std::uint32_t chosen) { m_list.OnColourChosen(row, std::int32_t(chosen)); }, this);
    popup->Popup(viewport()->mapToGlobal(cell.topLeft()));
}

// Shows the layer menu by the mouse and waits for the answer. The result is the command id, or 0
// when the menu was dismissed or has no items. A trackMenu callback, when set, replaces the whole
// menu and gets the greyed ids and the position.
unsigned QtLayerListView::TrackLayerMenu(const std::vector<unsigned>& greyed)
{
    const QPoint at = QCursor::pos() + QPoint(2, 2);
    if (trackMenu)
        return trackMenu(greyed, at);
    utPopupMenuState state;
    for (unsigned id : greyed)
        state.greyed.push_back(int(id));
    const std::vector<QtMenuItem> items = LoadMenuItems(uiLayerListCtrl::kMenuId);
    if (items.empty())
        return 0;
    // The first menu of the resource is the one shown.
    std::unique_ptr<QMenu> menu =
        BuildPopupMenu(items.front().items.empty() ? items : items.front().items, state, this);
    QAction* chosen = menu->exec(at);
    // The action belongs to the menu, so its id is read while the menu still exists.
    return chosen ? chosen->data().toUInt() : 0;
}

void QtLayerListView::PostToMainWindow(unsigned command)
{
    // A postCommand callback takes the place of the main window; the two never both get the
    // command.
    if (postCommand)
        postCommand(command);
    else
        PostMainWindowCommand(int(command));
}

void QtLayerListView::FocusCadView()
{
    // There is no fallback here: without a callback the focus stays where it is.
    if (focusCadView)
        focusCadView();
}

// The base class is not called, so Qt neither moves the current row nor starts a drag, and the
// focus has to be taken by hand. A click below the last row is still reported, with row -1 and
// column -1.
void QtLayerListView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (event->button() == Qt::LeftButton)
        m_list.OnLeftClick(row, index.isValid() ? index.column() : -1);
    else if (event->button() == Qt::RightButton)
        m_list.OnRightClick(row);
    event->accept();
}

// Qt delivers the first click of the pair as an ordinary press, so the list has already had
// OnLeftClick or OnRightClick when this arrives. The flag tells the left button from the right.
void QtLayerListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        m_list.OnDoubleClick(index.isValid() ? index.row() : -1, event->button() == Qt::LeftButton);
    event->accept();
}

void QtLayerListView::Register()
{
    FormWindow::RegisterCustomControl("uiLayerListCtrl", [](const utDialogControl&, QWidget* parent) -> QWidget* {
        auto* window = qobject_cast<FormWindow*>(parent);
        auto* holder = window ? dynamic_cast<uiLayerListHolder*>(window->Form()) : nullptr;
        // The form must be a uiLayerListHolder, since the view works on the list that form holds;
        // with any other parent or form no control is made.
        return holder ? new QtLayerListView(holder->HeldLayerList(), parent) : nullptr;
    });
}

// Ties template ids and control class names to the code that makes them. MakeLayersViewWindow
// calls this each time it runs, so registering must bear being repeated.
void RegisterLayerWindows()
{
    uiLayerSelection::Register();
    uiLayerManagementDialog::Register();
    uiLayersViewForm::Register();
    RegisterLayerDialogTemplates();
    // The factories cast the dialog without a check, so each template id must be used with its own
    // dialog class alone.
    RegisterModalForm(uiLayerNewDialog::TemplateId, [](utModalDialog& dialog) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiLayerNewForm>(static_cast<uiLayerNewDialog&>(dialog));
    });
    RegisterModalForm(uiLayerDeleteDialog::TemplateId, [](utModalDialog& dialog) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiLayerDeleteForm>(static_cast<uiLayerDeleteDialog&>(dialog));
    });
    RegisterModalForm(
        uiLayerComboDropdownDialog::kTemplateId, [](utModalDialog& dialog) -> std::unique_ptr<utTaskPanelDlg> {
            return std::make_unique<uiLayerComboDropdownForm>(static_cast<uiLayerComboDropdownDialog&>(dialog));
        });
    QtLayerListView::Register();
    QtLayerCheckList::Register();
    uiLayerPickerBox::Register();
}

namespace {

// Holds a form for a window and deletes it when the window deletes its children.
class FormKeeper : public QObject {
public:
    FormKeeper(std::unique_ptr<utTaskPanelDlg> form, QObject* window) : QObject(window), m_form(std::move(form)) {}

private:
    std::unique_ptr<utTaskPanelDlg> m_form;
};

} // namespace

// Builds the layers view and returns null when the window cannot be built or initialised. The
// colour and the active document's layers are given to the form before the window exists, so they
// are there when InitDialog runs; without an active document the form stays unattached.
QWidget* MakeLayersViewWindow(std::uint32_t background, QWidget* parent)
{
    RegisterLayerWindows();
    auto form = std::make_unique<uiLayersViewForm>();
    form->SetBackgroundColour(background);
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive())
        form->AttachTo(&job->GetLayers());
    auto* window = new FormWindow(*form, uiLayersViewForm::kTemplateId, parent);
    // The form goes with its window, once the window's widgets (the list's view among them, which
    // speaks to the form's list to the last) are gone: a window emits `destroyed` before it deletes
    // its children, but deletes them in the order they came, so a keeper made after them goes last.
    new FormKeeper(std::move(form), window);
    if (!window->IsBuilt() || !window->InitDialog()) {
        // Deleting the window also deletes the keeper, its child, and with it the form, so this
        // path needs no other cleanup.
        delete window;
        return nullptr;
    }
    return window;
}
