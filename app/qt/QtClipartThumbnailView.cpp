/*
 * Shows the clipart files of one folder as thumbnails that can be hovered, dragged out or opened
 * by a double click. ShowFolder and SetIconSize hand the folder and size to a worker; its results
 * are posted back to TakeResult, which measures each item, converts its pictures and lays
 * everything out again. A generation number ties results to the latest listing, and those of
 * earlier ones are dropped. Items are placed in content coordinates; painting and hit tests
 * subtract the scroll offset. m_items owns the items, while m_pictures and m_hovered refer to them
 * by address, so Clear resets all three together.
 */
#include "app/qt/QtClipartThumbnailView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "app/CommonControls.h"
#include "app/KorvaneApp.h"
#include "app/qt/CDataObject.h"
#include "app/uiClipartOpen.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"

namespace {

// The label's text flags: centred, broken at words.
constexpr int kLabelFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// The decorated picture with its alpha plane (rows of the image count from the bottom).
QImage ToQImage(const KorvaneImage& image)
{
    QImage out(image.GetWidth(), image.GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < image.GetHeight(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(image.GetHeight() - 1 - y));
        for (int x = 0; x < image.GetWidth(); ++x) {
            const utPaletteEntry c = image.GetPixelColor(x, y, true);
            row[x] = qRgba(c.red, c.green, c.blue, image.AlphaIsValid() ? c.alpha : 255);
        }
    }
    return out;
}

// The shadow: its transparent index clear, every other pixel at the shadow's alpha.
QImage ShadowToQImage(const KorvaneImage& shadow)
{
    QImage out(shadow.GetWidth(), shadow.GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < shadow.GetHeight(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(shadow.GetHeight() - 1 - y));
        for (int x = 0; x < shadow.GetWidth(); ++x) {
            const uint8_t v = shadow.GetPixelIndex(x, y);
            row[x] = v == shadow.GetTransIndex() ? qRgba(0, 0, 0, 0) : qRgba(v, v, v, shadow.GetAlpha(x, y));
        }
    }
    return out;
}

QImage PlainToQImage(const KorvaneImage& image)
{
    QImage out(image.GetWidth(), image.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < image.GetHeight(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(image.GetHeight() - 1 - y));
        for (int x = 0; x < image.GetWidth(); ++x) {
            const utPaletteEntry c = image.GetPixelColor(x, y);
            row[x] = qRgb(c.red, c.green, c.blue);
        }
    }
    return out;
}

// The title as the label shows it: a word wider than the label ends in an ellipsis where it
// stops fitting, so that no word runs past the picture's width.
QString LabelText(const std::string& title, const QFontMetrics& metrics, int width)
{
    QStringList words = QString::fromStdString(title).split(QLatin1Char(' '));
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideRight, width);
    return words.join(QLatin1Char(' '));
}

class FontMeasure : public uiThumbnailTextMeasure {
public:
    FontMeasure(const QFont& font, int dpi) : m_font(font), m_dpi(dpi) {}
    int FontHeight() const override { return std::max(1, m_font.pointSize()); }
    int DotsPerInchY() const override { return m_dpi; }
    int MeasureLabel(const std::string& text, int width, int height) const override
    {
        // The flags and the LabelText call match those in paintEvent; if they differed, the
        // measured height would not fit the text drawn.
        const QFontMetrics metrics(m_font);
        return metrics.boundingRect(QRect(0, 0, width, height), kLabelFlags, LabelText(text, metrics, width)).height();
    }

private:
    QFont m_font;
    int m_dpi;
};

QRect ToQRect(const utRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

} // namespace

QtClipartThumbnailView::QtClipartThumbnailView(QWidget* parent) : QAbstractScrollArea(parent)
{
    const std::uint32_t colour = GetInfoPanelColour();
    // The colour has red in its lowest byte: 0x00F0E6D2 becomes red 210, green 230, blue 240.
    m_background = QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
    setFont(QApplication::font("QMenu"));
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_document = [] {
        KorvaneApp* app = KorvaneApp::Get();
        return app ? app->GetActiveDocument() : nullptr;
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The generation Relist returns replaces the old one, so results of the listing before the
        // change no longer count.
        if (m_hasFolder)
            m_generation = m_worker.Relist();
    });
    m_worker.Start();
}

QtClipartThumbnailView::~QtClipartThumbnailView()
{
    // The worker never waits for this view; stopping it waits at most for the thumbnail being
    // made, and results still queued for this object go with it.
    m_worker.Stop();
}

