#pragma once
// The main frame's splitter widget: a two-row QSplitter that shows what its model
// (uiKorvaneSplitterWnd) decides, keeps a dragged divider the pane size away from either end,
// reports its size to the model (which posts the show command on a return from zero size) and
// draws its border in the information-panel colour on the top and left and RGB(128, 156, 185) on
// the bottom and right.

#include <QSplitter>

#include "app/uiKorvaneSplitterWnd.h"

class QtKorvaneSplitterWnd : public QSplitter, public uiKorvaneSplitterHost {
    Q_OBJECT
public:
    explicit QtKorvaneSplitterWnd(QWidget* parent = nullptr);

    uiKorvaneSplitterWnd& Model() { return m_model; }
    // Setup with two widgets (not owned until placed: the splitter then parents them).
    bool Setup(QWidget* first, QWidget* second, const QString& caption, int showCommand);

    static WindowHandle HandleOf(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }
    static QWidget* WidgetOf(WindowHandle handle) { return reinterpret_cast<QWidget*>(handle); }

    // -- uiKorvaneSplitterHost
    void SetRows(const std::vector<WindowHandle>& rows) override;
    WindowHandle GetActivePane() const override;
    void SetActivePane(WindowHandle pane) override;
    int GetClientHeight() const override;
    void SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum) override;

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The upper row at the pane size, the lower one the rest (until the frame fits them).
    void TakeIdealHeights();

    uiKorvaneSplitterWnd m_model;
    QWidget* m_active = nullptr;
    bool m_sized = false; // the rows took their ideal heights
};
