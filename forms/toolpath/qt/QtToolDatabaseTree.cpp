/*
 * Shows the tool database editor's entries as a tree and passes selecting, renaming, expanding and
 * dragging on to the dialog, which decides. Refill turns the dialog's rows into items that carry
 * their index in the tool list, and the handlers hand that index back. m_filling is raised while
 * the code itself changes items, so Qt's signals for those changes do not reach the dialog as user
 * actions. The dialog calls back through onRowsChanged and onCurrentChanged. A second small widget
 * paints the profile button, and Register ties both widgets and the modal dialog's behaviour to
 * the form system.
 */
#include "forms/toolpath/qt/QtToolDatabaseTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>

#include <utility>

#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtColourRef.h"
#include "forms/toolpath/mcToolDatabaseDialog.h"
#include "forms/toolpath/qt/QtToolpathListView.h"
#include "forms/toolpath/uiToolpathListCtrl.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utTimerHost.h"
#include "platform/MessageBox.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kEntryRole = Qt::UserRole + 1;

// The edit pane's profile button: the button's face, then the profile's strokes in one-pixel
// aliased lines.
class QtProfileButton : public QWidget {
public:
    QtProfileButton(mcToolDatabaseDialog& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        painter.setPen(palette().color(QPalette::Mid));
        // drawRect outlines one pixel beyond a QRect's width and height, so a 40 by 20 widget is
        // outlined as 39 by 19 to keep the right and bottom edges inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const mcDrawVectorButton& button = m_dialog.Pane().ProfileButton();
        geBox2 bounds;
        for (const gePoint2& point : button.GetPoints())
            bounds.extend(point);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const mcProfileStroke& stroke :
             ProfileStrokes(button.GetPoints(), bounds, {0, 0, width(), height()}, button)) {
            painter.setPen(QPen(QColorOfRef(stroke.colour), 1));
            QPolygon line;
            for (const utPixelPoint& p : stroke.pixels)
                line << QPoint(p.x, p.y);
            painter.drawPolyline(line);
        }
    }

private:
    mcToolDatabaseDialog& m_dialog;
};

} // namespace

QtToolDatabaseTree::QtToolDatabaseTree(mcToolDatabaseDialog& dialog, QWidget* parent)
    : QTreeWidget(parent), m_dialog(dialog)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &QtToolDatabaseTree::OnSelectionChanged);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { m_filling ? void() : m_dialog.SetGroupExpanded(EntryOf(item), true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { m_filling ? void() : m_dialog.SetGroupExpanded(EntryOf(item), false); });
    // A double click on a tool's label chooses it, as OK does.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int index = EntryOf(item);
        const mcToolList& tools = m_dialog.State().GetTools();
        if (index < 0 || size_t(index) >= tools.size() || tools[size_t(index)]->GetToolType() == ToolGroupBegin)
            return;
        // Clicking the real button runs whatever OK is wired to, and a disabled OK ignores the
        // click.
        if (auto* window = qobject_cast<FormWindow*>(parentWidget()))
            if (auto* ok = qobject_cast<QAbstractButton*>(window->Control(IDOK)))
                ok->click();
    });
    m_dialog.onRowsChanged = [this] { Refill(); };
    m_dialog.onCurrentChanged = [this] { SelectCurrentItem(); };
    Refill();
}

QtToolDatabaseTree::~QtToolDatabaseTree()
{
    // The timer's callback and the two dialog callbacks capture this tree, and the dialog outlives
    // it, so they have to go first.
    StopAutoScroll();
    m_dialog.onRowsChanged = nullptr;
    m_dialog.onCurrentChanged = nullptr;
}

void QtToolDatabaseTree::RegisterKindIcons()
{
    // The flat list's kind icons are the tree's pictures wherever the resources have none.
    const std::vector<QPixmap>& images = QtToolpathListView::Images();
    for (int kind = BallNose; kind <= DiamondDrag; ++kind) {
        const int id = mcToolDatabaseDialog::KindIcon(kind);
        if (!id || FindBitmapResource(id))
            continue;
        const QImage image =
            images[size_t(uiToolpathListCtrl::ImageOfToolKind(kind))].toImage().convertToFormat(QImage::Format_ARGB32);
        // The bits are stored bottom row first, four bytes a pixel in the order blue, green, red,
        // alpha. A 16 by 16 image takes 1024 bytes, the first four belong to pixel (0, 15), and an
        // opaque pure red pixel is stored as 0, 0, 255, 255.
        utBitmapResource bitmap{image.width(), image.height(), 32, {}};
        bitmap.bits.reserve(size_t(image.width()) * size_t(image.height()) * 4);
        for (int y = image.height() - 1; y >= 0; --y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                bitmap.bits.insert(bitmap.bits.end(), {std::uint8_t(qBlue(pixel)), std::uint8_t(qGreen(pixel)),
                                                       std::uint8_t(qRed(pixel)), std::uint8_t(qAlpha(pixel))});
            }
        RegisterBitmapResource(id, std::move(bitmap));
    }
}

