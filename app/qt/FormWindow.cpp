// The generic form window: widgets from a dialog template, the control-id window over them, and
// the form base's painting, keys, tooltips and clicks.
#include "app/qt/FormWindow.h"

#include "app/qt/CCalcEdit.h"
#include "app/qt/DialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSvgRenderer>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

#include "app/CommonControls.h"
#include "app/qt/QtKeyState.h"
#include "app/qt/QtXPGroupBox.h"
#include "app/qt/uiFontPreviewCombo.h"
#include "app/qt/utColourPopup.h"
#include "app/qt/utNiceSlider.h"
#include "app/qt/utSliderEdit.h"
#include "foundation/files/utResource.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

// In a group box record this value means the box has no colour of its own; ClientColour and
// EntryColour then use the form's background colour instead.
constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

// Red sits in the lowest byte, green in the next, blue in the third, and the top byte is ignored:
// 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

QRect ToQRect(const utRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

utRect FromQRect(const QRect& rect)
{
    // The right and bottom of a utRect lie one past the last pixel, while QRect::right() names the
    // last pixel itself, so they are worked out from the width and height. QRect(10, 20, 30, 40)
    // has right() 39 but becomes a utRect with right 40 and bottom 60.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// A radio button answers a click anywhere on its control, as the dialog templates lay them out
// (a radio's box is often wider than its text), not only on its circle and text.
class FormRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

std::map<std::string, FormWindow::CustomControlFactory>& CustomControls()
{
    // Made on first use, so a factory may be registered during static initialisation, whatever
    // order the translation units start in.
    static std::map<std::string, FormWindow::CustomControlFactory> factories;
    return factories;
}

// The arrows beside a number edit: a position within a range, moved by one per click.
class SpinArrows : public QWidget {
public:
    explicit SpinArrows(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Up is made before down: Button relies on the up arrow being index 0 and the down arrow
        // index 1.
        for (int step : {1, -1}) {
            auto* button = new QToolButton(this);
            button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            // Holding an arrow down repeats clicked, and each repeat runs Step as a press of its
            // own.
            button->setAutoRepeat(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(button);
            connect(button, &QToolButton::clicked, this, [this, step] { Step(step); });
            m_buttons.push_back(button);
        }
    }
    // The range may be given high to low. The position is pulled into the new range without
    // calling moved, so the form hears nothing of it.
    void SetRange(int low, int high)
    {
        m_low = low;
        m_high = high;
        m_position = Clamp(m_position);
    }
    // Silent as well: only a press of an arrow calls moved.
    void SetPosition(int position) { m_position = Clamp(position); }
    int Position() const { return m_position; }
    QToolButton* Button(int step) const { return m_buttons[step > 0 ? 0 : 1]; }
    // Called only when a press really changed the position, and after it was stored, so Position()
    // already gives the new value.
    std::function<void()> moved;
    // Called on each press before the position changes, even when the range then allows no move.
    std::function<void(int delta)> pressed;

private:
    // std::clamp needs its lower bound first, so the two ends are put in order here for a range
    // given high to low.
    int Clamp(int position) const { return std::clamp(position, std::min(m_low, m_high), std::max(m_low, m_high)); }
    // With the range 0 to 10 at 10, an up press calls pressed(-1), the clamp brings 11 back to 10,
    // and moved is not called. With the range 10 to 0 at 4, the step is reversed and an up press
    // goes to 3.
    void Step(int step)
    {
        // Every press is told with its delta (up -1, down +1), whatever the range makes of it.
        if (pressed)
            pressed(-step);
        // A range given high to low runs the arrows the other way, as the up-down control does.
        const int next = Clamp(m_position + (m_high >= m_low ? step : -step));
        // At an end of the range the clamp returns the old position, and moved must stay silent
        // because nothing changed.
        if (next == m_position)
            return;
        m_position = next;
        if (moved)
            moved();
    }

    std::vector<QToolButton*> m_buttons;
    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
};

// A push button that shows a colour.
class ColourButton : public QPushButton {
public:
    explicit ColourButton(QWidget* parent) : QPushButton(parent) {}
    // Laid out as ToQColor reads it, red in the lowest byte. Setting it repaints nothing by
    // itself; SetColour calls update() afterwards.
    std::uint32_t colour = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The normal button is drawn first, and the colour then covers all but a border of 4
        // pixels, so the button's frame and its pressed look stay visible.
        QPushButton::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(rect().adjusted(4, 4, -4, -4), ToQColor(colour));
    }
};

// A colour swatch: a flat button filled with the colour the form gives it, in a thin frame.
class SwatchButton : public QPushButton {
public:
    explicit SwatchButton(QWidget* parent) : QPushButton(parent)
    {
        setFlat(true);
        setAutoDefault(false);
        // The Tab key reaches the swatch, but a mouse click leaves the focus on the control that
        // had it.
        setFocusPolicy(Qt::TabFocus);
    }
    std::uint32_t colour = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // drawRect with a thin pen covers one pixel more than the rectangle's width and height. A
        // control 20 pixels wide gives a frame at x 1 with width 17, whose outline runs from
        // column 1 to 18 and leaves one free on each side.
        const QRect frame = rect().adjusted(1, 1, -2, -2);
        painter.fillRect(frame, ToQColor(colour));
        painter.setPen(palette().color(isDown() ? QPalette::Highlight : QPalette::Shadow));
        painter.drawRect(frame);
    }
};

// The font list of a form: the preview combo, whose open list lines the samples up after the
// widest name. The forms fill and empty it row by row as any list; the names are measured again
// when the rows changed since the last measure, before the list paints or opens. The rows, the
// selection and the form's row data stay as the form left them.
class FormFontCombo : public uiFontPreviewCombo {
public:
    explicit FormFontCombo(QWidget* parent) : uiFontPreviewCombo(parent) {}

    // Lists the system's faces, measured.
    void FillWithSystemFaces()
    {
        // The snapshot is taken straight after the fill, so that Measure can later tell whether
        // the form put the same names back.
        Fill();
        Measured();
    }

    // The rows changed (the form's AddString, ResetContent...).
    void RowsChanged() { m_stale = true; }
    // Measures the current rows, once after a change.
    void Measure()
    {
        if (!m_stale)
            return;
        m_stale = false;
        // FillFrom replaces the rows, so the names and the form's data are copied out before it
        // runs.
        QStringList rows;
        std::vector<QVariant> data;
        for (int row = 0; row < count(); ++row) {
            rows.push_back(itemText(row));
            data.push_back(itemData(row));
        }
        // Emptying the list and adding the same names again loses each row's kIsTrueTypeRole. As
        // the names match the snapshot row by row, the kinds are put back from m_trueType by index
        // and the refill is skipped.
        if (rows == m_measured) { // the same names again: only their kinds went with the rows
            for (int row = 0; row < count(); ++row)
                setItemData(row, QVariant(static_cast<bool>(m_trueType[static_cast<std::size_t>(row)])),
                            kIsTrueTypeRole);
            return;
        }
        // Read before the refill, which may change it, and restored at the end; -1 (no choice) is
        // restored too.
        const int current = currentIndex();
        // Refilling would otherwise emit the combo's change signals although neither the user nor
        // the form chose anything.
        const QSignalBlocker quiet(this);
        FillFrom(rows);
        // A different count shows that FillFrom left out some names. The rows are then rebuilt
        // from the form's own list, as the form addresses its rows by index and a missing one
        // would shift all those after it.
        if (count() != rows.size()) {
            // A row the preview would not list (a face the system lacks) stays where the form put it;
            // the faces it did list keep their kinds.
            std::map<QString, QVariant> kinds;
            // Keyed by name rather than by row, because the row numbers of the shorter list do not
            // match the form's.
            for (int row = 0; row < count(); ++row)
                kinds[itemText(row)] = itemData(row, kIsTrueTypeRole);
            clear();
            for (const QString& row : rows) {
                addItem(row);
                if (auto kind = kinds.find(row); kind != kinds.end())
                    setItemData(count() - 1, kind->second, kIsTrueTypeRole);
            }
        }
        // This is the form's own data, under the default role that GetItemData reads; the kind of
        // the face lives under kIsTrueTypeRole and is not touched.
        for (int row = 0; row < count(); ++row)
            setItemData(row, data[static_cast<std::size_t>(row)]);
        // Taken from the final rows, so the next comparison is with the list as the form knows it.
        Measured();
        setCurrentIndex(current);
    }
    void showPopup() override
    {
        Measure();
        uiFontPreviewCombo::showPopup();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Measure();
        uiFontPreviewCombo::paintEvent(event);
    }

private:
    // Keeps the names just measured and their kinds.
    void Measured()
    {
        // Both lists are rebuilt together and stay parallel: entry n of each belongs to row n,
        // which the shortcut in Measure depends on.
        m_measured.clear();
        m_trueType.clear();
        for (int row = 0; row < count(); ++row) {
            m_measured.push_back(itemText(row));
            m_trueType.push_back(itemData(row, kIsTrueTypeRole).toBool());
        }
    }

    bool m_stale = false;
    QStringList m_measured;
    std::vector<bool> m_trueType;
};

// The rows of a combo changed: a font list measures its names again before it next shows them.
void FontRowsChanged(QComboBox* combo)
{
    // FormFontCombo declares no Q_OBJECT, so qobject_cast cannot tell it from other combos and
    // dynamic_cast is needed. A plain combo is left alone.
    if (auto* faces = dynamic_cast<FormFontCombo*>(combo))
        faces->RowsChanged();
}

// The height each face of a form's font list is previewed at.
constexpr int kFontPreviewHeight = 25;

// The form base paints through this onto the window, or onto a group box.
class QtFormPainter : public utIFormPainter {
public:
    // Holds only a reference to the painter, so it must not outlive it. The area is what
    // FillBackground fills: the whole window for the form, the box's own rectangle for a group
    // box.
    explicit QtFormPainter(QPainter& painter, const QRect& area) : m_painter(painter), m_area(area) {}
    void FillBackground(std::uint32_t colour) override { m_painter.fillRect(m_area, ToQColor(colour)); }
    void DrawImage(const utAlphaBitmap& bitmap, int x, int y) override
    {
        // QImage reads width times height pixels straight from the vector, so a bitmap with fewer
        // has to be turned away before one is made over it.
        if (!Whole(bitmap))
            return;
        // The pixels as they are, without a copy: 0xAARRGGBB, not premultiplied.
        const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                           bitmap.width * 4, QImage::Format_ARGB32);
        // The image borrows the bitmap's memory, which is enough here because it is drawn before
        // the function returns.
        m_painter.drawImage(QPoint(x, y), image);
    }
    static bool Whole(const utAlphaBitmap& bitmap)
    {
        // The product is formed in std::size_t, so large sizes do not overflow int. More pixels
        // than needed are accepted: a 16 by 16 bitmap needs at least 256.
        return bitmap.width > 0 && bitmap.height > 0 &&
               bitmap.pixels.size() >= static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    }

private:
    QPainter& m_painter;
    QRect m_area;
};

} // namespace

