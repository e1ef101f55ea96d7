/*
 * Shows a uiToolpathListCtrl as a Qt tree of flat rows and reports clicks, ticks, edits and drags
 * back to it. The list holds the data; RowsReset, RowChanged and SelectRow bring its state into
 * the items, with m_filling raised so that itemChanged and currentItemChanged are not taken for
 * the user's doing. A drag runs from press through move to release and drives the list's
 * BeginDrag, DragOver and Drop. The delegate adds the bold current row and the colour swatch and
 * hands an edited name to the list. The registration at the end also covers the other two widgets.
 */
#include "forms/toolpath/qt/QtToolpathListView.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/CommonControls.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtColourRef.h"
#include "app/qt/uiAllKeysDialogEdit.h"
#include "forms/toolpath/qt/QtModelZPicture.h"
#include "forms/toolpath/qt/QtToolDatabaseTree.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/uiToolpathFormHooks.h"

namespace {

// The drag picture's transparency key.
const QColor kDragKey(0, 255, 0);

// A tool silhouette: shank, body and a tip by the image's kind.
QPixmap Image(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(6.5, 0.5, 3, 5)); // shank
    p.setBrush(index == 0 ? QColor(160, 160, 160) : QColor(120, 150, 200));
    switch (index) {
    case 1: // ball nose
        p.drawRect(QRectF(4.5, 5.5, 7, 6));
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so a
        // start and a span of 180 degrees give the lower half of the circle.
        p.drawChord(QRectF(4.5, 8.5, 7, 7), 180 * 16, 180 * 16);
        break;
    case 4: // V-bit
    case 5: // engraving
    case 10: {
        const QPointF v[3] = {{3.5, 5.5}, {12.5, 5.5}, {8, 15}};
        p.drawPolygon(v, 3);
        break;
    }
    case 7: { // drill
        p.drawRect(QRectF(5.5, 5.5, 5, 7));
        const QPointF v[3] = {{5.5, 12.5}, {10.5, 12.5}, {8, 15.5}};
        p.drawPolygon(v, 3);
        break;
    }
    case 9: // form tool
        p.drawRect(QRectF(3.5, 5.5, 9, 4));
        p.drawEllipse(QRectF(4.5, 9.5, 7, 6));
        break;
    default: // end mills and the rest
        p.drawRoundedRect(QRectF(4.5, 5.5, 7, 10), index == 3 || index == 6 || index == 11 ? 2 : 0, 2);
        break;
    }
    return pixmap;
}

int RowOf(const QModelIndex& index) { return index.isValid() ? index.row() : -1; }

} // namespace

// -- Delegate

QtToolpathListDelegate::QtToolpathListDelegate(uiToolpathListCtrl& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list)
{
}

void QtToolpathListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The option is const, so a copy carries the changes. A view without focus drops the selected
    // state, which leaves the bold font to mark the current row.
    QStyleOptionViewItem shown(option);
    const int row = RowOf(index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view && !view->hasFocus())
        shown.state &= ~QStyle::State_Selected;
    if (m_list.IsCurrentRow(row))
        shown.font.setBold(true);
    // The base paints first, or it would cover the swatch.
    QStyledItemDelegate::paint(painter, shown, index);
    if (index.column() != 0)
        return;
    if (const std::optional<uint32_t> colour = m_list.SwatchColour(row)) {
        const utPixelPoint offset = m_list.SwatchOffset();
        const QRect swatch(option.rect.left() + offset.x, option.rect.top() + offset.y, 5, 5);
        painter->save();
        painter->fillRect(swatch, QColorOfRef(*colour));
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        // drawRect on a 4 by 4 rectangle covers pixels 0 to 4, so the outline lands on the border
        // of the 5 by 5 fill.
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

QWidget* QtToolpathListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The edit keeps Enter and Esc for itself: they end the edit here.
    return MakeDelegateEditor(*const_cast<QtToolpathListDelegate*>(this), parent);
}

void QtToolpathListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<uiAllKeysDialogEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void QtToolpathListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    // The list renames the toolpath; its notification rewrites the label. A refused name leaves
    // the row as it was.
    m_list.EndLabelEdit(static_cast<uiAllKeysDialogEdit*>(editor)->text().toStdString());
}

// -- View

QtToolpathListView::QtToolpathListView(uiToolpathListCtrl& list, QWidget* parent) : QTreeWidget(parent), m_list(list)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setColumnCount(list.ColumnCount());
    setHeaderHidden(list.ColumnCount() == 1);
    if (list.ColumnCount() > 1)
        setHeaderLabels({QString::fromStdString(LoadStringId(uiToolpathListCtrl::kHeaderString)), QString()});
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // The columns take the client width between them: nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(16, 16));
    setItemDelegate(new QtToolpathListDelegate(list, this));
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // The updating flag: the view's own changes of the rows are no user's.
        if (m_filling || column != 0 || !m_list.HasChecks())
            return;
        m_list.OnCheckChanged(indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    // The last argument tells the list whether the left button was down, which separates a click
    // from a change by keyboard.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (!m_filling && item)
            m_list.OnRowSelected(indexOfTopLevelItem(item), QApplication::mouseButtons() & Qt::LeftButton);
    });
    // closeEditor comes after both a commit and a cancel. After a commit setModelData has already
    // handed over the text, so the empty answer is sent only if the list still reports an edit.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint) {
                if (m_list.IsEditing())
                    m_list.EndLabelEdit(std::nullopt);
            });
    m_list.SetWindow(this);
}