void QtClipartThumbnailView::ShowFolder(const std::filesystem::path& folder)
{
    // Showing the same folder again keeps the present thumbnails until results come in; another
    // folder must not leave the old ones on screen.
    if (!m_hasFolder || folder != m_folder)
        Clear();
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folder = folder;
    m_hasFolder = true;
    // The empty path is the Desktop, whose folder is watched.
    if (const std::string watched = utShellPath(folder).GetPath(); !watched.empty())
        m_watcher.addPath(QString::fromStdString(watched));
    ListFolder();
}

void QtClipartThumbnailView::SetIconSize(int size)
{
    m_iconSize = size;
    if (m_hasFolder)
        ListFolder();
}

void QtClipartThumbnailView::ListFolder()
{
    QPointer<QtClipartThumbnailView> self(this);
    // The queued results run on the view's event loop after ListFolder has returned, so
    // m_generation is already set when TakeResult compares it. The shared pointer lets the posted
    // lambda carry a result that is moved, not copied.
    m_generation = m_worker.SetFolder(utShellPath(m_folder), m_iconSize, [self](uiThumbnailResult result) {
        // Posted, never waited for: the call is dropped when the view is gone.
        auto shared = std::make_shared<uiThumbnailResult>(std::move(result));
        QMetaObject::invokeMethod(
            self.data(),
            [self, shared] {
                if (self)
                    self->TakeResult(std::move(*shared));
            },
            Qt::QueuedConnection);
    });
}

void QtClipartThumbnailView::TakeResult(uiThumbnailResult result)
{
    // If the listing has gone from generation 4 to 5, results of 4 still in the queue stop here.
    if (result.generation != m_generation)
        return;
    if (!result.item) {
        Clear();
        viewport()->update();
        return;
    }
    const std::string name = result.item->GetFileName();
    if (m_items.count(name))
        return;
    FontMeasure measure(font(), logicalDpiY());
    result.item->Measure(measure);
    result.item->SetPosition(0, 0);
    // The pointer is taken before the item moves into m_items; the object stays at its address, so
    // the key in m_pictures remains valid. Converting the pictures here saves paintEvent from
    // doing it at each repaint.
    const uiThumbnailImage* item = result.item.get();
    m_pictures[item] = {ToQImage(item->GetImage()), ShadowToQImage(item->GetShadow()), PlainToQImage(item->GetImage())};
    m_items.emplace(name, std::move(result.item));
    LayOut();
    viewport()->update();
}

// The pointers are borrowed and dangle after the next Clear.
std::vector<const uiThumbnailImage*> QtClipartThumbnailView::Items() const
{
    std::vector<const uiThumbnailImage*> items;
    for (const auto& [name, item] : m_items)
        items.push_back(item.get());
    return items;
}

void QtClipartThumbnailView::Clear()
{
    // m_hovered and the keys of m_pictures are addresses of items. Left over, they could match a
    // new item given the same address and show the wrong picture.
    m_hovered = nullptr;
    m_pictures.clear();
    m_items.clear();
    verticalScrollBar()->setRange(0, 0);
    QToolTip::hideText();
}

void QtClipartThumbnailView::LayOut()
{
    std::vector<std::pair<int, int>> sizes;
    for (const auto& [name, item] : m_items)
        sizes.emplace_back(item->GetRect().Width(), item->GetRect().Height());
    const uiThumbnailLayout layout = LayOutThumbnails(sizes, viewport()->width());
    // Both loops walk the unchanged map, so positions[i] belongs to the item that gave sizes[i].
    size_t i = 0;
    for (auto& [name, item] : m_items) {
        item->SetPosition(layout.positions[i].first, layout.positions[i].second);
        ++i;
    }
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(16);
    // With 1000 pixels of content and a page of 300 the bar runs from 0 to 700; content that fits
    // gives 0.
    verticalScrollBar()->setRange(0, std::max(0, layout.contentHeight - page));
}

QPoint QtClipartThumbnailView::ScrollOffset() const { return QPoint(0, verticalScrollBar()->value()); }

QRect QtClipartThumbnailView::ScreenRect(const uiThumbnailImage& item) const
{
    return ToQRect(item.GetRect()).translated(-ScrollOffset());
}

const uiThumbnailImage* QtClipartThumbnailView::ItemAt(const QPoint& client) const
{
    for (const auto& [name, item] : m_items)
        if (ScreenRect(*item).contains(client))
            return item.get();
    return nullptr;
}