// Draws the SVG resource named after the id at the given size and registers the result as the
// bitmap of that id. Answers true only when a new drawing was registered; a bad id or size, a
// picture that is already there and a resource that cannot be loaded or drawn all give false.
bool RegisterFormPicture(int id, int width, int height)
{
    // The pictures drawn here, as drawn: forms name some at different sizes, and each is drawn
    // again for a control of another size, where a bitmap a library registered (before or since)
    // stays as it is.
    static std::map<int, std::vector<std::uint8_t>> drawn;
    if (id <= 0 || width <= 0 || height <= 0)
        return false;
    // An existing bitmap is replaced only if its bits are those drawn here last and its size
    // differs. After a drawing at 32 by 32, a request for 48 by 48 goes on and draws again, while
    // a second request for 48 by 48 stops here.
    if (const utBitmapResource* registered = FindBitmapResource(id)) {
        const auto ours = drawn.find(id);
        if (ours == drawn.end() || ours->second != registered->bits ||
            (registered->width == width && registered->height == height))
            return false;
    }
    utResource resource;
    const std::vector<uint8_t>* bytes = resource.Load({}, std::to_string(id) + ".svg", "pictures");
    if (!bytes)
        return false;
    QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
    // The proportions are taken from the default size, so a drawing without one cannot be fitted
    // and is turned down.
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return false;
    // The drawing fills the control, its proportions kept and centred.
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the drawing may leave margins that nothing else
    // would paint.
    image.fill(Qt::transparent);
    {
        // The braces end the painter before the pixels are read below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inside this block the name means the fitted size and hides the map above. A drawing of
        // 100 by 50 in a control of 40 by 40 becomes 40 by 20, placed at (0, 10).
        QSizeF drawn = QSizeF(renderer.defaultSize()).scaled(width, height, Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn));
    }
    // The resource's form: bottom row first, blue, green, red, alpha.
    utBitmapResource bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // Four bytes for each pixel with no padding between rows; the offsets below count on that.
    bitmap.bits.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Turns the rows upside down: with a height of 3, row 0 of the image is written to row 2
        // of the bits.
        std::uint8_t* out = &bitmap.bits[std::size_t(height - 1 - y) * width * 4];
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = std::uint8_t(qBlue(row[x]));
            out[1] = std::uint8_t(qGreen(row[x]));
            out[2] = std::uint8_t(qRed(row[x]));
            out[3] = std::uint8_t(qAlpha(row[x]));
        }
    }
    // The copy must be kept before the bitmap is moved into the registry, which may leave its bits
    // empty. It is what later tells this drawing from a bitmap registered by others.
    drawn[id] = bitmap.bits;
    RegisterBitmapResource(id, std::move(bitmap));
    return true;
}

// Gives a null image for no bitmap or one with too few pixels, which callers test with isNull().
// The result owns its pixels: callers pass the pointer of a temporary shared_ptr that may be gone
// as soon as the statement ends.
QImage QImageOfBitmap(const utAlphaBitmap* bitmap)
{
    if (!bitmap || !QtFormPainter::Whole(*bitmap))
        return {};
    return QImage(reinterpret_cast<const uchar*>(bitmap->pixels.data()), bitmap->width, bitmap->height,
                  bitmap->width * 4, QImage::Format_ARGB32)
        .copy();
}

// The group box of a form: a frame with its caption over its own client colour, or the form's
// themed box once one is attached; it paints the form's images that lie inside it. Clicks and
// tooltips pass through it to the form.
class FormGroupBox : public QWidget, public utIXPGroupBoxWindow {
public:
    FormGroupBox(FormWindow& window, int id, QWidget* parent) : QWidget(parent), m_window(window), m_id(id)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ~FormGroupBox() override
    {
        // The themed box is not owned here; it is told that its window is gone, so that it does
        // not keep pointing at a destroyed widget.
        if (m_box)
            m_box->SetWindow(nullptr);
    }
    // A plain member: whoever changes it must also ask for a repaint, as SetControlText does.
    QString caption;

    // -- utIXPGroupBoxWindow
    std::string GetWindowText() const override { return caption.toStdString(); }
    void Redraw() override
    {
        // Repaints the box at once, then has the window colour its controls again, since those
        // inside take their colour from the box.
        repaint();
        m_window.RepaintGroupBox(m_id);
    }
    void SetBox(utXPGroupBox* box) override
    {
        // Kept without ownership. A null box brings the plain frame with its caption back.
        m_box = box;
        update();
    }

