#pragma once
// The program options' property grid: a tree of the four categories and their items (caption,
// value), editors in place (a True/False list for checks, a line edit for numbers, the colour
// dialog for colours) and a label under the tree with the chosen item's description. Every edit
// goes to the item's copy in KorvaneOptions at once; nothing else is written.

#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <vector>

#include "app/KorvaneOptions.h"

class QtOptionsGrid : public QWidget {
    Q_OBJECT

public:
    QtOptionsGrid(KorvaneOptions& options, QWidget* parent = nullptr);
    ~QtOptionsGrid() override;

    QTreeWidget& Tree() { return *m_tree; }
    QLabel& Description() { return *m_description; }
    // The tree item of a caption text id; none when the grid lacks it.
    QTreeWidgetItem* ItemOf(unsigned caption) const;
    // Writes text into the item's copy as its editor would; false (the value kept) when refused.
    bool Edit(QTreeWidgetItem* item, const QString& text);
    // Every value shown again from the copies (after a reset).
    void RefreshAll();

    // Makes the grid the form's control 442 on template 602.
    static void Register();

private:
    void ShowDescription(QTreeWidgetItem* item);
    const KorvaneOptions::Item* Bound(const QTreeWidgetItem* item) const;

    KorvaneOptions& m_options;
    std::vector<KorvaneOptions::Category> m_grid;
    QTreeWidget* m_tree;
    QLabel* m_description;
};