QtToolpathListView::~QtToolpathListView()
{
    if (m_list.GetWindow() == this)
        m_list.SetWindow(nullptr);
}

const std::vector<QPixmap>& QtToolpathListView::Images()
{
    // Built at the first call and kept, since QPixmap needs the application to exist first. The
    // strip has one picture for each entry of kImageIcons, so an image number from the list
    // indexes it directly.
    static const std::vector<QPixmap> images = [] {
        std::vector<QPixmap> strip;
        for (int i = 0; i < int(std::size(uiToolpathListCtrl::kImageIcons)); ++i)
            strip.push_back(Image(i));
        return strip;
    }();
    return images;
}

void QtToolpathListView::Show(QTreeWidgetItem& item, const uiToolpathListRow& row)
{
    // Called from RowsReset, this saves true and restores true, so the caller's mute lasts to its
    // own end; restoring plain false would let later changes through.
    const bool filling = std::exchange(m_filling, true);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_list.HasChecks())
        flags |= Qt::ItemIsUserCheckable;
    // Rewriting a row during an edit keeps it editable; the next rewrite after the edit takes the
    // flag away.
    if (m_list.IsEditing())
        flags |= Qt::ItemIsEditable;
    item.setFlags(flags);
    item.setText(0, QString::fromStdString(row.name));
    item.setIcon(0, QIcon(Images()[size_t(row.image)]));
    // Qt draws a check box as soon as an item has a check state, so a list without checks sets
    // none.
    if (m_list.HasChecks())
        item.setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    if (m_list.ColumnCount() > 1)
        item.setText(1, QString::fromStdString(row.time));
    m_filling = filling;
}

void QtToolpathListView::RowsReset()
{
    const bool filling = std::exchange(m_filling, true);
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> items;
    for (const uiToolpathListRow& row : m_list.Rows()) {
        auto* item = new QTreeWidgetItem;
        Show(*item, row);
        items.push_back(item);
    }
    addTopLevelItems(items);
    setUpdatesEnabled(true);
    ApplyBackground();
    m_filling = filling;
}

void QtToolpathListView::RowChanged(int row)
{
    // A negative row stands for the list as a whole: the background is taken again and the
    // viewport repainted.
    if (row < 0) {
        ApplyBackground();
        viewport()->update();
        return;
    }
    if (QTreeWidgetItem* item = topLevelItem(row); item && row < m_list.RowCount())
        Show(*item, m_list.Rows()[size_t(row)]);
}

void QtToolpathListView::SelectRow(int row)
{
    const bool filling = std::exchange(m_filling, true);
    QTreeWidgetItem* item = topLevelItem(row);
    // A row without an item, such as -1, passes null, which leaves no current item. The whole
    // viewport is repainted below because the delegate's bold mark may have moved.
    setCurrentItem(item);
    if (item)
        scrollToItem(item);
    viewport()->update();
    m_filling = filling;
}

void QtToolpathListView::StartLabelEdit(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    const bool filling = std::exchange(m_filling, true);
    // Qt refuses to edit an item without this flag. Setting it raises itemChanged, hence the mute,
    // which ends before the editor opens.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setCurrentItem(item);
    m_filling = filling;
    editItem(item, 0);
}

utPixelPoint QtToolpathListView::CursorPosition() const
{
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}

void QtToolpathListView::ApplyBackground()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColorOfRef(m_list.GetBackgroundColour()));
    setPalette(palette);
}

void QtToolpathListView::FitColumns()
{
    const std::vector<int> widths = m_list.ColumnWidths(viewport()->width());
    for (size_t i = 0; i < widths.size() && int(i) < columnCount(); ++i)
        setColumnWidth(int(i), std::max(widths[i], 0));
}

void QtToolpathListView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

int QtToolpathListView::RowAt(const QPoint& at) const { return RowOf(indexAt(at)); }

QRect QtToolpathListView::CheckRect(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || !m_list.HasChecks())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item, 0);
    option.rect = visualRect(index);
    // The style places the box next to the icon and the text, so these features have to match what
    // Show puts on the item; otherwise the rectangle would not lie over the box on screen.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                       QStyleOptionViewItem::HasDisplay;
    option.checkState = item->checkState(0);
    option.index = index;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void QtToolpathListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int row = RowAt(at);
    // A right click selects the row itself and skips the base class, and it arms no drag; on empty
    // space the list gets -1.
    if (event->button() == Qt::RightButton) {
        if (row >= 0)
            setCurrentItem(topLevelItem(row));
        m_list.OnItemRightClick(row);
        return;
    }
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    // A press on the check box can still begin a drag, but it is not reported as a click on the
    // row.
    m_pressed = true;
    m_pressRow = row;
    m_pressAt = at;
    if (!CheckRect(row).contains(at))
        m_list.OnItemClick(row);
}