    // The client colour of the form's record of the box; the form's colour while the box has
    // none, the palette's before the form has records.
    QColor ClientColour() const
    {
        // The window has no form once ReleaseForm has run. A box with id -1 matches no record,
        // since that id does not tell one control from another.
        if (utTaskPanelDlg* form = m_window.Form()) {
            for (const utXPGroupBoxInfo& box : form->GetGroupBoxes())
                if (box.boxId == m_id && m_id != -1)
                    return ToQColor(box.colour == kNoColour ? form->GetBackgroundColour() : box.colour);
        }
        return palette().color(QPalette::Button);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The themed box draws its own frame and caption, so the plain drawing below is skipped;
        // the form's images still go on top.
        if (m_box) {
            PaintXPGroupBox(painter, *m_box, size(), font());
            PaintImages(painter);
            return;
        }
        const QFontMetrics metrics(font());
        const int captionHeight = caption.isEmpty() ? 0 : metrics.height();
        // The top line runs through the middle of the caption: a caption 16 pixels high puts it at
        // y 8. The -1 at the right and bottom keeps the outline inside the widget.
        const QRect frame = rect().adjusted(0, captionHeight / 2, -1, -1);
        const QColor client = ClientColour();
        painter.fillRect(frame, client);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        if (!caption.isEmpty()) {
            // Starts 8 pixels in and is 4 wider than the text. Filling it with the client colour
            // first wipes out the frame line behind the caption.
            const QRect text(8, 0, metrics.horizontalAdvance(caption) + 4, captionHeight);
            painter.fillRect(text, client);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption);
        }
        PaintImages(painter);
    }

private:
    void PaintImages(QPainter& painter)
    {
        // The box is a child widget lying over the window, so images the form painted on the
        // window would be hidden beneath it; those of this box are painted here instead.
        if (utTaskPanelDlg* form = m_window.Form()) {
            QtFormPainter images(painter, rect());
            form->PaintImagesInBox(m_id, images);
        }
    }

    FormWindow& m_window;
    int m_id;
    utXPGroupBox* m_box = nullptr;
};

// One for each control of the template, in template order. m_entries owns them through unique_ptr,
// so the plain pointers in m_byId stay valid while the vector grows.
struct FormWindow::Entry {
    utDialogControl control;
    // Owned by Qt as a child of the window, not by the entry.
    QWidget* widget = nullptr;
    // Radio buttons with the same number exclude one another; -1 marks a control that is no radio
    // button.
    int radioGroup = -1;
    // Swatches use it too: GetColour reads this copy, while the button paints from its own, and
    // SetColour writes both.
    std::uint32_t colour = 0; // colour pickers
    bool bitmapStatic = false;
    // A multi-line edit shows lines; the form's own text (line breaks as it wrote them) is kept
    // while the shown text is the one made from it.
    std::string formText;
    // What the edit answered right after SetControlText filled it. As long as the edit still shows
    // the same, the user has changed nothing and GetControlText returns formText.
    QString shownText;
};

void FormWindow::RegisterCustomControl(const std::string& className, CustomControlFactory factory)
{
    // A later factory replaces an earlier one of the same class name. It matters only for windows
    // built afterwards, as MakeWidget looks the factory up while it builds.
    CustomControls()[className] = std::move(factory);
}

// A template id of 0 means the form's own. The order counts: the base units come first because
// Build measures with them, and the form is attached last, when its controls exist. Without a
// template the form is still attached, to a window with no controls.
FormWindow::FormWindow(utTaskPanelDlg& form, int templateId, QWidget* parent)
    : QWidget(parent), m_form(&form), m_templateId(templateId != 0 ? templateId : form.GetTemplateId())
{
    const DialogBaseUnits units = DialogFontBaseUnits(font());
    m_baseX = units.x;
    m_baseY = units.y;
    setFocusPolicy(Qt::ClickFocus);
    if (const utDialogTemplate* dialog = FindDialogTemplate(m_templateId)) {
        Build(*dialog);
        m_built = true;
    }
    form.Attach(this);
}

// After this m_form is null, so nothing that happens while the controls are torn down reaches the
// form.
FormWindow::~FormWindow() { ReleaseForm(); }

// Answers null when the owner has no FormWindow or the template is unknown; both are checked
// before anything is made, so the child form is then left unattached. The new window is a Qt child
// of the owner's and stays hidden until PlaceChildFormWindow shows it. InitDialog is left to the
// caller.
FormWindow* FormWindow::MakeChildFormWindow(utTaskPanelDlg& owner, utTaskPanelDlg& child, int templateId)
{
    auto* parent = owner.HasWindow() ? dynamic_cast<FormWindow*>(&owner.Window()) : nullptr;
    if (!parent || !FindDialogTemplate(templateId))
        return nullptr;
    auto* window = new FormWindow(child, templateId, parent);
    window->hide();
    return window;
}

std::function<void()> FormWindow::DestroyChildFormWindow(FormWindow* window)
{
    // The parent window may delete the child first; the QPointer is null by then and the delete
    // does nothing. The same holds for a second call.
    return [guard = QPointer<FormWindow>(window)] { delete guard.data(); };
}

void FormWindow::PlaceChildFormWindow(utIDialogWindow& window, bool shown, const utRect& area)
{
    // Any other kind of dialog window is left as it is.
    auto* child = dynamic_cast<FormWindow*>(&window);
    if (!child)
        return;
    // The area is in the coordinates of the parent window.
    child->setGeometry(area.left, area.top, area.Width(), area.Height());
    // Opaque over the tab control, in its form's background colour.
    if (const utTaskPanelDlg* form = child->Form()) {
        // The bytes are taken apart in the same order as in ToQColor, red lowest.
        const std::uint32_t colour = form->GetBackgroundColour();
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        child->setPalette(palette);
        child->setAutoFillBackground(true);
    }
    child->setVisible(shown);
    // Raised only when shown, so that it lies above the controls sharing its place.
    if (shown)
        child->raise();
}

void FormWindow::ReleaseForm()
{
    // Detaches the form only while it still points at this window; a form attached to another
    // window since then keeps that one.
    if (m_form && &m_form->Window() == this)
        m_form->Attach(nullptr);
    // From here on the event handlers and Notify find no form and do nothing for it.
    m_form = nullptr;
}

bool FormWindow::InitDialog()
{
    // Needs an attached form and answers false without one. Otherwise the answer is that of the
    // form's OnInitDialog, returned after the size limit and the colours have been applied.
    if (!m_form)
        return false;
    const bool ok = m_form->OnInitDialog();
    // The form's own limit, never below what the window already asks for (a modal frame's template size).
    const auto [minWidth, minHeight] = m_form->MinimumSize();
    // Width and height are raised separately: if the form asks for 300 by 0 and the window already
    // has a minimum of 200 by 150, the result is 300 by 150.
    if (minWidth > 0 || minHeight > 0)
        setMinimumSize(std::max(minimumWidth(), minWidth), std::max(minimumHeight(), minHeight));
    // The colours are asked from the form, so they are applied only after it has initialised
    // itself.
    ApplyControlColours();
    update();
    return ok;
}

