/*
 * Shows the program options as a two-column tree and puts each edit straight into the options
 * form's values. The constructor takes the categories from BuildGrid and gives each item row a
 * packed key; Bound turns that key back into the item, and editing, refreshing and descriptions
 * all go through it. Text from an editor runs from ValueDelegate to Edit, and RefreshAll then
 * rereads the values, so the tree shows what is stored and not what was typed. The form must
 * outlive the grid, which keeps a reference to it and clears its refresh callback on destruction.
 */
#include "app/qt/QtOptionsGrid.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/qt/FormWindow.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr int kItemRole = Qt::UserRole + 1; // (category << 16) | item, plus one

QString Text(unsigned id) { return QString::fromStdString(LoadStringId(id)); }

// The value column's editors, by the item's kind.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and so deletes it; a Qt view does not own its delegates.
    ValueDelegate(QtOptionsGrid& grid, std::function<const KorvaneOptions::Item*(const QModelIndex&)> bound)
        : QStyledItemDelegate(&grid), m_grid(grid), m_bound(std::move(bound))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const KorvaneOptions::Item* item = m_bound(index);
        // The editable flag covers the whole row, so the caption column has to be turned away
        // here.
        if (!item || index.column() != 1)
            return nullptr;
        if (item->kind == KorvaneOptions::Item::Check) {
            auto* box = new QComboBox(parent);
            box->addItems({Text(KorvaneOptions::kTextTrue), Text(KorvaneOptions::kTextFalse)});
            return box;
        }
        if (item->kind == KorvaneOptions::Item::Colour) {
            const std::uint32_t c = *item->colour;
            // Red sits in the low byte: 0x00FF8000 opens the dialog at red 0, green 128, blue 255.
            // A cancelled dialog returns an invalid colour, and the value stays.
            const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF), parent);
            if (chosen.isValid())
                *item->colour = static_cast<std::uint32_t>(chosen.red()) | chosen.green() << 8 | chosen.blue() << 16;
            m_grid.RefreshAll();
            // The dialog has already done the edit, so the view gets no editor and setModelData
            // does not run for colours; hence the refresh just before.
            return nullptr;
        }
        return new QLineEdit(parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The list is not editable, so setCurrentText picks the entry with the same text and
        // changes nothing when there is none.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data().toString());
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        QString text;
        if (auto* box = qobject_cast<QComboBox*>(editor))
            text = box->currentText();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            text = line->text();
        // The text goes through Edit and not into the model, so a refused text never stays in the
        // cell.
        m_grid.Edit(m_grid.Tree().itemFromIndex(index), text);
    }

private:
    QtOptionsGrid& m_grid;
    std::function<const KorvaneOptions::Item*(const QModelIndex&)> m_bound;
};

} // namespace

QtOptionsGrid::QtOptionsGrid(KorvaneOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_grid(options.BuildGrid()), m_tree(new QTreeWidget(this)),
      m_description(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_description);
    m_description->setWordWrap(true);
    // Room for three lines is kept even without a description, so the tree does not change height
    // between short texts.
    m_description->setMinimumHeight(fontMetrics().height() * 3);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tree->setColumnCount(2);
    m_tree->header()->hide();
    m_tree->setRootIsDecorated(true);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    for (std::size_t c = 0; c < m_grid.size(); ++c) {
        auto* category = new QTreeWidgetItem(m_tree, {Text(m_grid[c].caption)});
        QFont bold = category->font(0);
        bold.setBold(true);
        category->setFont(0, bold);
        for (std::size_t i = 0; i < m_grid[c].items.size(); ++i) {
            auto* row = new QTreeWidgetItem(category, {Text(m_grid[c].items[i].caption), QString()});
            // Category 2, item 3 is stored as 0x20003 + 1 = 131076. The added one keeps the very
            // first item, packed as 0, apart from category rows, which have no data and read as 0.
            row->setData(0, kItemRole, static_cast<int>((c << 16 | i) + 1));
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        category->setExpanded(true);
    }
    m_tree->setItemDelegateForColumn(
        1, new ValueDelegate(*this, [this](const QModelIndex& index) { return Bound(m_tree->itemFromIndex(index)); }));
    m_tree->resizeColumnToContents(0);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ShowDescription(current); });
    RefreshAll();
    // The callback holds this grid's address, so it must not outlast the grid; the destructor
    // clears it.
    m_options.refreshGrid = [this] { RefreshAll(); };
}

QtOptionsGrid::~QtOptionsGrid() { m_options.refreshGrid = nullptr; }

// Gives null for a null row, a category row or a key outside m_grid. The pointer goes into m_grid,
// which is not changed after construction and so keeps it valid.
const KorvaneOptions::Item* QtOptionsGrid::Bound(const QTreeWidgetItem* item) const
{
    const int key = item ? item->data(0, kItemRole).toInt() : 0;
    if (key <= 0)
        return nullptr;
    // Undoes the packing: 131076 - 1 = 0x20003 gives category 2 and item 3.
    const std::size_t c = static_cast<std::size_t>(key - 1) >> 16, i = static_cast<std::size_t>(key - 1) & 0xFFFF;
    return c < m_grid.size() && i < m_grid[c].items.size() ? &m_grid[c].items[i] : nullptr;
}

QTreeWidgetItem* QtOptionsGrid::ItemOf(unsigned caption) const
{
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c)
        for (int i = 0; i < m_tree->topLevelItem(c)->childCount(); ++i) {
            QTreeWidgetItem* row = m_tree->topLevelItem(c)->child(i);
            if (const KorvaneOptions::Item* item = Bound(row); item && item->caption == caption)
                return row;
        }
    return nullptr;
}

bool QtOptionsGrid::Edit(QTreeWidgetItem* row, const QString& text)
{
    const KorvaneOptions::Item* item = Bound(row);
    const bool taken = item && KorvaneOptions::SetItemText(*item, text.toStdString());
    // Runs after a refusal too, which puts the stored value back in the row.
    RefreshAll();
    return taken;
}

void QtOptionsGrid::RefreshAll()
{
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c)
        for (int i = 0; i < m_tree->topLevelItem(c)->childCount(); ++i) {
            QTreeWidgetItem* row = m_tree->topLevelItem(c)->child(i);
            if (const KorvaneOptions::Item* item = Bound(row)) {
                row->setText(1, QString::fromStdString(KorvaneOptions::ItemText(*item)));
                if (item->kind == KorvaneOptions::Item::Colour) {
                    const std::uint32_t v = *item->colour;
                    // The same byte order as in the colour dialog, red lowest, so the cell shows
                    // the colour that was picked.
                    row->setBackground(1, QColor(v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF));
                }
            }
        }
}

void QtOptionsGrid::ShowDescription(QTreeWidgetItem* row)
{
    const KorvaneOptions::Item* item = Bound(row);
    // A description id of 0 means the item has none; the label is then emptied, as it is for
    // category rows.
    m_description->setText(item && item->description ? Text(item->description) : QString());
}

void QtOptionsGrid::Register()
{
    FormWindow::RegisterCustomControl(KorvaneOptions::kGridClass,
                                      [](const utDialogControl&, QWidget* parent) -> QWidget* {
                                          auto* window = qobject_cast<FormWindow*>(parent);
                                          auto* form = window ? dynamic_cast<KorvaneOptions*>(window->Form()) : nullptr;
                                          // The grid needs the options form behind the window;
                                          // with any other parent or form no control is made. The
                                          // parent owns the new grid.
                                          return form ? new QtOptionsGrid(*form, parent) : nullptr;
                                      });
}
