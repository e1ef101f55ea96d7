#pragma once
// The tool database editor's tree: a tree widget over the editor's rows (groups bold, tools of
// kinds that may not be chosen dimmed, each with its kind's 16 x 16 image), names edited in place,
// groups' expanded state kept in their markers. The drag runs on the view's own press, move and
// release (no system drag, whose nested loop nothing could drive offscreen): the item's picture
// follows 15 pixels right of and below the cursor, and within 20 pixels of the top or bottom edge
// a timer on the shell's timer host scrolls one line, first after 500 ms, then every 100 ms. The
// rules are the editor's; this only shows them and hands it the user's actions.

#include <QLabel>
#include <QTreeWidget>

class mcToolDatabaseDialog;

class QtToolDatabaseTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kScrollZone = 20, kFirstScrollMs = 500, kScrollMs = 100, kImageOffset = 15;

    // The dialog must outlive the tree.
    explicit QtToolDatabaseTree(mcToolDatabaseDialog& dialog, QWidget* parent = nullptr);
    ~QtToolDatabaseTree() override;

    // Makes the tree for the template's control of the class "mcToolDatabaseTree" in the editor's
    // window.
    static void Register();
    // The flat list's kind icons (mcToolDatabaseDialog::KindIcon) as bitmap resources drawn like
    // the tree's pictures, for the ids the resources lack; made with the first tree (the pictures
    // need the application).
    static void RegisterKindIcons();
    // Rebuilds the items from the dialog's rows and selects its current entry.
    void Refill();
    // Selects (and scrolls to) the item of the dialog's current entry, telling the dialog nothing.
    void SelectCurrentItem();
    // The entry index of an item (-1 for none).
    static int EntryOf(const QTreeWidgetItem* item);
    bool IsDragging() const { return m_dragItem != nullptr && m_dragging; }
    bool IsDragImageShown() const { return m_dragImage && m_dragImage->isVisible(); }
    QPoint DragImagePosition() const { return m_dragImage ? m_dragImage->pos() : QPoint(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnSelectionChanged();
    void OnItemChanged(QTreeWidgetItem* item);
    void UpdateAutoScroll(int y);
    void StopAutoScroll();
    void ScrollStep();
    void EndDrag();

    mcToolDatabaseDialog& m_dialog;
    QTreeWidgetItem* m_dragItem = nullptr;
    QPoint m_pressPoint;
    bool m_dragging = false;
    bool m_filling = false;
    QLabel* m_dragImage = nullptr;
    int m_scrollTimer = 0;
    int m_scrollDirection = 0; // -1 up, 1 down
};