// Makes the controls in template order and works out for each its place, state, tooltip, key
// filter and connections; the rows given by the template follow in a second pass. The base units
// must be known by now.
void FormWindow::Build(const utDialogTemplate& dialog)
{
    const utRect size = DialogUnitsToPixels({0, 0, dialog.cx, dialog.cy}, m_baseX, m_baseY);
    m_templateSize = QSize(size.Width(), size.Height());
    resize(m_templateSize);
    int group = -1;
    for (const utDialogControl& control : dialog.controls) {
        // A Group style opens a new group, which lasts until the next one. Radios A (Group), B and
        // C (Group) get the groups 0, 0 and 1; radios before any Group style fall into group 0
        // through the max below.
        if (control.style & utControlStyle::Group)
            ++group;
        auto entry = std::make_unique<Entry>();
        entry->control = control;
        entry->radioGroup = control.kind == utControlKind::RadioButton ? std::max(group, 0) : -1;
        entry->bitmapStatic = control.kind == utControlKind::Static && (control.style & utControlStyle::Bitmap);
        if (entry->bitmapStatic) {
            // A picture no library drew is the drawing of that id among the resources, drawn at
            // the size its control has in this window.
            const utRect place = DialogUnitsToPixels(control.rect, m_baseX, m_baseY);
            // Has to happen before MakeWidget, which loads the bitmap of this same id. An image id
            // of 0 means the control's own id, and MakeWidget follows the same rule.
            RegisterFormPicture(control.imageId != 0 ? int(control.imageId) : control.id, place.Width(),
                                place.Height());
        }
        QWidget* widget = MakeWidget(*entry);
        entry->widget = widget;
        QRect rect = ToQRect(DialogUnitsToPixels(control.rect, m_baseX, m_baseY));
        // A template height of 200 pixels with a size hint of 24 gives a combo 24 pixels high; the
        // rest is the room meant for the open list.
        if (control.kind == utControlKind::ComboBox) // the template's height holds the open list
            rect.setHeight(std::min(rect.height(), widget->sizeHint().height()));
        widget->setGeometry(rect);
        if (control.style & utControlStyle::Disabled)
            widget->setEnabled(false);
        if (control.style & utControlStyle::Hidden)
            widget->hide();
        if (control.toolTipId != 0)
            widget->setToolTip(ToQString(LoadStringId(control.toolTipId)));
        // Keys anywhere in the control reach the form first.
        widget->installEventFilter(this);
        // In a compound control the key goes to an inner widget, such as the line edit of an
        // editable combo or an arrow of a spin control. Widgets added to it after this point get
        // no filter.
        for (QWidget* inner : widget->findChildren<QWidget*>())
            inner->installEventFilter(this);
        // An id of -1 means none, so such controls cannot be found by id. If an id occurs twice,
        // Find gives the later control.
        if (control.id != -1)
            m_byId[control.id] = entry.get();
        // The move leaves the local pointer empty, so Connect takes the entry from the vector. The
        // object itself does not move, and the pointer stored in m_byId stays right.
        m_entries.push_back(std::move(entry));
        Connect(*m_entries.back());
    }
    m_updating = true;
    // The strings are appended in template order. A control without an id gets none, because
    // AddString finds its control by id.
    for (const auto& entry : m_entries) {
        if (entry->control.id == -1 && entry->control.items.empty())
            continue;
        for (unsigned item : entry->control.items)
            if (entry->control.id != -1)
                AddString(entry->control.id, LoadStringId(item));
    }
    m_updating = false;
}

