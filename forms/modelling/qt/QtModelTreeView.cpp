/*
 * Shows a component list's own item tree in a Qt tree view and turns mouse, key, paint and tooltip
 * events into calls on the list. The model copies no items: its indexes carry bare item pointers,
 * so items may be added or removed only between BeginItemsChange and EndItemsChange. The delegate
 * paints a row at fixed offsets and HitAt reads points with the same offsets, so the two must
 * change together. A reorder runs from a press through moves past the drag distance to a release
 * or Escape, and the list decides which drops count. The view makes itself the list's window when
 * built and withdraws when destroyed.
 */
#include "forms/modelling/qt/QtModelTreeView.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <vector>

#include "app/CommonControls.h"
#include "app/qt/FormWindow.h"
#include "app/qt/uiAllKeysDialogEdit.h"
#include "forms/modelling/uiComponentTreeDialog.h"
#include "foundation/text/utStringTable.h"

namespace {

// Red sits in the lowest byte: 0x00C86432 gives red 50, green 100, blue 200.
QColor FromColourRef(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The combine modes' colours: Add, Subtract, Merge Highest, Merge Lowest, Multiply.
const QColor kModeColours[5] = {QColor(40, 150, 60), QColor(200, 60, 50), QColor(60, 90, 200), QColor(150, 80, 170),
                                QColor(210, 150, 30)};

} // namespace

// -- Model

QtModelTreeModel::QtModelTreeModel(uiModelTreeCtrl& list, QObject* parent) : QAbstractItemModel(parent), m_list(list) {}

// The tens of the picture are two sets of five: 0-4 draw one square, 5-9 two overlapping ones for
// a group, and the remainder by 5 picks colour and sign. Index 7 is thus a group in mode 2. The
// index must not be negative, as the remainder goes straight into the colour table.
QPixmap QtModelTreeModel::NodeImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const bool group = index >= 5;
    const int mode = index % 5;
    p.setPen(QColor(50, 50, 50));
    p.setBrush(kModeColours[mode]);
    if (group) {
        p.drawRect(QRect(1, 4, 9, 9));
        p.drawRect(QRect(5, 1, 9, 9));
    } else {
        p.drawRect(QRect(2, 2, 11, 11));
    }
    p.setPen(QPen(Qt::white, 2));
    const int c = group ? 9 : 7;
    // Modes 0 and 1 share this bar and mode 0 adds the upright one, which makes a plus and a
    // minus. Modes 2 and 3 draw the bar two pixels higher or lower instead, and mode 4 draws a
    // cross.
    if (mode == 0 || mode == 1)
        p.drawLine(c - 3, c + 1, c + 3, c + 1);
    if (mode == 0)
        p.drawLine(c, c - 2, c, c + 4);
    if (mode == 2)
        p.drawLine(c - 3, c - 1, c + 3, c - 1);
    if (mode == 3)
        p.drawLine(c - 3, c + 3, c + 3, c + 3);
    if (mode == 4) {
        p.drawLine(c - 2, c - 1, c + 2, c + 3);
        p.drawLine(c + 2, c - 1, c - 2, c + 3);
    }
    return pixmap;
}

// Any index other than kShownState gets the hidden picture, a grey eye with a stroke through it,
// so an unexpected value still draws something.
QPixmap QtModelTreeModel::StateImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const bool shown = index == ModelTreeItems::kShownState;
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(shown ? QColor(255, 255, 255) : QColor(200, 200, 200));
    p.drawEllipse(QRectF(1.5, 4.5, 12, 7));
    if (shown) {
        p.setBrush(QColor(30, 60, 140));
        p.drawEllipse(QRectF(5.5, 6, 4, 4));
    } else {
        p.drawLine(QPointF(2, 13), QPointF(13, 3));
    }
    return pixmap;
}

// Null stands for the invisible root: index() and rowCount() then turn to the top-level items. The
// index must come from this model, since the pointer is cast back without a check.
const ModelTreeItem* QtModelTreeModel::Item(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<const ModelTreeItem*>(index.internalPointer()) : nullptr;
}