int QtToolDatabaseTree::EntryOf(const QTreeWidgetItem* item) { return item ? item->data(0, kEntryRole).toInt() : -1; }

void QtToolDatabaseTree::Refill()
{
    // The old value is put back at the end rather than false, so a call made while filling is
    // already on does not switch it off early.
    const bool filling = std::exchange(m_filling, true);
    clear();
    const mcToolList& tools = m_dialog.State().GetTools();
    const std::vector<QPixmap>& images = QtToolpathListView::Images();
    // The innermost open node at each depth: a row's parent is the node one level up.
    std::vector<QTreeWidgetItem*> open;
    QTreeWidgetItem* current = nullptr;
    std::vector<std::pair<QTreeWidgetItem*, bool>> expand;
    for (const mcToolTreeRow& row : m_dialog.Rows()) {
        // Cutting the list to the row's depth closes the groups that ended before it. With group A
        // at depth 0 and B at depth 1 open, a row at depth 1 leaves just A, which becomes its
        // parent. The rows therefore have to come in tree order, a group ahead of its contents.
        open.resize(size_t(row.depth));
        auto* item = open.empty() ? new QTreeWidgetItem(this) : new QTreeWidgetItem(open.back());
        int index = -1;
        // The item keeps an index, not a pointer, found by comparing addresses; an entry that is
        // not in the list stays at -1.
        for (size_t i = 0; i < tools.size(); ++i)
            if (tools[i].get() == row.entry)
                index = int(i);
        item->setData(0, kEntryRole, index);
        item->setText(0, QString::fromStdString(row.entry->GetName().value_or(std::string())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        const int kind = row.entry->GetToolType();
        if (row.bold) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
            open.push_back(item);
            expand.emplace_back(item, row.expanded);
        } else {
            item->setIcon(0, QIcon(images[size_t(uiToolpathListCtrl::ImageOfToolKind(kind))]));
        }
        if (row.dimmed)
            item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        if (index == m_dialog.GetCurrentIndex())
            current = item;
    }
    for (const auto& [item, expanded] : expand)
        item->setExpanded(expanded);
    if (current) {
        setCurrentItem(current);
        scrollToItem(current);
    }
    m_filling = filling;
}

void QtToolDatabaseTree::OnSelectionChanged()
{
    if (m_filling)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty() && m_dialog.SelectEntry(EntryOf(selected.front())))
        return;
    // Refused: the selection goes back to the entry shown.
    SelectCurrentItem();
}

void QtToolDatabaseTree::SelectCurrentItem()
{
    const bool filling = std::exchange(m_filling, true);
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (EntryOf(*it) == m_dialog.GetCurrentIndex() && currentItem() != *it) {
            setCurrentItem(*it);
            scrollToItem(*it);
        }
    m_filling = filling;
}

void QtToolDatabaseTree::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_filling || !item)
        return;
    if (m_dialog.RenameEntry(EntryOf(item), item->text(0).toStdString()))
        return;
    // An empty name is refused: the label shows the name it keeps.
    const mcToolList& tools = m_dialog.State().GetTools();
    const int index = EntryOf(item);
    // Without the flag, writing the old name back would raise itemChanged and enter this method
    // again.
    const bool filling = std::exchange(m_filling, true);
    if (index >= 0 && size_t(index) < tools.size())
        item->setText(0, QString::fromStdString(tools[size_t(index)]->GetName().value_or(std::string())));
    m_filling = filling;
}

void QtToolDatabaseTree::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first because it changes the selection, and a refill set off by that
    // would delete the items; the item to drag is looked up afterwards.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_dragItem = itemAt(event->pos());
    m_pressPoint = event->pos();
    m_dragging = false;
}