// The widget returned is a child of this window and is never null: a kind with no case of its own,
// or a factory that makes nothing, still ends in some widget. Build uses the result unchecked.
QWidget* FormWindow::MakeWidget(Entry& entry)
{
    const utDialogControl& c = entry.control;
    const QString text = c.textId != 0 ? ToQString(LoadStringId(c.textId)) : QString();
    switch (c.kind) {
    case utControlKind::Button: {
        auto* button = new QPushButton(text, this);
        // No button of a form is ever a dialog's default: Enter does not press it.
        button->setAutoDefault(false);
        button->setDefault(false);
        if ((c.style & utControlStyle::Bitmap) && c.imageId != 0) {
            const QImage bitmap = QImageOfBitmap(LoadAlphaBitmap(static_cast<int>(c.imageId)).get());
            // Without a picture the button keeps just its text. With one, the icon size is set to
            // the picture's, since Qt would otherwise scale a larger one down to the style's icon
            // size.
            if (!bitmap.isNull()) {
                button->setIcon(QIcon(QPixmap::fromImage(bitmap)));
                button->setIconSize(bitmap.size());
            }
        }
        if (c.style & utControlStyle::TaskPanelButton)
            button->setFlat(true);
        return button;
    }
    case utControlKind::CheckBox: {
        auto* box = new QCheckBox(text, this);
        box->setTristate((c.style & utControlStyle::ThreeState) != 0);
        return box;
    }
    case utControlKind::RadioButton: {
        auto* radio = new FormRadioButton(text, this);
        radio->setAutoExclusive(false); // the window keeps each group to one choice itself
        return radio;
    }
    case utControlKind::GroupBox: {
        auto* box = new FormGroupBox(*this, c.id, this);
        box->caption = text;
        return box;
    }
    case utControlKind::Static: {
        auto* label = new QLabel(this);
        if (entry.bitmapStatic) {
            // Shown by the static only while it has no id; with one it becomes a painted image.
            const int bitmapId = c.imageId != 0 ? static_cast<int>(c.imageId) : c.id;
            const QImage bitmap = QImageOfBitmap(LoadAlphaBitmap(bitmapId).get());
            if (!bitmap.isNull())
                label->setPixmap(QPixmap::fromImage(bitmap));
        } else {
            // The format is set explicitly because a QLabel otherwise guesses, and a plain text
            // that looks like markup would lose its tags.
            label->setTextFormat((c.style & utControlStyle::RichText) ? Qt::RichText : Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(text);
        }
        if (c.style & utControlStyle::Bold) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        return label;
    }
    case utControlKind::Edit:
        if (c.style & utControlStyle::Multiline) {
            auto* edit = new QPlainTextEdit(text, this);
            edit->setReadOnly((c.style & utControlStyle::ReadOnly) != 0);
            // Tab moves on to the next control as in the other controls, instead of typing a tab
            // into the text.
            edit->setTabChangesFocus(true);
            return edit;
        } else {
            // A number edit takes a formula too (CCalcEdit: "=" evaluates, the tooltip shows it);
            // one of class "utSliderEdit" has a drop-down slider instead.
            QLineEdit* edit = c.className == "utSliderEdit"        ? new utSliderEdit(c.id, this)
                              : (c.style & utControlStyle::Number) ? new CCalcEdit(this)
                                                                   : new QLineEdit(this);
            edit->setText(text);
            edit->setReadOnly((c.style & utControlStyle::ReadOnly) != 0);
            if (c.style & utControlStyle::Number)
                edit->setAlignment(Qt::AlignRight);
            return edit;
        }
    case utControlKind::ComboBox: {
        if (c.className == "uiFontPreviewCombo") {
            // The system's faces, each in its own face; the form may list others in their place.
            auto* faces = new FormFontCombo(this);
            faces->SetFontHeight(kFontPreviewHeight, false);
            faces->FillWithSystemFaces();
            return faces;
        }
        auto* combo = new QComboBox(this);
        combo->setEditable((c.style & utControlStyle::DropDownList) == 0);
        // Pressing Enter in the edit part would otherwise add the typed text as a row the form
        // knows nothing about and shift its row numbers.
        if (combo->isEditable())
            combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case utControlKind::ListBox: return new QListWidget(this);
    case utControlKind::ListControl:
    case utControlKind::Custom: {
        // A registered factory has the first say. If there is none, or it returns null, a Custom
        // control becomes an empty frame and a ListControl a tree widget used as a flat list.
        auto found = CustomControls().find(c.className);
        if (!c.className.empty() && found != CustomControls().end() && found->second)
            if (QWidget* custom = found->second(c, this))
                return custom;
        if (c.kind == utControlKind::Custom) {
            auto* frame = new QFrame(this);
            frame->setFrameShape(QFrame::StyledPanel);
            return frame;
        }
        auto* list = new QTreeWidget(this);
        list->setRootIsDecorated(false);
        // Starts with one column; SetItemText adds more as the form writes to them.
        list->setColumnCount(1);
        list->setHeaderHidden(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    case utControlKind::Slider: {
        const bool vertical = (c.style & utControlStyle::Vertical) != 0;
        auto* slider = new utNiceSlider(vertical ? Qt::Vertical : Qt::Horizontal, this);
        slider->setInvertedAppearance(vertical); // 0 at the top
        // Goes with the inverted appearance: with 0 at the top, the up key has to lower the value
        // for the handle to move up.
        slider->setInvertedControls(vertical);
        slider->setRange(0, 100);
        return slider;
    }
    case utControlKind::ColourPicker: return new ColourButton(this);
    case utControlKind::Swatch: return new SwatchButton(this);
    case utControlKind::Spin: return new SpinArrows(this);
    case utControlKind::Tab: {
        auto* tabs = new QTabBar(this);
        tabs->setExpanding(false);
        tabs->setDrawBase(true);
        return tabs;
    }
    case utControlKind::Progress: {
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case utControlKind::Other: break;
    }
    // Keeps the place, id and state of the control although there is nothing to show in it.
    return new QWidget(this);
}

// Turns the signals of each kind of widget into the form's notifications. Qt signals that also
// fire on changes made by the program are guarded by m_updating; the others fire for the user
// only.
void FormWindow::Connect(Entry& entry)
{
    const int id = entry.control.id;
    if (id == -1)
        return;
    QWidget* widget = entry.widget;
    switch (entry.control.kind) {
    case utControlKind::Button:
    case utControlKind::CheckBox:
    case utControlKind::Swatch:
        // clicked is not emitted by setChecked, so SetCheck causes no notification.
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                [this, id] { Notify(id, utNotify::Clicked); });
        break;
    case utControlKind::RadioButton:
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this, [this, id] {
            // A click chooses the radio and clears the others of its group.
            Entry* clicked = Find(id);
            // As the radios are not auto-exclusive, clicking the chosen one switches it off;
            // setting the whole group here switches it on again. Radios of other groups are passed
            // over.
            m_updating = true;
            for (const auto& other : m_entries)
                if (other->radioGroup == clicked->radioGroup && other->control.kind == utControlKind::RadioButton)
                    static_cast<QAbstractButton*>(other->widget)->setChecked(other.get() == clicked);
            m_updating = false;
            // Comes after m_updating is cleared, since Notify is silent while it is set, and by
            // now GetCheck gives the new choice for the whole group.
            Notify(id, utNotify::Clicked);
        });
        break;
    case utControlKind::Edit:
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            connect(line, &QLineEdit::textEdited, this, [this, id] { Notify(id, utNotify::EditChange); });
        // The slider edit's pop-up closing (2226) is its slider let go.
        if (auto* slider = dynamic_cast<utSliderEdit*>(widget))
            slider->notify = [this, id](int message, int, int) {
                if (message == utSliderEditModel::kClosed)
                    Notify(id, utNotify::SliderReleased);
            };
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            connect(text, &QPlainTextEdit::textChanged, this, [this, id] {
                // Unlike textEdited of a line edit, textChanged also fires when SetControlText
                // fills the edit.
                if (!m_updating)
                    Notify(id, utNotify::EditChange);
            });
        break;
    case utControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(widget);
        // activated comes only from the user, even when the current row is picked again; SetCurSel
        // does not cause it.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id] { Notify(id, utNotify::SelChange); });
        // Only an editable combo has a line edit.
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, id] { Notify(id, utNotify::EditChange); });
        break;
    }
    case utControlKind::ListBox:
        connect(static_cast<QListWidget*>(widget), &QListWidget::currentRowChanged, this, [this, id] {
            // The current row also changes when the program selects, inserts or clears rows, and
            // the form must not take that for a choice of the user.
            if (!m_updating)
                Notify(id, utNotify::SelChange);
        });
        break;
    case utControlKind::ListControl:
        // A list made by a registered factory may be another widget; it is then not connected
        // here.
        if (auto* list = qobject_cast<QTreeWidget*>(widget))
            connect(list, &QTreeWidget::currentItemChanged, this, [this, id] {
                if (!m_updating)
                    Notify(id, utNotify::SelChange);
            });
        break;
    case utControlKind::Slider: {
        // Every move is a Scroll; a move by a line, page or end step (keys, wheel) is then
        // SliderStep, and the mouse letting the slider go SliderReleased. The step is known
        // before the value moves, so it waits for the value.
        auto* slider = qobject_cast<utNiceSlider*>(widget);
        if (!slider)
            break;
        // Shared by the two handlers below, which keep it alive between them as long as the
        // connections last.
        auto step = std::make_shared<bool>(false);
        // At value 10 a page step of 10 arrives with position 20 and value 10, so the flag is set
        // and the value change sends Scroll, then SliderStep. A drag comes as SliderMove with the
        // slider held down and sends Scroll alone. At the end of the range position and value are
        // equal, so no flag is left over for a later change.
        connect(slider, &QAbstractSlider::actionTriggered, this, [slider, step](int action) {
            // The position is already the new one here, the value still the old.
            *step = action != QAbstractSlider::SliderNoAction &&
                    (action != QAbstractSlider::SliderMove || !slider->isSliderDown()) &&
                    slider->sliderPosition() != slider->value();
        });
        connect(slider, &QSlider::valueChanged, this, [this, id, step] {
            const bool stepped = *step;
            *step = false;
            // The flag was cleared just above, before this return, so that a change made by the
            // program does not leave it set for the next move.
            if (m_updating)
                return;
            Notify(id, utNotify::Scroll);
            if (stepped)
                Notify(id, utNotify::SliderStep);
        });
        // Sent by the slider itself when it gives up the mouse, so it comes once at the end of a
        // drag, not with each move.
        connect(slider, &utNiceSlider::notifyMessage, this, [this, id](int code) {
            if (code == kNiceSliderReleasedCapture)
                Notify(id, utNotify::SliderReleased);
        });
        break;
    }
    case utControlKind::Spin:
        static_cast<SpinArrows*>(widget)->moved = [this, id] { Notify(id, utNotify::Scroll); };
        static_cast<SpinArrows*>(widget)->pressed = [this, id](int delta) {
            // An up press arrives as -1 and becomes SpinUp, +1 becomes SpinDown. This comes before
            // the Scroll of the same press, and at the end of the range it comes alone.
            Notify(id, delta <= 0 ? utNotify::SpinUp : utNotify::SpinDown);
        };
        break;
    case utControlKind::Tab:
        connect(static_cast<QTabBar*>(widget), &QTabBar::currentChanged, this, [this, id] {
            // A tab bar also changes its current tab by itself, for instance when the first tab is
            // inserted.
            if (!m_updating)
                Notify(id, utNotify::SelChange);
        });
        break;
    case utControlKind::ColourPicker:
        // The shared colour pop-up opens under the button; its choice (the picker's colour-chosen
        // notification) reaches the form as the picker's command, the colour already shown.
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this, [this, id, widget] {
            Entry* picker = Find(id);
            auto* popup = new utColourPopup(
                picker->colour, utColourPopup::kDefaultColour,
                [this, id](std::uint32_t chosen) {
                    // The colour is stored before the form is told, so a handler that calls
                    // GetColour reads the new one.
                    SetColour(id, chosen);
                    Notify(id, utNotify::Clicked);
                },
                this);
            popup->Popup(widget->mapToGlobal(QPoint(0, widget->height())));
        });
        break;
    default: break;
    }
}

void FormWindow::Notify(int id, utNotify code)
{
    // Methods that change a control for the form raise m_updating for the time, so the form does
    // not get its own change back as a command and loop.
    if (m_form && !m_updating)
        m_form->OnCommand(id, code);
}