QModelIndex QtModelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const ModelTreeItem* owner = Item(parent);
    const auto& list = owner ? owner->children : m_list.Items().Roots();
    if (column != 0 || row < 0 || size_t(row) >= list.size())
        return {};
    // The index stores the item's address but does not keep the item alive, which is why a removal
    // has to be wrapped in a model reset.
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex QtModelTreeModel::parent(const QModelIndex& child) const
{
    const ModelTreeItem* item = Item(child);
    if (!item || !item->parent)
        return {};
    // The row is the parent's place among its own siblings, not the child's row. Qt compares
    // indexes by row as well as pointer, so a wrong row here would break expanding and scrolling.
    return createIndex(m_list.Items().RowOf(*item->parent), 0, item->parent);
}

int QtModelTreeModel::rowCount(const QModelIndex& parent) const
{
    const ModelTreeItem* owner = Item(parent);
    return int(owner ? owner->children.size() : m_list.Items().Roots().size());
}

int QtModelTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Only the text goes through roles, and the editor starts from the same text as the row shows.
// Images, bold and highlight are read from the item by the delegate, so other roles stay empty.
QVariant QtModelTreeModel::data(const QModelIndex& index, int role) const
{
    const ModelTreeItem* item = Item(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(item->text);
    default: return {};
    }
}

bool QtModelTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const ModelTreeItem* item = Item(index);
    if (!item || role != Qt::EditRole)
        return false;
    // The list decides whether the new name is taken, and its answer goes back to Qt. No
    // dataChanged is emitted here; a row is refreshed through ItemChanged.
    return m_list.EndLabelEdit(*item, value.toString().toStdString());
}

// Rows can be edited only while the list has a label edit open, so StartLabelEdit must call
// BeginLabelEdit before it asks Qt for an editor. Rows are not marked selectable because the list
// keeps the selection itself.
Qt::ItemFlags QtModelTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.isValid() && m_list.IsEditingLabel())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// An item the tree does not find has a negative row and gives an invalid index, which Changed then
// ignores.
QModelIndex QtModelTreeModel::IndexOf(const ModelTreeItem& item) const
{
    const int row = m_list.Items().RowOf(item);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<ModelTreeItem*>(&item));
}

void QtModelTreeModel::Changed(const ModelTreeItem& item)
{
    const QModelIndex at = IndexOf(item);
    if (at.isValid())
        emit dataChanged(at, at);
}

// -- Delegate

QtModelTreeDelegate::QtModelTreeDelegate(uiModelTreeCtrl& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list)
{
}

void QtModelTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast holds only while the view uses QtModelTreeModel directly; a proxy model in between
    // would break it.
    const auto* model = static_cast<const QtModelTreeModel*>(index.model());
    const ModelTreeItem* item = model->Item(index);
    if (!item)
        return;
    const QRect r = option.rect;
    const QColor background = FromColourRef(m_list.GetBackgroundColour());
    painter->fillRect(r, background);
    // The 16 pixel images are centred in the row: at a height of 20 they start 2 pixels below its
    // top. HitAt counts x 0-17 as this image and 18-35 as the next one.
    painter->drawPixmap(r.left() + 1, r.top() + (r.height() - 16) / 2, QtModelTreeModel::StateImage(item->stateImage));
    painter->drawPixmap(r.left() + 19, r.top() + (r.height() - 16) / 2, QtModelTreeModel::NodeImage(item->image));
    QFont font = option.font;
    // Bold is set before the text is measured, so that the highlight is wide enough for the active
    // component's name.
    font.setBold(m_list.IsActiveItem(*item));
    painter->setFont(font);
    const QString text = QString::fromStdString(item->text);
    const QFontMetrics metrics(font);
    // Four extra pixels leave two on each side of the text: a name 50 pixels wide gets a box of 54
    // starting at 38, with its text at 40.
    QRect label(r.left() + 38, r.top(), metrics.horizontalAdvance(text) + 4, r.height());
    const bool selected = m_list.IsItemSelected(*item);
    const QPalette& palette = option.palette;
    // The colours come from the palette's Active group whatever the window's state, so the
    // selection looks the same when another window has the focus.
    painter->fillRect(label, selected ? palette.color(QPalette::Active, QPalette::Highlight) : background);
    painter->setPen(selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                             : palette.color(QPalette::Active, QPalette::WindowText));
    painter->drawText(label.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine, text);
}