void QtToolpathListView::BeginDrag(int row, const QPoint& at)
{
    if (!m_list.BeginDrag(row))
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    const QRect rect = visualItemRect(item);
    // The row's picture on the transparency key, the name at x = 18.
    QPixmap picture(rect.size());
    picture.fill(kDragKey);
    {
        QPainter p(&picture);
        p.setPen(Qt::black);
        p.setFont(font());
        p.drawText(QRect(18, 0, rect.width() - 18, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, item->text(0));
    }
    picture.setMask(picture.createMaskFromColor(kDragKey, Qt::MaskInColor));
    // The hot spot keeps the picture under the pointer where it was taken. Pressing at (30, 45) on
    // a row at (0, 40) gives (30, 5), so a move to (100, 70) puts the picture at (70, 65).
    m_hotSpot = at - rect.topLeft();
    m_dragImage = new QLabel(viewport());
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setPixmap(picture);
    m_dragImage->resize(picture.size());
    m_dragImage->move(at - m_hotSpot);
    m_dragImage->show();
    // The grab brings the moves and the release here even when the pointer leaves the view;
    // EndDrag must give it back.
    viewport()->grabMouse();
}

void QtToolpathListView::EndDrag()
{
    delete std::exchange(m_dragImage, nullptr);
    m_insertRow = -1;
    viewport()->releaseMouse();
    viewport()->update();
}

void QtToolpathListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The drag starts with the pressed row and point, not those of the current move, since the
    // pointer may have reached another row by then.
    if (m_pressed && !m_list.IsDragging() && !m_list.IsEditing() &&
        (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        BeginDrag(m_pressRow, m_pressAt);
    if (!m_list.IsDragging()) {
        // Between the press and the drag the tree gets no moves, so it cannot change the selection
        // on its own.
        if (!m_pressed)
            QTreeWidget::mouseMoveEvent(event);
        return;
    }
    m_insertRow = RowAt(at);
    m_list.DragOver(m_insertRow);
    if (m_dragImage)
        m_dragImage->move(at - m_hotSpot);
    viewport()->update();
}

void QtToolpathListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    m_pressRow = -1;
    if (!m_list.IsDragging()) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    // The picture, the insert line and the mouse grab are gone before the list reacts to the drop.
    EndDrag();
    m_list.Drop();
}

void QtToolpathListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    // Two quick ticks on the check box are not taken for a double click on the row.
    if (event->button() == Qt::LeftButton && row >= 0 && !CheckRect(row).contains(event->position().toPoint()))
        m_list.OnItemDoubleClick(row);
}

void QtToolpathListView::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    QPainter p(viewport());
    if (topLevelItemCount() == 0) {
        const QRect client = viewport()->rect();
        if (client.height() < uiToolpathListCtrl::kEmptyTextMinHeight)
            return;
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QString text = QString::fromStdString(LoadStringId(uiToolpathListCtrl::kEmptyString));
        if (p.fontMetrics().height() > client.height())
            return;
        p.setPen(QColorOfRef(ScaleColour(m_list.GetBackgroundColour(), 0.75, true)));
        p.drawText(client, Qt::AlignCenter, text);
        return;
    }
    // m_insertRow is -1 once a drag has ended and has no item then, so no line is drawn. During a
    // drag the line lies on the top edge of the row under the pointer.
    if (QTreeWidgetItem* item = topLevelItem(m_insertRow)) {
        const QRect rect = visualItemRect(item);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    }
}

bool QtToolpathListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = RowAt(help->pos());
        const QString text = QString::fromStdString(m_list.TooltipText(row)).replace("\r\n", "\n");
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), visualItemRect(topLevelItem(row)),
                               uiToolpathListCtrl::kTooltipMilliseconds);
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void QtToolpathListView::Register()
{
    auto make = [](const utDialogControl& control, QWidget* parent) -> QWidget* {
        auto* window = qobject_cast<FormWindow*>(parent);
        auto* holder = window ? dynamic_cast<uiToolpathListHolder*>(window->Form()) : nullptr;
        // The control's id picks the list from the form, so one function serves both control
        // classes; a form that holds no such list gets no widget.
        auto* list = holder ? dynamic_cast<uiToolpathListCtrl*>(holder->HeldToolpathList(control.id)) : nullptr;
        return list ? new QtToolpathListView(*list, parent) : nullptr;
    };
    FormWindow::RegisterCustomControl("uiToolpathListCtrl", make);
    FormWindow::RegisterCustomControl("uiToolpathSummaryListCtrl", make);
}

void RegisterToolpathListWidgets()
{
    // FormWindow makes these controls through the registered functions, so this has to run before
    // a form using them is built.
    QtToolpathListView::Register();
    QtModelZPicture::Register();
    QtToolDatabaseTree::Register();
}