void QtToolDatabaseTree::mouseMoveEvent(QMouseEvent* event)
{
    // The press is held until the release clears it (the move's button state is not relied on).
    if (!m_dragItem) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    if (!m_dragging) {
        // Until the pointer has moved Qt's drag distance from the press, the press still counts as
        // a click. The length is the sum of both offsets: 6 across and 5 down make 11.
        if ((event->pos() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        setCurrentItem(m_dragItem);
        if (!m_dragImage) {
            // The label is made at the first drag and reused; as the viewport's child it is
            // deleted with it. It lets mouse events through, or it could take those meant for the
            // tree.
            m_dragImage = new QLabel(viewport());
            m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_dragImage->setPixmap(viewport()->grab(visualItemRect(m_dragItem)));
        m_dragImage->adjustSize();
        m_dragImage->show();
    }
    m_dragImage->move(event->pos() + QPoint(kImageOffset, kImageOffset));
    UpdateAutoScroll(event->pos().y());
}

void QtToolDatabaseTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        m_dragItem = nullptr;
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    QTreeWidgetItem* target = itemAt(event->pos());
    // Both indexes and the target's rectangle are taken before DropOnEntry acts, because the
    // refill it causes deletes the items. EndDrag comes before it for the same reason: m_dragItem
    // must not outlive its item.
    const int dragged = EntryOf(m_dragItem);
    EndDrag();
    if (!target)
        return;
    const QRect rect = visualItemRect(target);
    const bool lowerHalf = event->pos().y() >= rect.top() + rect.height() / 2;
    (void)m_dialog.DropOnEntry(dragged, EntryOf(target), lowerHalf); // a drop refills through the dialog
}

void QtToolDatabaseTree::EndDrag()
{
    StopAutoScroll();
    m_dragItem = nullptr;
    m_dragging = false;
    if (m_dragImage)
        m_dragImage->hide();
}

void QtToolDatabaseTree::UpdateAutoScroll(int y)
{
    const int height = viewport()->height();
    // With a viewport 200 high, y below 20 scrolls up, 180 and above scrolls down, and the rest
    // stops. The direction is compared first, so moving about inside one zone does not restart the
    // wait.
    const int direction = y < kScrollZone ? -1 : y >= height - kScrollZone ? 1 : 0;
    if (direction == m_scrollDirection)
        return;
    StopAutoScroll();
    m_scrollDirection = direction;
    if (direction == 0)
        return;
    // The first, single timer replaces itself with the repeating one. The new id is stored before
    // the step runs, so a step that finds the end can kill the repeating timer.
    m_scrollTimer = GetTimerHost().StartTimer(kFirstScrollMs, false, [this] {
        m_scrollTimer = GetTimerHost().StartTimer(kScrollMs, true, [this] { ScrollStep(); });
        ScrollStep();
    });
}

void QtToolDatabaseTree::ScrollStep()
{
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    // The scroll bar clamps the value to its range, so an unchanged value means the end is
    // reached.
    bar->setValue(before + m_scrollDirection);
    if (bar->value() == before) // the first visible item no longer changes
        StopAutoScroll();
}

void QtToolDatabaseTree::StopAutoScroll()
{
    if (m_scrollTimer)
        GetTimerHost().KillTimer(m_scrollTimer);
    // Zero stands for no timer, and clearing the direction lets the next move inside a zone start
    // again.
    m_scrollTimer = 0;
    m_scrollDirection = 0;
}

void QtToolDatabaseTree::Register()
{
    FormWindow::RegisterCustomControl("mcToolDatabaseTree", [](const utDialogControl&, QWidget* parent) -> QWidget* {
        RegisterKindIcons();
        auto* window = qobject_cast<FormWindow*>(parent);
        auto* dialog = window ? dynamic_cast<mcToolDatabaseDialog*>(window->Form()) : nullptr;
        return dialog ? new QtToolDatabaseTree(*dialog, parent) : nullptr;
    });
    FormWindow::RegisterCustomControl("mcDrawVectorButton", [](const utDialogControl&, QWidget* parent) -> QWidget* {
        auto* window = qobject_cast<FormWindow*>(parent);
        auto* dialog = window ? dynamic_cast<mcToolDatabaseDialog*>(window->Form()) : nullptr;
        return dialog ? new QtProfileButton(*dialog, parent) : nullptr;
    });
    // The editor's dialog: its own caption, OK that stays open when the editor refuses it, and
    // its placement in the dialog's window.
    const auto editor = [](const utTaskPanelDlg& form) { return dynamic_cast<const mcToolDatabaseDialog*>(&form); };
    // The face is registered under the dialog's template id, and its functions get the form at
    // call time. They cast it to the editor and fall back for another form: an empty title, IDOK,
    // no placement, or a size of 0 by 0. The editor helper is captured by value because the
    // functions outlive Register.
    ModalFormFace face;
    face.title = [editor](const utTaskPanelDlg& form) {
        const mcToolDatabaseDialog* dialog = editor(form);
        return dialog ? dialog->GetTitle() : std::string();
    };
    face.endAnswer = [editor](const utTaskPanelDlg& form) {
        const mcToolDatabaseDialog* dialog = editor(form);
        return dialog ? dialog->GetEndAnswer() : int(IDOK);
    };
    face.placeWith = [](utTaskPanelDlg& form, kwmIWindow* window) {
        if (auto* dialog = dynamic_cast<mcToolDatabaseDialog*>(&form))
            dialog->SetPlacementWindow(window);
    };
    face.fixedSize = [editor](const utTaskPanelDlg& form) {
        const mcToolDatabaseDialog* dialog = editor(form);
        return dialog ? dialog->CompactSize() : std::pair<int, int>{0, 0};
    };
    RegisterModalFormFace(mcToolDatabaseDialog::kTemplateId, std::move(face));
}
