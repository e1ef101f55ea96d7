#include "app/qt/QtTaskPanel.h"

#include <QDockWidget>
#include <QEvent>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <map>
#include <utility>

#include "app/StartupTaskPanelPaintManager.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtColourRef.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtMenuData.h"
#include "app/uiKorvaneInfoTaskPanelPaintManager.h"
#include "foundation/files/utResource.h"
#include "foundation/services/utTaskPanelDlg.h"

namespace {

// The panel's colours in the Explorer look.
const QColor kPanelBackground(214, 223, 247);
const QColor kGroupBackground(239, 243, 255);
const QColor kCaptionLight(255, 255, 255);
const QColor kCaptionDark(199, 211, 247);
const QColor kCaptionText(33, 93, 198);
const QColor kButtonShadow(160, 160, 160);
const QColor kGreyText(109, 109, 109);
// Where along the caption the gradient starts, as a fraction of its width.
constexpr double kGradientFraction = 0.4;
constexpr int kItemPadding = 8;

QRect ToQRect(const utRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

QImage ToImage(const utAlphaBitmap& bitmap)
{
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height; ++y)
        std::copy_n(bitmap.pixels.data() + size_t(y) * size_t(bitmap.width), bitmap.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    return image;
}

// The program's information painter when the toolbox has one: it decides the background and where
// the form goes.
const uiKorvaneInfoTaskPanelPaintManager* InfoPainter(const KorvaneToolbox& toolbox)
{
    return dynamic_cast<const uiKorvaneInfoTaskPanelPaintManager*>(&toolbox.GetPaintManager());
}

bool VerticalScrollBarShows(const QWidget& panel)
{
    for (QWidget* up = panel.parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area->verticalScrollBar()->isVisible();
    return false;
}

// The information block's drawing surface.
class PanelInfoCanvas : public uiPanelInfoCanvas {
public:
    explicit PanelInfoCanvas(QPainter& painter) : m_painter(painter) {}
    void FillRect(const utRect& rect, std::uint32_t colour) override
    {
        m_painter.fillRect(ToQRect(rect), QColorOfRef(colour));
    }
    void DrawText(const utRect& rect, const std::string& text, std::uint32_t colour, bool bold) override
    {
        QFont font = m_painter.font();
        font.setBold(bold);
        m_painter.save();
        m_painter.setFont(font);
        m_painter.setPen(QColorOfRef(colour));
        m_painter.drawText(ToQRect(rect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           QString::fromStdString(text));
        m_painter.restore();
    }

private:
    QPainter& m_painter;
};

} // namespace

QtTaskPanel::QtTaskPanel(KorvaneToolbox& toolbox, QWidget* parent) : QWidget(parent), m_toolbox(toolbox)
{
    setObjectName(QStringLiteral("TaskPanel"));
    setMouseTracking(true);
    m_toolbox.SetHost(this);
    Layout();
}

QtTaskPanel::~QtTaskPanel()
{
    // The toolbox outlives its widget: it must not reach a host that is gone.
    m_toolbox.SetHost(nullptr);
    if (m_formWindow)
        m_formWindow->ReleaseForm();
    for (FormWindow* window : m_controlWindows)
        window->ReleaseForm();
}

int QtTaskPanel::PlainCaptionHeight() const { return fontMetrics().height() + 10; }

void QtTaskPanel::Layout()
{
    const KorvaneTaskPanel& panel = m_toolbox.GetPanel();
    KorvaneTaskPanel::Margins margins = panel.GetMargins();
    const int width = std::max(1, this->width());
    // The information painter lays the panel out by its own margins, indents and spacings; the start
    // page's, though drawn like it, keeps the panel's.
    const bool info = InfoPainter(m_toolbox) != nullptr &&
                      !dynamic_cast<const StartupTaskPanelPaintManager*>(&m_toolbox.GetPaintManager());
    const bool scrollBar = VerticalScrollBarShows(*this);
    if (info) {
        using Info = uiKorvaneInfoTaskPanelPaintManager;
        const Info::Margins own = Info::PanelMargins(scrollBar);
        margins = {own.left, own.top, own.right, own.bottom, 0};
    }
    m_places.clear();
    int y = margins.top;
    bool first = true;
    for (const std::unique_ptr<KorvaneTaskPanelGroup>& group : panel.Groups()) {
        GroupPlace place;
        place.group = group.get();
        const bool framed = KorvaneTaskPanelPaintManager::IsFramedGroup(m_toolbox, *group);
        // The shown form's item (a control form is laid out like the group's icons).
        const auto formItem =
            std::find_if(group->items.begin(), group->items.end(), [this](const KorvaneTaskPanelItem& item) {
                return item.form != nullptr && item.form == m_toolbox.GetForm();
            });
        const bool holdsForm = formItem != group->items.end();
        int indent = 0;
        if (info) {
            using Info = uiKorvaneInfoTaskPanelPaintManager;
            y += Info::GroupTopSpacing(first, !group->caption.empty(), scrollBar, holdsForm);
            const auto* dialog = holdsForm ? dynamic_cast<const utTaskPanelDlg*>(formItem->form) : nullptr;
            if (framed && dialog && dialog->IsFullHeight())
                y -= Info::kFullHeightPullUp;
            if (!holdsForm)
                indent = Info::kGroupIndent;
        }
        first = false;
        const int captionHeight =
            group->special ? KorvaneTaskPanelPaintManager::CaptionHeight(framed) : PlainCaptionHeight();
        const int left = margins.left + indent, right = width - margins.right - indent;
        place.caption = QRect(left, y, std::max(1, right - left), captionHeight);
        y += captionHeight;
        if (group->expanded) {
            const int cell = group->iconSize + kItemPadding;
            int x = left + 4;
            int rowTop = y + 4;
            bool rowUsed = false;
            for (const KorvaneTaskPanelItem& item : group->items) {
                if (item.form) {
                    if (rowUsed)
                        rowTop += cell;
                    // The information painter centres the form in the panel; a control form sits
                    // in its group like the group's icons.
                    const int formLeft =
                        item.form != m_toolbox.GetForm() ? left + 4
                        : info
                            ? uiKorvaneInfoTaskPanelPaintManager::FormIndent(width, m_toolbox.GetFormWidth(), scrollBar)
                            : margins.left;
                    place.items.push_back({QRect(formLeft, rowTop, place.caption.width(), item.height), &item});
                    rowTop += item.height;
                    rowUsed = false;
                    x = left + 4;
                    continue;
                }
                // A link (the start page's), or a command whose icon is missing: a line of its own.
                const bool textOnly = item.imageId >= 0 && item.caption.empty() && !panel.GetImage(item.imageId);
                if (!item.caption.empty() || textOnly) {
                    constexpr int kLinkHeight = 25;
                    if (rowUsed)
                        rowTop += cell;
                    place.items.push_back({QRect(left + 4, rowTop, place.caption.width() - 8,
                                                 textOnly ? std::max(kLinkHeight, cell) : kLinkHeight),
                                           &item});
                    rowTop += kLinkHeight;
                    rowUsed = false;
                    x = left + 4;
                    continue;
                }
                if (rowUsed && x + cell > right) {
                    x = left + 4;
                    rowTop += cell;
                }
                place.items.push_back({QRect(x, rowTop, cell, cell), &item});
                x += cell;
                rowUsed = true;
            }
            y = rowTop + (rowUsed ? cell : 0) + 4;
        }
        m_places.push_back(std::move(place));
        y += margins.groupSpacing;
    }
    const int contentBefore = std::exchange(m_contentHeight, y + margins.bottom);
    setMinimumHeight(m_contentHeight);
    // The form's window sits in its item's place.
    if (m_formWindow)
        for (const GroupPlace& place : m_places)
            for (const auto& [rect, item] : place.items)
                if (item->form && item->form == m_toolbox.GetForm())
                    m_formWindow->setGeometry(rect.left(), rect.top(), m_formWindow->width(), rect.height());
    // Control forms follow their groups; a collapsed group hides its control.
    for (FormWindow* window : m_controlWindows) {
        bool placed = false;
        for (const GroupPlace& place : m_places)
            for (const auto& [rect, item] : place.items)
                if (item->form && item->form == window->Form()) {
                    window->setGeometry(rect.left(), rect.top(), window->width(), rect.height());
                    placed = true;
                }
        window->setVisible(placed);
    }
    // Last, once the form's window stands in its place: the splitter around the toolbox fits it.
    if (m_contentHeight != contentBefore)
        m_toolbox.ContentHeightChanged();
}

QSize QtTaskPanel::sizeHint() const { return QSize(245, std::max(120, m_contentHeight)); }

KorvaneTaskPanel::Hit QtTaskPanel::HitTest(const QPoint& point, const KorvaneTaskPanelItem** hitItem) const
{
    for (const GroupPlace& place : m_places) {
        if (place.caption.contains(point))
            return KorvaneTaskPanel::Hit::Caption;
        for (const auto& [rect, item] : place.items)
            if (rect.contains(point) && !item->form) {
                if (hitItem)
                    *hitItem = item;
                return KorvaneTaskPanel::Hit::Item;
            }
    }
    return KorvaneTaskPanel::Hit::Background;
}

void QtTaskPanel::PaintCaption(QPainter& painter, const GroupPlace& place)
{
    const KorvaneTaskPanelGroup& group = *place.group;
    const KorvaneTaskPanel& panel = m_toolbox.GetPanel();
    const bool framed = KorvaneTaskPanelPaintManager::IsFramedGroup(m_toolbox, group);
    const utRect caption{place.caption.left(), place.caption.top(), place.caption.right() + 1,
                         place.caption.bottom() + 1};
    const utAlphaBitmap* icon = group.iconId >= 0 ? panel.GetImage(group.iconId) : nullptr;
    const KorvaneTaskPanelPaintManager::CaptionLayout layout =
        KorvaneTaskPanelPaintManager::LayoutCaption(caption, framed, icon ? icon->width : 0, icon ? icon->height : 0,
                                                    panel.GetMargins().left, m_toolbox.GetFormWidth());
    if (framed) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(kButtonShadow, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(ToQRect(layout.frame)).adjusted(0.5, 0.5, -0.5, -0.5),
                                KorvaneTaskPanelPaintManager::kFrameCorner, KorvaneTaskPanelPaintManager::kFrameCorner);
        painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
        painter.fillRect(place.caption, kCaptionLight);
        const int from = place.caption.left() + int(place.caption.width() * kGradientFraction);
        QLinearGradient gradient(from, 0, place.caption.right(), 0);
        gradient.setColorAt(0, kCaptionLight);
        gradient.setColorAt(1, kCaptionDark);
        painter.fillRect(QRect(QPoint(from, place.caption.top()), place.caption.bottomRight()), gradient);
    }
    if (icon && layout.hasIcon)
        painter.drawImage(ToQRect(layout.icon), ToImage(*icon));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(group.special ? kCaptionText : kGreyText);
    painter.drawText(ToQRect(layout.text), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(group.caption));
    painter.setFont(this->font());
}

namespace {

// A picture of the program's resources/bitmaps/<id>.png, read once; a null image when missing.
const QImage& ResourcePicture(int id)
{
    static std::map<int, QImage> pictures;
    auto found = pictures.find(id);
    if (found == pictures.end()) {
        QImage picture;
        utResource resource;
        if (const std::vector<uint8_t>* bytes = resource.Load({}, std::to_string(id) + ".png", "bitmaps"))
            picture.loadFromData(bytes->data(), int(bytes->size()), "PNG");
        found = pictures.emplace(id, std::move(picture)).first;
    }
    return found->second;
}

// The start page's logo and bottom picture at the places its painter gives them.
void PaintStartPagePictures(QPainter& painter, const StartupTaskPanelPaintManager& start, int width, int height)
{
    if (const QImage& logo = ResourcePicture(start.GetLogoImage()); !logo.isNull())
        painter.drawImage(ToQRect(start.LogoRect(width)), logo);
    const utRect bottom = start.BottomImageRect(width, height);
    if (const QImage& picture = ResourcePicture(start.GetBottomImage()); !picture.isNull() && bottom.Width() > 0)
        painter.drawImage(ToQRect(bottom), picture);
}

} // namespace

void QtTaskPanel::LayOutWhereGroupsWent()
{
    // The model drops a group before it asks for the new layout, and what happens in between (a
    // closing form's work) may run the event loop: places that name a group gone are laid out
    // again before they are painted or hit.
    const KorvaneTaskPanel& panel = m_toolbox.GetPanel();
    if (std::any_of(m_places.begin(), m_places.end(),
                    [&panel](const GroupPlace& place) { return !panel.HoldsGroup(place.group); }))
        Layout();
}

void QtTaskPanel::paintEvent(QPaintEvent*)
{
    LayOutWhereGroupsWent();
    QPainter painter(this);
    const KorvaneTaskPanel& panel = m_toolbox.GetPanel();
    const KorvaneTaskPanelPaintManager& painterColours = m_toolbox.GetPaintManager();
    const uiKorvaneInfoTaskPanelPaintManager* info = InfoPainter(m_toolbox);
    QColor groupBackground = kGroupBackground;
    if (info) {
        // The whole panel, down to the end of its content, in the painter's vertical gradient.
        const int bottom = std::max(height(), m_contentHeight);
        QLinearGradient gradient(0, 0, 0, bottom);
        gradient.setColorAt(0, QColorOfRef(info->GradientTop()));
        gradient.setColorAt(1, QColorOfRef(info->GradientBottom()));
        painter.fillRect(QRect(0, 0, width(), bottom), gradient);
        groupBackground = QColorOfRef(info->GetPanelBackground());
        if (const auto* start = dynamic_cast<const StartupTaskPanelPaintManager*>(info))
            PaintStartPagePictures(painter, *start, width(), bottom);
        if (info->ShouldDrawPanelInfo(static_cast<int>(panel.Groups().size()))) {
            PanelInfoCanvas canvas(painter);
            info->DrawPanelInfo(canvas, utRect{0, 0, width(), bottom});
        }
    } else {
        painter.fillRect(rect(), kPanelBackground);
    }
    for (const GroupPlace& place : m_places) {
        const KorvaneTaskPanelGroup& group = *place.group;
        if (group.special) {
            PaintCaption(painter, place);
        } else {
            if (info && group.expandable) {
                // The information painter's caption of a collapsible group: the light colour
                // between 10 pixels from the left and 15 from the right, the gradient from its
                // fraction of the width on.
                const QRect fill = place.caption.adjusted(10, 0, -15, 0);
                painter.fillRect(fill, kCaptionLight);
                const int from = place.caption.left() + int(place.caption.width() * kGradientFraction);
                QLinearGradient gradient(from, 0, fill.right(), 0);
                gradient.setColorAt(0, kCaptionLight);
                gradient.setColorAt(1, kCaptionDark);
                if (from <= fill.right())
                    painter.fillRect(QRect(QPoint(from, fill.top()), fill.bottomRight()), gradient);
            } else {
                // A plain group's caption: the Explorer theme's, text and a fold mark.
                QLinearGradient gradient(place.caption.left(), 0, place.caption.right(), 0);
                gradient.setColorAt(0, kCaptionLight);
                gradient.setColorAt(1, kCaptionDark);
                painter.fillRect(place.caption, gradient);
            }
            QFont font = painter.font();
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(kCaptionText);
            painter.drawText(place.caption.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(group.caption));
            painter.setFont(this->font());
        }
        if (!group.expanded || place.items.empty())
            continue;
        QRect body(place.caption.left(), place.caption.bottom() + 1, place.caption.width(), 0);
        for (const auto& [rect, item] : place.items)
            body.setBottom(std::max(body.bottom(), rect.bottom() + 4));
        painter.fillRect(body, group.special ? QColorOfRef(painterColours.FormBackgroundColour()) : groupBackground);
        for (const auto& [rect, item] : place.items) {
            if (!item->caption.empty()) {
                // A link: its icon at the left, its caption on one line beside it.
                const utAlphaBitmap* image = item->imageId >= 0 ? panel.GetImage(item->imageId) : nullptr;
                if (image)
                    painter.drawImage(
                        QRect(rect.left() + 2, rect.bottom() + 1 - group.iconSize, group.iconSize, group.iconSize),
                        ToImage(*image));
                painter.setPen(item->enabled ? kCaptionText : kGreyText);
                painter.drawText(rect.adjusted(image ? group.iconSize + 8 : 6, 0, -4, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 fontMetrics().elidedText(QString::fromStdString(item->caption), Qt::ElideRight,
                                                          rect.width() - (image ? group.iconSize + 12 : 10)));
                continue;
            }
            if (item->form)
                continue;
            const utAlphaBitmap* image = item->imageId >= 0 ? panel.GetImage(item->imageId) : nullptr;
            if (!image && item->imageId >= 0) {
                // No icon to draw (its file missing or damaged): the command's text stands for it.
                painter.setPen(item->enabled ? kCaptionText : kGreyText);
                painter.drawText(rect.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 fontMetrics().elidedText(CommandText(*item), Qt::ElideRight, rect.width() - 10));
                continue;
            }
            if (!item->enabled || !image)
                continue;
            const QRect target(rect.left() + kItemPadding / 2, rect.top() + kItemPadding / 2, group.iconSize,
                               group.iconSize);
            painter.drawImage(target, ToImage(*image));
        }
    }
}

QString QtTaskPanel::CommandText(const KorvaneTaskPanelItem& item) const
{
    if (auto* frame = qobject_cast<QtMainWindow*>(window())) {
        const QString text = frame->CommandText(static_cast<int>(item.id));
        if (!text.isEmpty() && text != QString::number(item.id))
            return text;
    }
    return QString::fromStdString(DefaultCommandText(static_cast<int>(item.id)));
}

bool QtTaskPanel::event(QEvent* event)
{
    if (event->type() == QEvent::Show && m_scrollWhenShown) {
        // After the pane's layout has given the area its size; the group is looked for again
        // then, so one removed meanwhile is not scrolled to.
        QTimer::singleShot(0, this, [this] {
            if (m_scrollWhenShown)
                ScrollToGroup(m_scrollWhenShown);
        });
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const KorvaneTaskPanelItem* item = nullptr;
    QRect itemRect;
    if (HitTest(help->pos(), &item) == KorvaneTaskPanel::Hit::Item)
        for (const GroupPlace& place : m_places)
            for (const auto& [rect, placed] : place.items)
                if (placed == item)
                    itemRect = rect;
    QString text;
    int milliseconds = -1;
    if (item && item->enabled) {
        if (std::optional<KorvaneTaskPanel::ToolTip> tip = m_toolbox.GetPanel().ToolTipFor(*item)) {
            text = QString::fromStdString(tip->text);
            milliseconds = tip->milliseconds;
            // Up to 32767 pixels wide is one line: Qt lays plain text out unwrapped (rich text
            // it wraps), so a text Qt would take for rich text is escaped and kept unbroken.
            if (tip->maxWidth >= KorvaneTaskPanel::kOwnToolTipMaxWidth && Qt::mightBeRichText(text))
                text = QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
        } else {
            text = CommandText(*item);
        }
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, this, itemRect, milliseconds);
    return true;
}

// The press is taken here, so that the release that clicks comes here too.
void QtTaskPanel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void QtTaskPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    LayOutWhereGroupsWent();
    const KorvaneTaskPanelItem* item = nullptr;
    const QPoint at = event->position().toPoint();
    switch (HitTest(at, &item)) {
    case KorvaneTaskPanel::Hit::Item: m_toolbox.GetPanel().OnItemClick(item->id); break;
    case KorvaneTaskPanel::Hit::Caption: {
        // An expandable group folds and unfolds by its caption (the layout after the walk, which
        // it renews).
        const auto place = std::find_if(m_places.begin(), m_places.end(), [&at](const GroupPlace& p) {
            return p.caption.contains(at) && p.group->expandable;
        });
        if (place != m_places.end()) {
            auto* group = const_cast<KorvaneTaskPanelGroup*>(place->group);
            group->expanded = !group->expanded;
            Reposition();
        }
        break;
    }
    case KorvaneTaskPanel::Hit::Background: break;
    }
}

void QtTaskPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    LayOutWhereGroupsWent();
    m_toolbox.GetPanel().OnDoubleClick(event->button() == Qt::LeftButton, HitTest(event->position().toPoint()));
}

void QtTaskPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

FormWindow* QtTaskPanel::MakeFormWindow(utTaskPanelDlg& form, int templateId)
{
    auto* window = new FormWindow(form, templateId, this);
    if (!window->IsBuilt()) {
        window->ReleaseForm();
        delete window;
        return nullptr;
    }
    return window;
}

void QtTaskPanel::ShowFormWindow(FormWindow& window, int& width, int& height)
{
    window.resize(window.TemplateSize());
    window.InitDialog();
    window.show();
    width = window.width();
    height = window.height();
}

bool QtTaskPanel::CreateFormWindow(utTaskPanelDlg& form, int templateId, int& width, int& height)
{
    FormWindow* window = MakeFormWindow(form, templateId);
    if (!window)
        return false;
    if (m_formWindow) {
        m_formWindow->ReleaseForm();
        delete m_formWindow;
    }
    m_formWindow = window;
    ShowFormWindow(*window, width, height);
    WidenPaneFor(width);
    return true;
}

void QtTaskPanel::WidenPaneFor(int formWidth)
{
    // A form wider than the pane would be cut at the right: the pane grows, up to its widest.
    const int missing = formWidth + uiKorvaneInfoTaskPanelPaintManager::kScrollBarRoom - width();
    if (missing <= 0)
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(up)) {
            if (auto* frame = qobject_cast<QMainWindow*>(dock->parentWidget()))
                frame->resizeDocks({dock}, {std::min(dock->maximumWidth(), dock->width() + missing)}, Qt::Horizontal);
            return;
        }
}

void QtTaskPanel::DestroyFormWindow(utTaskPanelDlg& form)
{
    if (!m_formWindow || m_formWindow->Form() != &form)
        return;
    m_formWindow->ReleaseForm();
    delete m_formWindow;
    m_formWindow = nullptr;
    update();
}

FormWindow* QtTaskPanel::GetControlWindow(const utTaskPanelDlg& form) const
{
    for (FormWindow* window : m_controlWindows)
        if (window->Form() == &form)
            return window;
    return nullptr;
}

bool QtTaskPanel::CreateControlWindow(utTaskPanelDlg& form, int templateId, int& width, int& height)
{
    FormWindow* window = MakeFormWindow(form, templateId);
    if (!window)
        return false;
    m_controlWindows.push_back(window);
    ShowFormWindow(*window, width, height);
    return true;
}

void QtTaskPanel::DestroyControlWindow(utTaskPanelDlg& form)
{
    FormWindow* window = GetControlWindow(form);
    if (!window)
        return;
    m_controlWindows.erase(std::find(m_controlWindows.begin(), m_controlWindows.end(), window));
    window->ReleaseForm();
    delete window;
    update();
}

void QtTaskPanel::Reposition()
{
    Layout();
    update();
}

void QtTaskPanel::EnsureVisible(const KorvaneTaskPanelGroup& group) { ScrollToGroup(&group); }

void QtTaskPanel::ScrollToGroup(const KorvaneTaskPanelGroup* group)
{
    m_scrollWhenShown = nullptr;
    const auto place =
        std::find_if(m_places.begin(), m_places.end(), [group](const GroupPlace& p) { return p.group == group; });
    if (place == m_places.end())
        return;
    QScrollArea* area = nullptr;
    for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    // A toolbox whose pane has not shown yet (a form put into it by a command) has no view to
    // scroll: it scrolls once the pane shows and lays it out.
    if (!area || !area->isVisible()) {
        m_scrollWhenShown = group;
        return;
    }
    // The whole group where it fits, its bottom first and then its caption, so that a group
    // taller than the view shows from its top (a form shown below the toolbox's other groups must
    // not stay out of sight).
    int bottom = place->caption.bottom();
    for (const auto& [rect, item] : place->items)
        bottom = std::max(bottom, rect.bottom());
    area->ensureVisible(place->caption.left(), bottom, 0, 0);
    area->ensureVisible(place->caption.left(), place->caption.top(), 0, place->caption.height());
}

QScrollArea* MakeTaskPanelArea(KorvaneToolbox& toolbox, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("TaskPanelArea"));
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(new QtTaskPanel(toolbox));
    return area;
}

QtToolbox::~QtToolbox() { delete m_area.data(); }

KorvaneToolbox::CommandIcons QtToolbox::LoadToolbarIcons(int toolbarId, int size)
{
    return ::LoadToolbarIcons(toolbarId, size);
}

QScrollArea* QtToolbox::Area()
{
    if (!m_area)
        m_area = MakeTaskPanelArea(*this);
    return m_area;
}
