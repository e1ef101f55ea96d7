/*
 * Shows one or two panes stacked in a QSplitter, with a model that knows the panes as handles and
 * this widget as its host. A handle is the widget pointer itself, cast, so the two convert without
 * a table. SetRows places and hides the panes, the divider asks the model for its limits during a
 * drag, and each resize is reported to the model. Heights are set by the first real resize or by
 * SetRowHeights; m_sized records that, so later resizes leave the user's divider alone.
 */
#include "app/qt/QtKorvaneSplitterWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitterHandle>
#include <algorithm>

#include "app/CommonControls.h"
#include "app/qt/QtColourRef.h"

namespace {

// The divider: its drag stays the model's pane size away from the splitter's top and bottom.
class LimitedHandle : public QSplitterHandle {
public:
    LimitedHandle(QtKorvaneSplitterWnd& splitter) : QSplitterHandle(Qt::Vertical, &splitter), m_splitter(splitter) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // With hit testing off in the model the press is refused, so no drag starts.
        if (!m_splitter.Model().IsHitTesting()) {
            event->ignore();
            return;
        }
        if (event->button() == Qt::LeftButton)
            m_offset = event->position().toPoint().y();
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !m_splitter.Model().IsHitTesting())
            return;
        // The handle moves under the mouse, so the position is worked out in the splitter's
        // coordinates. Taking off the offset of the press keeps the divider from jumping: pressed
        // 3 pixels down the handle and now at y 253, it goes to 250 before clamping.
        const int position = m_splitter.mapFromGlobal(event->globalPosition().toPoint()).y() - m_offset;
        moveSplitter(m_splitter.Model().ClampDivider(position, m_splitter.height()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    QtKorvaneSplitterWnd& m_splitter;
    int m_offset = 0;
};

} // namespace

QtKorvaneSplitterWnd::QtKorvaneSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    // Panes keep their minimum size in a drag, and the margins leave room for the border that
    // paintEvent draws.
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    setContentsMargins(uiKorvaneSplitterWnd::kBorder, uiKorvaneSplitterWnd::kBorder, uiKorvaneSplitterWnd::kBorder,
                       uiKorvaneSplitterWnd::kBorder);
}

bool QtKorvaneSplitterWnd::Setup(QWidget* first, QWidget* second, const QString& caption, int showCommand)
{
    // The model gets this widget as host when both panes exist, otherwise a null host. The title
    // changes after a successful setup.
    if (!m_model.Setup(HandleOf(first), HandleOf(second), first && second ? this : nullptr, caption.toStdString(),
                       showCommand))
        return false;
    setWindowTitle(caption);
    return true;
}

void QtKorvaneSplitterWnd::SetRows(const std::vector<WindowHandle>& rows)
{
    // Both panes become children first, even one that is not shown, so the splitter parents them
    // and count() includes hidden panes.
    for (WindowHandle pane : {m_model.GetFirst(), m_model.GetSecond()}) {
        QWidget* widget = WidgetOf(pane);
        if (widget && indexOf(widget) < 0)
            addWidget(widget);
    }
    int index = 0;
    for (WindowHandle pane : rows)
        if (QWidget* widget = WidgetOf(pane)) {
            // Inserting a widget the splitter already has moves it, so the panes end up in the
            // order of the rows.
            insertWidget(index++, widget);
            widget->show();
        }
    for (WindowHandle pane : {m_model.GetFirst(), m_model.GetSecond()})
        if (std::find(rows.begin(), rows.end(), pane) == rows.end())
            if (QWidget* widget = WidgetOf(pane))
                widget->hide();
    // A new height goes to the lower row until the rows are fitted again.
    for (int i = 0; i < count(); ++i)
        setStretchFactor(i, i == 0 ? 0 : 1);
    // Without a height yet there is nothing to divide; resizeEvent then sets the heights.
    if (rows.size() == 2 && height() > 0)
        TakeIdealHeights();
}

WindowHandle QtKorvaneSplitterWnd::GetActivePane() const { return HandleOf(m_active); }

void QtKorvaneSplitterWnd::SetActivePane(WindowHandle pane)
{
    m_active = WidgetOf(pane);
    if (m_active)
        m_active->setFocus();
}

int QtKorvaneSplitterWnd::GetClientHeight() const { return contentsRect().height(); }

// The top gets its ideal height and the bottom what is left, within its own ideal and minimum.
// With 400 pixels for rows, top 150 and bottom ideal 300, minimum 80, the sizes are 150 and
// min(300, 250) = 250. If minimums ask for more than there is, QSplitter scales the sizes to fit.
void QtKorvaneSplitterWnd::SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum)
{
    if (count() < 2)
        return;
    const int rows = contentsRect().height() - handleWidth();
    const int top = std::max(topIdeal, topMinimum);
    const int bottom = std::max(bottomMinimum, std::min(bottomIdeal, rows - top));
    setSizes({top, bottom});
    m_sized = true;
}

// With a pane size of 100 and 400 pixels for rows this gives 100 and 300. It leaves m_sized alone,
// so the first real resize may still set the heights.
void QtKorvaneSplitterWnd::TakeIdealHeights()
{
    const int rows = contentsRect().height() - handleWidth();
    setSizes({m_model.GetPaneSize(), std::max(m_model.GetPaneSize(), rows - m_model.GetPaneSize())});
}

QSplitterHandle* QtKorvaneSplitterWnd::createHandle() { return new LimitedHandle(*this); }

void QtKorvaneSplitterWnd::resizeEvent(QResizeEvent* event)
{
    // The first resize event carries an invalid old size of -1 by -1, which counts as empty too.
    const bool wasEmpty = event->oldSize().width() <= 0 || event->oldSize().height() <= 0;
    QSplitter::resizeEvent(event);
    // The upper row starts at its ideal height, the pane size.
    if (wasEmpty && !m_sized && count() == 2 && height() > 0 && m_model.Rows().size() == 2) {
        const int rows = contentsRect().height() - handleWidth();
        setSizes({m_model.GetPaneSize(), std::max(m_model.GetPaneSize(), rows - m_model.GetPaneSize())});
        m_sized = true;
    }
    m_model.OnSize(width(), height());
}

void QtKorvaneSplitterWnd::paintEvent(QPaintEvent* event)
{
    QSplitter::paintEvent(event);
    QPainter painter(this);
    const QRect r = rect();
    const QColor light = QColorOfRef(GetInfoPanelColour());
    const QColor dark(128, 156, 185);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
    // The dark strips come last and so take the two corners they share with the light ones, top
    // right and bottom left.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
}
