#pragma once
// The layer management form's list: the form's rows (the window adds, names and selects them) with
// a check box each for the layer's visibility and its visibility and lock image. The form is the
// truth: after every change of a row the box and image are set from it, and only a box the user
// turned reaches the form (OnRowCheckChanged), never one the list set itself. It watches the
// form's layers too, since a change of visibility alone leaves the row's text as it was.

#include <QTreeWidget>

#include "cad/kcCadLayerMonitor.h"

class uiLayerManagementDialog;

class QtLayerCheckList : public QTreeWidget, public kcCadLayerMonitor {
    Q_OBJECT
public:
    QtLayerCheckList(uiLayerManagementDialog& form, QWidget* parent = nullptr);
    // Makes the list for template controls of the class "uiLayerManagementList".
    static void Register();
    // A layer changed elsewhere (the form has refreshed its row by now): its box and image follow.
    void LayerChanged(kcCadLayer* layer) override;

private:
    void OnItemChanged(QTreeWidgetItem* item);
    void Sync(QTreeWidgetItem* item);

    uiLayerManagementDialog& m_form;
    bool m_syncing = false;
};