QWidget* QtModelTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The editor made here must be a uiAllKeysDialogEdit, because setEditorData and setModelData
    // cast to it without a check.
    return MakeDelegateEditor(*const_cast<QtModelTreeDelegate*>(this), parent);
}

void QtModelTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<uiAllKeysDialogEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

// Closes the path of a rename: the editor's text goes to the model's setData, which hands it to
// the list's EndLabelEdit.
void QtModelTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<uiAllKeysDialogEdit*>(editor)->text(), Qt::EditRole);
}

// -- View

QtModelTreeView::QtModelTreeView(uiModelTreeCtrl& list, QWidget* parent)
    : QTreeView(parent), m_list(list), m_model(new QtModelTreeModel(list, this))
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // No click or key opens an editor by itself; editing starts only in StartLabelEdit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setModel(m_model);
    setItemDelegate(new QtModelTreeDelegate(list, this));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, FromColourRef(list.GetBackgroundColour()));
    setPalette(colours);
    // The list learns of its window only once model and delegate are set, so a call it makes on
    // the view finds them in place.
    m_list.SetWindow(this);
    ExpandGroups();
}

QtModelTreeView::~QtModelTreeView()
{
    // Another view may have become the list's window meanwhile, and its link must stay. The list
    // has to outlive the view, since it is used here.
    if (m_list.GetWindow() == this)
        m_list.SetWindow(nullptr);
    // The drag window has no parent widget to delete it. Without a drag the pointer is null and
    // the delete does nothing.
    delete m_dragWindow;
}

void QtModelTreeView::Register()
{
    FormWindow::RegisterCustomControl("uiModelTreeCtrl", [](const utDialogControl&, QWidget* parent) -> QWidget* {
        auto* window = qobject_cast<FormWindow*>(parent);
        auto* holder = window ? dynamic_cast<uiModelTreeHolder*>(window->Form()) : nullptr;
        // A null return means no view: the parent is no FormWindow, or its form holds no component
        // list.
        return holder ? new QtModelTreeView(holder->HeldModelTree(), parent) : nullptr;
    });
}

// Must be called before the items change and be paired with EndItemsChange, because the reset
// makes Qt drop the indexes that point at them.
void QtModelTreeView::BeginItemsChange()
{
    // The items may go: a press waiting to become a drag forgets its item.
    m_pressed = nullptr;
    m_pressing = false;
    m_model->Begin();
}

void QtModelTreeView::EndItemsChange()
{
    m_model->End();
    // A model reset leaves every branch collapsed, so the groups are opened again, and only after
    // the reset has ended.
    ExpandGroups();
    viewport()->update();
}

void QtModelTreeView::ExpandGroups()
{
    // Only the groups' items have children: expanding them alone spares a walk of every row.
    std::vector<const ModelTreeItem*> groups;
    for (const auto& item : m_list.Items().Roots())
        if (!item->children.empty())
            groups.push_back(item.get());
    // A group is expanded before its child groups are pushed. With a root B holding C and a leaf
    // E, and C holding a leaf D, B and then C are expanded while D and E never enter the stack.
    while (!groups.empty()) {
        const ModelTreeItem* group = groups.back();
        groups.pop_back();
        expand(m_model->IndexOf(*group));
        for (const auto& child : group->children)
            if (!child->children.empty())
                groups.push_back(child.get());
    }
}

void QtModelTreeView::ItemChanged(const ModelTreeItem& item) { m_model->Changed(item); }

void QtModelTreeView::EnsureItemVisible(const ModelTreeItem& item) { scrollTo(m_model->IndexOf(item)); }

void QtModelTreeView::StartLabelEdit(const ModelTreeItem& item)
{
    // This comes first because flags() reports rows as editable only once the list is in its label
    // edit; the list may also refuse.
    if (!m_list.BeginLabelEdit(item))
        return;
    const QModelIndex at = m_model->IndexOf(item);
    // AllEditTriggers forces the editor open although the view's own triggers are switched off.
    edit(at, QAbstractItemView::AllEditTriggers, nullptr);
}

utPixelPoint QtModelTreeView::CursorPosition() const
{
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}

bool QtModelTreeView::ScrollOneLine(bool up)
{
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    // The scroll bar keeps the value within its range, so at either end it stays unchanged and the
    // result is false. A caller can scroll until then.
    bar->setValue(before + (up ? -1 : 1));
    return bar->value() != before;
}