FormWindow::Entry* FormWindow::Find(int id)
{
    // Gives null for an id the template does not have, and callers test for it. This is why most
    // methods with an id quietly do nothing for an unknown control.
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

const FormWindow::Entry* FormWindow::Find(int id) const { return const_cast<FormWindow*>(this)->Find(id); }

QWidget* FormWindow::Control(int id) const
{
    const Entry* entry = Find(id);
    return entry ? entry->widget : nullptr;
}

// -- colours

void FormWindow::SetGroupBoxColour(int id, std::uint32_t colour)
{
    Entry* entry = Find(id);
    if (!entry || entry->control.kind != utControlKind::GroupBox || !m_form)
        return;
    // The form's record has to change first: the controls inside the box are coloured from it in
    // the next step.
    m_form->UpdateGroupBoxBrush(id, colour);
    RepaintControlsIn(entry->widget->geometry());
}

void FormWindow::RepaintGroupBox(int id)
{
    if (Entry* entry = Find(id); entry && entry->control.kind == utControlKind::GroupBox)
        RepaintControlsIn(entry->widget->geometry());
}

utIXPGroupBoxWindow* FormWindow::GroupBoxWindow(int id)
{
    Entry* entry = Find(id);
    if (!entry || entry->control.kind != utControlKind::GroupBox)
        return nullptr;
    // The cast relies on MakeWidget making a FormGroupBox for every control of this kind.
    return static_cast<FormGroupBox*>(entry->widget);
}

void FormWindow::RepaintControlsIn(const QRect& box)
{
    // Goes over all controls, not just those in the box; only the repaint that follows is limited
    // to the rectangle.
    ApplyControlColours();
    update(box);
}

bool FormWindow::ControlColour(int id, std::uint32_t& colour) const
{
    const Entry* entry = Find(id);
    return entry && EntryColour(*entry, colour);
}

// Answers false, with the colour left untouched, when the control should keep the palette it has.
bool FormWindow::EntryColour(const Entry& entry, std::uint32_t& colour) const
{
    if (!m_form)
        return false;
    if (entry.control.id != -1) {
        // For a control with an id the form alone decides; no value means the form gives it no
        // colour.
        const std::optional<std::uint32_t> given = m_form->GetControlColour(entry.control.id);
        if (given)
            colour = *given;
        return given.has_value();
    }
    // A static without an id: the form base answers by id, so the window applies its rule for a
    // static to the place: the group box holding the centre, else the form's colour.
    if (entry.control.kind != utControlKind::Static || !m_form->IsSelfPainted())
        return false;
    const QPoint centre = entry.widget->geometry().center();
    // The first box holding the centre wins, in the order of the form's records.
    for (const utXPGroupBoxInfo& box : m_form->GetGroupBoxes())
        if (box.rect.Contains(centre.x(), centre.y())) {
            colour = box.colour == kNoColour ? m_form->GetBackgroundColour() : box.colour;
            return true;
        }
    colour = m_form->GetBackgroundColour();
    return true;
}

void FormWindow::ApplyControlColours()
{
    for (const auto& entry : m_entries) {
        std::uint32_t colour = 0;
        if (!EntryColour(*entry, colour))
            continue;
        const QColor qColour = ToQColor(colour);
        const QPalette::ColorRole role =
            entry->control.kind == utControlKind::Button ? QPalette::Button : QPalette::Window;
        QPalette palette = entry->widget->palette();
        // paintEvent runs this each time, and setting the palette again can ask for another
        // repaint, so a control that already has its colour is skipped.
        if (entry->widget->autoFillBackground() && palette.color(role) == qColour)
            continue;
        palette.setColor(role, qColour);
        // A button thus gets the colour in both roles: its face uses Button, and the area filled
        // behind it uses Window.
        palette.setColor(QPalette::Window, qColour);
        entry->widget->setPalette(palette);
        entry->widget->setAutoFillBackground(true);
    }
}

// -- painting, keys, tooltips and clicks

void FormWindow::paintEvent(QPaintEvent*)
{
    if (!m_form)
        return;
    ApplyControlColours();
    QPainter painter(this);
    QtFormPainter form(painter, rect());
    m_form->Paint(form);
}

bool FormWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_form) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string text = m_form->ToolTipAt(help->pos().x(), help->pos().y());
        // With no text for this spot, a tooltip still open from another spot is taken down.
        if (text.empty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), ToQString(text), this);
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // A key a control passed on comes up to the window: the form saw it at the control.
        const bool passedOn = event == m_keySeen && QApplication::focusWidget() != this;
        // Cleared at once, as a later event could be created at the same address and be taken for
        // the old one.
        m_keySeen = nullptr;
        if (!passedOn && HandleKey(event))
            return true;
    }
    return QWidget::event(event);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this)
        return false;
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
        const utNotify code = event->type() == QEvent::FocusIn ? utNotify::SetFocus : utNotify::KillFocus;
        // Only edits with an id report gaining or losing the focus, and only for the edit widget
        // itself, not its inner widgets. The filter then returns false, so the edit still gets the
        // event.
        for (const auto& entry : m_entries)
            if (entry->widget == watched && entry->control.kind == utControlKind::Edit && entry->control.id != -1)
                Notify(entry->control.id, code);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    m_keySeen = event;
    // True keeps the key from the control; false lets the control have it next.
    return HandleKey(event);
}

bool FormWindow::HandleKey(QEvent* event)
{
    if (!m_form)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A result of 0 counts as a key without a virtual code and is not offered to
    // PreTranslateKeyDown.
    const int virtualKey = VirtualKeyOfQtKey(key->key());
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (event->type() == QEvent::ShortcutOverride) {
        // A shortcut of the form wins over the main window's: its key press is delivered here.
        for (const utAccelerator& entry : m_form->GetAccelerators())
            if (static_cast<int>(entry.key) == virtualKey && (entry.shift != 0) == shift && (entry.ctrl != 0) == ctrl) {
                // Accepting the override makes Qt send the key as an ordinary KeyPress instead of
                // firing a shortcut. Shift and Ctrl must match exactly: an entry for Ctrl+S does
                // not take Ctrl+Shift+S.
                event->accept();
                return true;
            }
        return false;
    }
    // The form is asked before the Escape rule below, so it can use Escape for itself.
    if (virtualKey != 0 && m_form->PreTranslateKeyDown(static_cast<std::uint32_t>(virtualKey), shift, ctrl)) {
        event->accept();
        return true;
    }
    if (key->key() == Qt::Key_Escape && !shift && !ctrl && HandleEscape()) {
        event->accept();
        return true;
    }
    return false;
}

// Answers whether the key is used up. False, for no form or no Cancel button, lets it travel on to
// the control and whatever lies around the window.
bool FormWindow::HandleEscape()
{
    if (!m_form)
        return false;
    // While work is running Escape is swallowed here, so it does not click Cancel.
    if (IsWorking())
        return true;
    auto* cancel = qobject_cast<QAbstractButton*>(Control(IDCANCEL));
    if (!cancel)
        return false;
    // A hidden or disabled button does nothing, and neither does its key.
    if (cancel->isVisibleTo(this) && cancel->isEnabled())
        cancel->click();
    // Also true when the button could not be clicked, so the key does not go on and close the
    // surrounding dialog.
    return true;
}

void FormWindow::mousePressEvent(QMouseEvent* event)
{
    if (m_form && event->button() == Qt::LeftButton)
        m_form->OnLButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mousePressEvent(event);
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_form && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        m_form->OnLButtonDblClk(at.x(), at.y());
        // Not handed to QWidget, whose double-click handler calls mousePressEvent and would give
        // the form an OnLButtonDown as well.
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void FormWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_form && event->button() == Qt::LeftButton)
        m_form->OnLButtonUp(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mouseReleaseEvent(event);
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_form)
        m_form->OnSize(width(), height());
}

// -- utIDialogWindow

utDialogChild FormWindow::ChildOf(const Entry& entry)
{
    utDialogChild child;
    child.id = entry.control.id;
    child.kind = entry.control.kind;
    child.rect = FromQRect(entry.widget->geometry());
    // isVisible() would be false for all controls until the window is shown; isHidden() tells
    // whether this control itself was hidden.
    child.visible = !entry.widget->isHidden();
    child.showsBitmap = entry.bitmapStatic;
    child.taskPanelButton =
        entry.control.kind == utControlKind::Button && (entry.control.style & utControlStyle::TaskPanelButton) != 0;
    return child;
}

std::vector<utDialogChild> FormWindow::Children() const
{
    std::vector<utDialogChild> children;
    children.reserve(m_entries.size());
    // Template order, including the controls without an id, which can be reached no other way.
    for (const auto& entry : m_entries)
        children.push_back(ChildOf(*entry));
    return children;
}

std::optional<utDialogChild> FormWindow::Child(int id) const
{
    const Entry* entry = Find(id);
    return entry ? std::optional<utDialogChild>(ChildOf(*entry)) : std::nullopt;
}

bool FormWindow::HasControl(int id) const { return Find(id) != nullptr; }

utRect FormWindow::GetControlRect(int id) const
{
    const Entry* entry = Find(id);
    // An unknown id gives an empty rectangle, which looks the same as a control of no size;
    // HasControl tells the two apart.
    return entry ? FromQRect(entry->widget->geometry()) : utRect{};
}

void FormWindow::MoveControl(int id, const utRect& rect)
{
    if (Entry* entry = Find(id)) {
        entry->widget->setGeometry(ToQRect(rect));
        // The whole window is repainted, not just the old and new place of the control.
        update();
    }
}

utRect FormWindow::GetClientRect() const { return FromQRect(rect()); }

