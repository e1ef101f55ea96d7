/*
 * Keeps a check box and an image on each row in step with the layer management form. A change to
 * an item goes through OnItemChanged, which tells a box turned by the user from other changes,
 * passes it to the form and then lets Sync write the form's answer back. The state last written is
 * stored in the item under a role of its own, and m_syncing stops Sync's own writes from coming
 * round again.
 */
#include "app/qt/QtLayerCheckList.h"

#include "app/qt/FormWindow.h"
#include "app/qt/QtLayerListView.h"
#include "app/uiLayerManagementDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// The check state the list itself last gave a row.
constexpr int kShownCheckRole = Qt::UserRole + 7;

} // namespace

QtLayerCheckList::QtLayerCheckList(uiLayerManagementDialog& form, QWidget* parent)
    : QTreeWidget(parent), kcCadLayerMonitor(form.GetManager()), m_form(form)
{
    setRootIsDecorated(false);
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { m_form.OnRowDoubleClick(indexOfTopLevelItem(item)); });
}

void QtLayerCheckList::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_syncing || !item)
        return;
    // A new row has no stored state yet, so its first change counts as no turn and just gets
    // synced.
    const QVariant shown = item->data(0, kShownCheckRole);
    const bool turned = shown.isValid() && shown.toInt() != int(item->checkState(0));
    if (turned)
        m_form.OnRowCheckChanged(indexOfTopLevelItem(item));
    Sync(item);
}

void QtLayerCheckList::Sync(QTreeWidgetItem* item)
{
    // Setting flags, check state and data each can raise itemChanged, which OnItemChanged ignores
    // while this is set.
    m_syncing = true;
    const int row = indexOfTopLevelItem(item);
    const Qt::CheckState check = m_form.RowChecked(row) ? Qt::Checked : Qt::Unchecked;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, check);
    item->setData(0, kShownCheckRole, int(check));
    // The form's images 1 to 4 (visible, hidden, visible locked, hidden locked) in the list's strip.
    const int image = m_form.RowImage(row);
    // Entry 0 is unused; image 3, visible and locked, becomes strip image 3, and image 2, hidden,
    // becomes 0.
    static constexpr int kStrip[5] = {-1, 1, 0, 3, 2};
    if (image >= 1 && image <= 4)
        item->setIcon(0, QtLayerListModel::Images()[size_t(kStrip[image])]);
    m_syncing = false;
}

// The layer is not matched to a row; all rows are read again.
void QtLayerCheckList::LayerChanged(kcCadLayer*)
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        Sync(topLevelItem(row));
}

void QtLayerCheckList::Register()
{
    FormWindow::RegisterCustomControl("uiLayerManagementList", [](const utDialogControl&, QWidget* parent) -> QWidget* {
        auto* window = qobject_cast<FormWindow*>(parent);
        auto* form = window ? dynamic_cast<uiLayerManagementDialog*>(window->Form()) : nullptr;
        return form ? new QtLayerCheckList(*form, parent) : nullptr;
    });
}