// Sets *item on every path, to null when the point is on no row. For a name 50 pixels wide, x 38
// to 91 is the label; the gap at 36-37, the space behind the name and the branch area at negative
// x all count as Row.
uiModelTreeHit QtModelTreeView::HitAt(const QPoint& point, const ModelTreeItem** item) const
{
    const QModelIndex index = indexAt(point);
    *item = m_model->Item(index);
    if (!*item)
        return uiModelTreeHit::Nowhere;
    const QRect r = visualRect(index);
    const int x = point.x() - r.left();
    if (x >= 0 && x < 18)
        return uiModelTreeHit::StateImage;
    if (x >= 18 && x < 36)
        return uiModelTreeHit::Image;
    const int width = fontMetrics().horizontalAdvance(QString::fromStdString((*item)->text)) + 4;
    return x >= 38 && x < 38 + width ? uiModelTreeHit::Label : uiModelTreeHit::Row;
}

void QtModelTreeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const ModelTreeItem* item = nullptr;
    const uiModelTreeHit hit = HitAt(at, &item);
    // A right click goes to the list even without an item and records no press, so it cannot begin
    // a drag.
    if (event->button() == Qt::RightButton) {
        m_list.OnRightClick(item);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Over a branch mark the view expands and collapses as usual.
    if (!item || (hit == uiModelTreeHit::Row && at.x() < visualRect(indexAt(at)).left()))
        QTreeView::mousePressEvent(event);
    // A click on a branch mark reaches the list too, as a Row hit, after the view has handled it.
    m_list.OnClick(item, hit);
    m_pressAt = at;
    // Only the node image and the label can start a drag; a press on the state image or beside the
    // name leaves nothing pressed.
    m_pressed = hit == uiModelTreeHit::Image || hit == uiModelTreeHit::Label ? item : nullptr;
    m_pressing = m_pressed != nullptr;
    event->accept();
}

QImage QtModelTreeView::DragPicture() const
{
    const QFontMetrics metrics(font());
    // The list chooses the lines and places them; this view only supplies the font's height and a
    // function that measures text.
    const uiModelTreeDragImage layout = m_list.BuildDragImage(metrics.height(), [&](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    });
    if (layout.lines.empty())
        return {};
    QImage picture(layout.width, layout.height, QImage::Format_RGB32);
    // A new QImage's pixels are uninitialised, so the fill is needed before anything is drawn.
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setFont(font());
    p.setPen(Qt::black);
    for (const uiModelTreeDragLine& line : layout.lines) {
        p.drawPixmap(line.iconX, line.iconY, QtModelTreeModel::NodeImage(line.image));
        p.drawText(QRect(line.textX, line.textY, layout.width - line.textX, metrics.height()),
                   Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(line.text));
    }
    return picture;
}