void FormWindow::EnableControl(int id, bool enable)
{
    if (Entry* entry = Find(id))
        entry->widget->setEnabled(enable);
}

bool FormWindow::IsControlEnabled(int id) const
{
    const Entry* entry = Find(id);
    // A control the template lacks counts as enabled, and in IsControlVisible as visible.
    return !entry || entry->widget->isEnabled();
}

void FormWindow::ShowControl(int id, bool show)
{
    if (Entry* entry = Find(id))
        entry->widget->setVisible(show);
}

bool FormWindow::IsControlVisible(int id) const
{
    const Entry* entry = Find(id);
    return !entry || !entry->widget->isHidden();
}

void FormWindow::SetReadOnly(int id, bool readOnly)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(entry->widget))
        line->setReadOnly(readOnly);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(entry->widget))
        text->setReadOnly(readOnly);
}

void FormWindow::SetFocus(int id)
{
    if (Entry* entry = Find(id))
        entry->widget->setFocus(Qt::OtherFocusReason);
}

void FormWindow::SetControlText(int id, const std::string& text)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    const QString value = ToQString(text);
    // Keeps the signals that filling a control may cause, such as textChanged, from reaching the
    // form as typing.
    m_updating = true;
    QWidget* widget = entry->widget;
    switch (entry->control.kind) {
    case utControlKind::Button:
    case utControlKind::CheckBox:
    case utControlKind::RadioButton: static_cast<QAbstractButton*>(widget)->setText(value); break;
    case utControlKind::GroupBox:
        static_cast<FormGroupBox*>(widget)->caption = value;
        widget->update();
        break;
    case utControlKind::Static:
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(value);
        break;
    case utControlKind::Edit:
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            line->setText(value);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            plain->setPlainText(value);
            entry->formText = text;
            // Read back from the edit instead of using the value set, because the edit changes the
            // line breaks: "a\r\nb" comes back as "a\nb", and a comparison with the original would
            // always differ.
            entry->shownText = plain->toPlainText();
        }
        break;
    case utControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(widget);
        if (combo->isEditable())
            combo->setEditText(value);
        else
            combo->setCurrentIndex(combo->findText(value));
        // In a combo that is not editable, a text matching no row gives index -1 and so clears the
        // choice.
        break;
    }
    default: break;
    }
    m_updating = false;
}

std::string FormWindow::GetControlText(int id) const
{
    const Entry* entry = Find(id);
    if (!entry)
        return {};
    QWidget* widget = entry->widget;
    switch (entry->control.kind) {
    case utControlKind::Button:
    case utControlKind::CheckBox:
    case utControlKind::RadioButton: return static_cast<QAbstractButton*>(widget)->text().toStdString();
    case utControlKind::GroupBox: return static_cast<FormGroupBox*>(widget)->caption.toStdString();
    case utControlKind::Static:
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text().toStdString();
        return {};
    case utControlKind::Edit:
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->text().toStdString();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            // Typed lines end in CR LF, as the forms read a multi-line edit.
            const QString shown = plain->toPlainText();
            // Unchanged text is answered exactly as the form wrote it, whatever line breaks it
            // used. An empty edit skips this and gives an empty string below.
            if (shown == entry->shownText && !entry->shownText.isEmpty())
                return entry->formText;
            QString text = shown;
            // Only for text changed since it was set: the lines "a" and "b" come out as "a\r\nb".
            return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
        }
        return {};
    case utControlKind::ComboBox: return static_cast<QComboBox*>(widget)->currentText().toStdString();
    default: return {};
    }
}

void FormWindow::SetCheck(int id, int state)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    m_updating = true;
    if (auto* box = qobject_cast<QCheckBox*>(entry->widget)) {
        // A two-state box takes state 2 as checked, since setting PartiallyChecked in Qt would
        // turn the box into a three-state one. Any other value but 0 is checked as well.
        const int limited = state == 2 && !box->isTristate() ? 1 : state;
        box->setCheckState(limited == 0 ? Qt::Unchecked : limited == 2 ? Qt::PartiallyChecked : Qt::Checked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(entry->widget)) {
        // Leaves the other radios of the group as they are; only a click clears them, so the form
        // has to switch the old one off itself.
        radio->setChecked(state != 0);
    }
    m_updating = false;
}

// The counterpart of SetCheck: 0 for off, 1 for on, 2 for the middle state, and 0 for an unknown
// id or a control that has no check.
int FormWindow::GetCheck(int id) const
{
    const Entry* entry = Find(id);
    if (!entry)
        return 0;
    if (auto* box = qobject_cast<QCheckBox*>(entry->widget))
        return box->checkState() == Qt::Unchecked ? 0 : box->checkState() == Qt::PartiallyChecked ? 2 : 1;
    if (auto* radio = qobject_cast<QRadioButton*>(entry->widget))
        return radio->isChecked() ? 1 : 0;
    return 0;
}

void FormWindow::ResetContent(int id)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    m_updating = true;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        combo->clear();
        FontRowsChanged(combo);
    } else if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        list->clear();
    else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        tree->clear();
    else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        while (tabs->count() > 0)
            tabs->removeTab(tabs->count() - 1);
    m_updating = false;
}

int FormWindow::AddString(int id, const std::string& text) { return InsertString(id, -1, text); }

// Answers the row the text went to, or -1 for an unknown id or a control that keeps no rows.
int FormWindow::InsertString(int id, int index, const std::string& text)
{
    Entry* entry = Find(id);
    if (!entry)
        return -1;
    const int count = GetCount(id);
    // Anything outside the rows means the end: with 3 rows, both -1 (from AddString) and 7 insert
    // at 3.
    if (index < 0 || index > count)
        index = count;
    const QString value = ToQString(text);
    m_updating = true;
    int answer = index;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        // A new row chooses nothing and leaves the edit part alone, as the form expects.
        const int before = combo->currentIndex();
        const QString edit = combo->currentText();
        // The data starts as 0, so GetItemData gives 0 for a row the form never set.
        combo->insertItem(index, value, QVariant::fromValue<qlonglong>(0));
        FontRowsChanged(combo);
        // Qt makes the first row inserted into an empty combo the current one, which also
        // overwrites the edit part. If nothing was chosen before, both are put back.
        if (before == -1) {
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(edit);
        }
    } else if (auto* list = qobject_cast<QListWidget*>(entry->widget)) {
        list->insertItem(index, value);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget)) {
        auto* item = new QTreeWidgetItem(QStringList{value});
        tree->insertTopLevelItem(index, item);
    } else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget)) {
        tabs->insertTab(index, value);
        tabs->setTabData(index, QVariant::fromValue<qlonglong>(0));
    } else {
        answer = -1;
    }
    m_updating = false;
    return answer;
}

bool FormWindow::DeleteString(int id, int index)
{
    Entry* entry = Find(id);
    if (!entry || index < 0 || index >= GetCount(id))
        return false;
    m_updating = true;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        combo->removeItem(index);
        FontRowsChanged(combo);
    } else if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        delete list->takeItem(index);
    else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        delete tree->takeTopLevelItem(index);
    else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        tabs->removeTab(index);
    m_updating = false;
    return true;
}

// Also 0 for an unknown id or a control without rows. The index checks of the other row methods
// rest on this: no index is below 0 rows, so they stop before touching such a control.
int FormWindow::GetCount(int id) const
{
    const Entry* entry = Find(id);
    if (!entry)
        return 0;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        return list->count();
    if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        return tree->topLevelItemCount();
    if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        return tabs->count();
    return 0;
}

std::string FormWindow::GetItemText(int id, int index) const { return GetItemText(id, index, 0); }

void FormWindow::SetItemText(int id, int index, int column, const std::string& text)
{
    Entry* entry = Find(id);
    if (!entry || index < 0 || index >= GetCount(id) || column < 0)
        return;
    const QString value = ToQString(text);
    if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget)) {
        // Writing to column 2 of a list with one column widens it to three. Columns are never
        // taken away here.
        if (tree->columnCount() <= column)
            tree->setColumnCount(column + 1);
        tree->topLevelItem(index)->setText(column, value);
        return;
    }
    // Combos, lists and tabs have one text for each row, so any other column is ignored.
    if (column != 0)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        combo->setItemText(index, value);
        FontRowsChanged(combo);
    } else if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        list->item(index)->setText(value);
    else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        tabs->setTabText(index, value);
}