void QtClipartThumbnailView::paintEvent(QPaintEvent*)
{
    const QSize size = viewport()->size();
    if (m_memory.size() != size)
        m_memory = QImage(size, QImage::Format_RGB32);
    m_memory.fill(m_background);
    QPainter painter(&m_memory);
    painter.setFont(font());
    const QRect client(QPoint(0, 0), size);
    for (const auto& [name, item] : m_items) {
        const QRect rect = ScreenRect(*item);
        if (!rect.intersects(client))
            continue;
        const Pictures& pictures = m_pictures[item.get()];
        // The picture moves up and left by the offset and the shadow down and right, so hovering
        // widens the distance between them from 2 pixels to 4 and the picture seems lifted.
        const int offset = item.get() == m_hovered ? 2 : 1;
        const QRect square = ToQRect(item->PictureRect()).translated(-ScrollOffset());
        if (!pictures.shadow.isNull())
            painter.drawImage(square.topLeft() + QPoint(offset, offset), pictures.shadow);
        painter.drawImage(square.topLeft() - QPoint(offset, offset), pictures.image);
        // The label starts one item width below the item's top: an item 100 wide and 130 high
        // leaves a label 30 high.
        const QRect label(rect.left(), rect.top() + rect.width(), rect.width(), rect.height() - rect.width());
        painter.drawText(label, kLabelFlags, LabelText(item->GetTitle(), painter.fontMetrics(), rect.width()));
    }
    painter.end();
    QPainter screen(viewport());
    screen.drawImage(0, 0, m_memory);
}

void QtClipartThumbnailView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    LayOut();
}

void QtClipartThumbnailView::scrollContentsBy(int, int) { viewport()->update(); }

bool QtClipartThumbnailView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Passing the item's rectangle makes Qt hide the tip when the pointer leaves that item.
        if (const uiThumbnailImage* item = ItemAt(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromStdString(ThumbnailTooltipText(item->GetFileName())),
                               viewport(), ScreenRect(*item));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void QtClipartThumbnailView::SetHovered(const uiThumbnailImage* item)
{
    if (item == m_hovered)
        return;
    // The margin of 2 matches the hover offset in paintEvent, by which picture and shadow may
    // reach outside the item; a larger offset needs a larger margin.
    if (m_hovered)
        viewport()->update(ScreenRect(*m_hovered).adjusted(-2, -2, 2, 2));
    m_hovered = item;
    if (m_hovered)
        viewport()->update(ScreenRect(*m_hovered).adjusted(-2, -2, 2, 2));
}

void QtClipartThumbnailView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    QAbstractScrollArea::mousePressEvent(event);
}

void QtClipartThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    SetHovered(ItemAt(at));
    // The distance is counted as across plus down: if the limit is 10, a move of 6 and 4 starts
    // the drag. The item dragged is the one under the pointer at that moment.
    if (m_pressed && (event->buttons() & Qt::LeftButton) && m_hovered &&
        (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, since exec runs its own event loop and further moves must not
        // start a second one.
        m_pressed = false;
        StartDrag(*m_hovered);
    }
}

void QtClipartThumbnailView::leaveEvent(QEvent* event)
{
    SetHovered(nullptr);
    QAbstractScrollArea::leaveEvent(event);
}

void QtClipartThumbnailView::StartDrag(const uiThumbnailImage& item)
{
    // The path and picture are taken before exec. While the drag runs, a queued result may call
    // Clear and delete the item, so do not use it afterwards.
    const std::string path = item.GetPath();
    std::unique_ptr<QDrag> drag = MakeClipartDrag(this, path, m_pictures[&item].plain);
    drag->exec(kClipartDragActions, Qt::CopyAction);
}

void QtClipartThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const uiThumbnailImage* item = ItemAt(event->position().toPoint());
    if (!item)
        return;
    KorvaneCadDoc* document = m_document ? m_document() : nullptr;
    kcICadView* view = document ? document->GetCadView() : nullptr;
    if (!view)
        return;
    const QPoint centre(view->GetClientWidth() / 2, view->GetClientHeight() / 2);
    // The drop point is a screen point: the view's window maps it back.
    QPoint screen = centre;
    if (auto* widget = dynamic_cast<QWidget*>(view))
        screen = widget->mapToGlobal(centre);
    OpenClipartFile(document, item->GetPath(), {screen.x(), screen.y()});
}

// IgnoreAction together with ignore tells the source that nothing can be dropped here, so clipart
// dragged out of this view cannot land on it again.
void QtClipartThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void QtClipartThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

// Should a drop arrive all the same, it is refused too, and no file enters the folder this way.
void QtClipartThumbnailView::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