void QtModelTreeView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The distance adds both directions: with a start distance of 10, a move of 6 right and 4 down
    // begins the drag.
    if (m_pressing && !m_list.IsDragging() && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before asking the list, so a refused drag is not tried again on the next move of
        // the same press.
        m_pressing = false;
        if (m_list.BeginDrag(m_pressed)) {
            // With the mouse grabbed, the moves and the release still arrive when the cursor is
            // outside the view.
            grabMouse();
            m_dragWindow = new QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            m_dragWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_dragWindow->setPixmap(QPixmap::fromImage(DragPicture()));
            m_dragWindow->adjustSize();
        }
    }
    if (!m_list.IsDragging()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // The picture hangs 15 pixels below and right of the cursor.
    if (m_dragWindow) {
        m_dragWindow->move(viewport()->mapToGlobal(at) + QPoint(15, 15));
        m_dragWindow->show();
    }
    const ModelTreeItem* item = nullptr;
    HitAt(at, &item);
    const QRect row = item ? visualRect(m_model->IndexOf(*item)) : QRect();
    // The row's middle splits it: for a row at 40 with height 20, y 50 and below it on the screen
    // means the lower half.
    const bool lower = item && at.y() >= row.top() + row.height() / 2;
    const uiModelTreeCtrl::DragFeedback feedback = m_list.DragOver(item, lower, at.y(), viewport()->height());
    // For a row at 40 with height 20 the line goes to 40 before it or 60 after it, as bottom() is
    // 59. A row that is no target hides the line with -1; off the rows the last line stays.
    if (item)
        m_insertLineY = feedback.target ? (feedback.after ? row.bottom() + 1 : row.top()) : -1;
    viewport()->setCursor(feedback.cursor == uiModelTreeCtrl::kDropCursor ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    viewport()->update();
    event->accept();
}

// Undoes the grab, picture, line and cursor before telling the list, so that the list's answer,
// such as moving items, meets a view no longer in a drag. The point matters only for a drop.
void QtModelTreeView::EndDrag(const QPoint& at, bool drop)
{
    releaseMouse();
    // The QPointer turns null by itself here, so DragWindow() returns none afterwards.
    delete m_dragWindow;
    m_insertLineY = -1;
    viewport()->unsetCursor();
    viewport()->update();
    if (!drop) {
        m_list.CancelDrag();
        return;
    }
    const ModelTreeItem* item = nullptr;
    HitAt(at, &item);
    const QRect row = item ? visualRect(m_model->IndexOf(*item)) : QRect();
    // A drop off the rows passes a null item and false, leaving the decision to the list.
    m_list.EndDrag(item, item && at.y() >= row.top() + row.height() / 2);
}

void QtModelTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the wait for a drag, but only the left one drops a drag that is
    // running.
    m_pressing = false;
    m_pressed = nullptr;
    if (m_list.IsDragging() && event->button() == Qt::LeftButton) {
        EndDrag(event->position().toPoint(), true);
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so the list hears of that click here alone. The base
// class is not called, which keeps Qt from expanding or collapsing the row.
void QtModelTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const ModelTreeItem* item = nullptr;
    const uiModelTreeHit hit = HitAt(event->position().toPoint(), &item);
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        m_list.OnDoubleClick(item, hit, event->button() == Qt::LeftButton);
    event->accept();
}

void QtModelTreeView::keyPressEvent(QKeyEvent* event)
{
    int key = 0;
    switch (event->key()) {
    case Qt::Key_PageUp: key = uiModelTreeCtrl::kKeyPageUp; break;
    case Qt::Key_PageDown: key = uiModelTreeCtrl::kKeyPageDown; break;
    case Qt::Key_Up: key = uiModelTreeCtrl::kKeyUp; break;
    case Qt::Key_Down: key = uiModelTreeCtrl::kKeyDown; break;
    case Qt::Key_Delete: key = uiModelTreeCtrl::kKeyDelete; break;
    case Qt::Key_Escape:
        if (m_list.IsDragging())
            EndDrag({}, false);
        break;
    default: break;
    }
    // Every key reaches the list, unmapped ones and Escape as 0. The base class is left out, so
    // Qt's own key navigation does not run beside the list's.
    m_list.OnKey(key);
    event->accept();
}

void QtModelTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
}

void QtModelTreeView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, since the hint text and the insert line have to lie on top of
    // them.
    QTreeView::paintEvent(event);
    QPainter painter(viewport());
    if (m_list.Items().IsEmpty() && viewport()->height() > 30) {
        std::string text;
        LookupString(uiModelTreeCtrl::kEmptyListText, text);
        const QString shown = QString::fromStdString(text);
        if (fontMetrics().height() <= viewport()->height()) {
            painter.setPen(FromColourRef(ScaleColour(m_list.GetBackgroundColour(), 0.75, true)));
            painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
        }
    }
    // Zero is a real position, above a row at the very top; only -1 means no line.
    if (m_insertLineY >= 0) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(0, m_insertLineY, viewport()->width(), m_insertLineY);
    }
}

// Answers tooltips from the list's text for the part of the row under the cursor, and an empty
// text takes down a tip still showing. Returning true keeps Qt from asking the delegate for its
// own tip.
bool QtModelTreeView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ModelTreeItem* item = nullptr;
        const uiModelTreeHit hit = HitAt(help->pos(), &item);
        const std::string text = m_list.TooltipText(item, hit);
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(text).replace("\r\n", "\n"), this, {},
                               uiModelTreeCtrl::kTipShownMs);
        return true;
    }
    return QTreeView::viewportEvent(event);
}