std::string FormWindow::GetItemText(int id, int index, int column) const
{
    const Entry* entry = Find(id);
    if (!entry || index < 0 || index >= GetCount(id) || column < 0)
        return {};
    if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        return column < tree->columnCount() ? tree->topLevelItem(index)->text(column).toStdString() : std::string();
    if (column != 0)
        return {};
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget))
        return combo->itemText(index).toStdString();
    if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        return list->item(index)->text().toStdString();
    if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        return tabs->tabText(index).toStdString();
    return {};
}

void FormWindow::SetItemData(int id, int index, std::intptr_t data)
{
    Entry* entry = Find(id);
    if (!entry || index < 0 || index >= GetCount(id))
        return;
    // Always stored as a 64-bit integer, wide enough for a pointer, and read back the same way in
    // GetItemData.
    const QVariant value = QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data));
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget))
        combo->setItemData(index, value);
    else if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        list->item(index)->setData(Qt::UserRole, value);
    else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        tree->topLevelItem(index)->setData(0, Qt::UserRole, value);
    else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        tabs->setTabData(index, value);
}

std::intptr_t FormWindow::GetItemData(int id, int index) const
{
    const Entry* entry = Find(id);
    if (!entry || index < 0 || index >= GetCount(id))
        return 0;
    QVariant value;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget))
        value = combo->itemData(index);
    else if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        value = list->item(index)->data(Qt::UserRole);
    else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        value = tree->topLevelItem(index)->data(0, Qt::UserRole);
    else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        value = tabs->tabData(index);
    // A row without data, or a control without rows, leaves the variant invalid, and that converts
    // to 0.
    return static_cast<std::intptr_t>(value.toLongLong());
}

void FormWindow::SetCurSel(int id, int index)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    // Any index outside the rows means no choice.
    if (index < 0 || index >= GetCount(id))
        index = -1;
    m_updating = true;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        combo->setCurrentIndex(index);
    } else if (auto* list = qobject_cast<QListWidget*>(entry->widget)) {
        list->setCurrentRow(index);
        // The current row and the selection are separate in Qt, so both are cleared. The tree
        // below needs the same.
        if (index < 0)
            list->clearSelection();
    } else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget)) {
        tree->setCurrentItem(index < 0 ? nullptr : tree->topLevelItem(index));
        if (index < 0)
            tree->clearSelection();
    } else if (auto* tabs = qobject_cast<QTabBar*>(entry->widget)) {
        // For tabs -1 changes nothing: the current tab stays as it is.
        if (index >= 0)
            tabs->setCurrentIndex(index);
    }
    m_updating = false;
}

int FormWindow::GetCurSel(int id) const
{
    const Entry* entry = Find(id);
    if (!entry)
        return -1;
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
    if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        return tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
    if (auto* tabs = qobject_cast<QTabBar*>(entry->widget))
        return tabs->currentIndex();
    return -1;
}

void FormWindow::SetItemImage(int id, int index, int bitmapId)
{
    Entry* entry = Find(id);
    if (!entry || index < 0 || index >= GetCount(id))
        return;
    // An id of 0 takes the picture away by setting an empty icon. Combos and tabs show no picture
    // from here.
    const std::shared_ptr<const utAlphaBitmap> bitmap = bitmapId ? LoadAlphaBitmap(bitmapId) : nullptr;
    const QIcon icon = bitmap ? QIcon(QPixmap::fromImage(QImageOfBitmap(bitmap.get()))) : QIcon();
    if (auto* list = qobject_cast<QListWidget*>(entry->widget))
        list->item(index)->setIcon(icon);
    else if (auto* tree = qobject_cast<QTreeWidget*>(entry->widget))
        tree->topLevelItem(index)->setIcon(0, icon);
}

void FormWindow::SetValueRange(int id, double minimum, double step, double maximum)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    m_updating = true;
    // Only the slider edit has a range with a step and fractions; for any other control the call
    // does nothing. SetRange is the one for sliders, progress bars and arrows.
    if (auto* field = dynamic_cast<utSliderEdit*>(entry->widget))
        field->SetRange(minimum, step, maximum);
    m_updating = false;
}

void FormWindow::SetRange(int id, int low, int high)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    // Narrowing the range can push a slider's value along and make it signal a change, which must
    // not reach the form as a Scroll.
    m_updating = true;
    if (auto* slider = qobject_cast<QSlider*>(entry->widget))
        slider->setRange(low, high);
    else if (auto* bar = qobject_cast<QProgressBar*>(entry->widget))
        bar->setRange(low, high);
    else if (entry->control.kind == utControlKind::Spin)
        static_cast<SpinArrows*>(entry->widget)->SetRange(low, high);
    m_updating = false;
}

void FormWindow::SetPos(int id, int position)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    // A slider limits the position itself, but QProgressBar ignores a value outside its range, so
    // for the bar it is clamped first: 120 in a range of 0 to 100 shows 100.
    m_updating = true;
    if (auto* slider = qobject_cast<QSlider*>(entry->widget))
        slider->setValue(position);
    else if (auto* bar = qobject_cast<QProgressBar*>(entry->widget))
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    else if (entry->control.kind == utControlKind::Spin)
        static_cast<SpinArrows*>(entry->widget)->SetPosition(position);
    m_updating = false;
}

int FormWindow::GetPos(int id) const
{
    const Entry* entry = Find(id);
    if (!entry)
        return 0;
    if (auto* slider = qobject_cast<QSlider*>(entry->widget))
        return slider->value();
    if (auto* bar = qobject_cast<QProgressBar*>(entry->widget))
        return bar->value();
    if (entry->control.kind == utControlKind::Spin)
        return static_cast<SpinArrows*>(entry->widget)->Position();
    return 0;
}

void FormWindow::SetColour(int id, std::uint32_t colour)
{
    Entry* entry = Find(id);
    if (!entry)
        return;
    if (entry->control.kind == utControlKind::ColourPicker)
        static_cast<ColourButton*>(entry->widget)->colour = colour;
    else if (entry->control.kind == utControlKind::Swatch)
        static_cast<SwatchButton*>(entry->widget)->colour = colour;
    else
        return;
    // Reached only for the two kinds that show a colour. GetColour answers from here, so this and
    // the button's copy must change together.
    entry->colour = colour;
    entry->widget->update();
}

std::uint32_t FormWindow::GetColour(int id) const
{
    const Entry* entry = Find(id);
    return entry && (entry->control.kind == utControlKind::ColourPicker || entry->control.kind == utControlKind::Swatch)
               ? entry->colour
               : 0;
}

void FormWindow::InvalidateRect(const utRect& rect, bool erase)
{
    (void)erase; // every repaint fills the background first
    // Only marks the area; the painting follows later from the event loop, and several calls may
    // end in one paint.
    update(ToQRect(rect));
}

// Answers the id that was the default before, so a caller can put it back later.
int FormWindow::SetDefaultButton(int id)
{
    const int old = m_defaultButton;
    if (old == id)
        return old;
    // Control gives null for an unknown id and the cast null for a widget that is no push button;
    // the id is remembered below even then.
    if (auto* button = qobject_cast<QPushButton*>(Control(old)))
        button->setDefault(false);
    m_defaultButton = id;
    if (auto* button = qobject_cast<QPushButton*>(Control(id)))
        button->setDefault(true);
    return old;
}

void FormWindow::PostCommand(int id)
{
    // Queued, so the command runs from the event loop after the current handler has returned. With
    // the window as context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Checked when the command runs, as the form may have been released since it was
            // posted. The form is called directly, not through Notify, so m_updating does not hold
            // it back.
            if (m_form)
                m_form->OnCommand(id, utNotify::Clicked);
        },
        Qt::QueuedConnection);
}
