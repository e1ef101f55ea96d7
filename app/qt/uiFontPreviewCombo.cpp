#include "app/qt/uiFontPreviewCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "app/CommonControls.h"
#include "app/qt/FormWindow.h"
#include "foundation/services/utBitmapResource.h"
#include "text/txtFontFormat.h"

namespace {

const QString& SampleText()
{
    static const QString text =
        QString::fromLatin1(kFontSampleText.data(), static_cast<qsizetype>(kFontSampleText.size()));
    return text;
}

// The icon bitmaps are strips of 15-pixel images; the first image is the font's icon.
QImage FontIcon(bool trueType)
{
    const QImage strip = QImageOfBitmap(LoadAlphaBitmap(FontIconBitmap(trueType)).get());
    return strip.isNull() ? strip : strip.copy(0, 0, std::min(15, strip.width()), strip.height());
}

class FontItemDelegate : public QStyledItemDelegate {
public:
    explicit FontItemDelegate(uiFontPreviewCombo& combo) : QStyledItemDelegate(&combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        (void)index;
        return QSize(option.rect.width(), FontItemHeight(m_combo.GetFontHeight()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_combo.PaintEntry(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                           option.state & QStyle::State_HasFocus, false);
    }

private:
    uiFontPreviewCombo& m_combo;
};

} // namespace

uiFontPreviewCombo::uiFontPreviewCombo(QWidget* parent) : QComboBox(parent)
{
    m_sampleColour = palette().color(QPalette::WindowText);
    m_icons[0] = FontIcon(false);
    m_icons[1] = FontIcon(true);
    setItemDelegate(new FontItemDelegate(*this));
}

void uiFontPreviewCombo::PaintEntry(QPainter& painter, const QRect& item, int row, bool selected, bool focused,
                                    bool editPart)
{
    if (row < 0 || row >= count())
        return;
    const QPalette& colours = palette();
    painter.save();
    painter.fillRect(item, selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base));
    if (focused) {
        painter.setPen(QPen(colours.color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(item.adjusted(0, 0, -1, -1));
    }
    const bool trueType = itemData(row, kIsTrueTypeRole).toBool();
    if (const QImage& icon = m_icons[trueType ? 1 : 0]; !icon.isNull())
        painter.drawImage(item.left() + 5, item.top() + 4, icon);
    const int textLeft = item.left() + 15;
    const QString family = itemText(row);
    const QColor text = selected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text);
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(QRect(textLeft + 10, item.top(), item.width(), item.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, family);
    // In the list the samples line up after the widest name; in the edit part one follows its name.
    const int sampleLeft = textLeft + 20 + (editPart ? QFontMetrics(font()).horizontalAdvance(family) : m_widestName);
    painter.setFont(FaceFont(family));
    painter.setPen(selected ? text : m_sampleColour);
    painter.drawText(QRect(sampleLeft, item.top(), item.width(), item.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, SampleText());
    painter.restore();
}

void uiFontPreviewCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setClipRect(edit);
    PaintEntry(painter, edit, currentIndex(), false, false, true);
}

void uiFontPreviewCombo::Fill() { FillFrom(QFontDatabase::families()); }

void uiFontPreviewCombo::FillFrom(const QStringList& families)
{
    clear();
    m_fonts.clear();
    m_widestName = 0;
    m_widestSample = 0;
    const std::map<std::string, std::string> formats = txtFontFamilyFormats();
    const QFontMetrics nameMetrics(font());
    QStringList listed;
    for (const QString& given : families) {
        // Qt names a family that several foundries make "Family [Foundry]", one entry each; the
        // text engine knows the family by its own name alone, so it is listed once, by that name.
        QString family = given;
        if (const qsizetype bracket = family.lastIndexOf(QStringLiteral(" [")); bracket > 0 && family.endsWith(']'))
            family.truncate(bracket);
        if (listed.contains(family))
            continue;
        const std::string name = family.toStdString();
        const bool scalable = QFontDatabase::isSmoothlyScalable(family);
        if (!IsListedFontFamily(name, scalable, !scalable))
            continue;
        auto format = formats.find(name);
        listed << family;
        addItem(family);
        setItemData(count() - 1, format != formats.end() && txtIsTrueTypeFormat(format->second), kIsTrueTypeRole);
        // Every entry is measured as it is added, so the first opening knows the widest of both.
        m_widestName = std::max(m_widestName, nameMetrics.horizontalAdvance(family));
        m_widestSample = std::max(m_widestSample, QFontMetrics(FaceFont(family)).horizontalAdvance(SampleText()));
    }
    if (count() > 0)
        setCurrentIndex(0);
}

const QFont& uiFontPreviewCombo::FaceFont(const QString& family)
{
    auto found = m_fonts.find(family);
    if (found != m_fonts.end())
        return found->second;
    QFont face(family);
    face.setStyleStrategy(QFont::PreferAntialias);
    // The largest pixel size whose line height fits: fonts differ in how tall a line is for a size.
    // A line's height grows with the size in proportion, so one font at a likely size (the height
    // over a usual line height per pixel, most often the answer itself) predicts the answer;
    // counting from there costs a font or two more, not one for every size.
    const int wanted = std::max(1, m_fontHeight);
    auto lineHeight = [&face](int size) {
        face.setPixelSize(size);
        return QFontMetrics(face).height();
    };
    constexpr double kUsualLinePerPixel = 1.17;
    const int likely = std::clamp(static_cast<int>(wanted / kUsualLinePerPixel), 1, wanted);
    face.setPixelSize(likely);
    const double perPixel = std::max(QFontMetricsF(face).height() / likely, 1e-3); // line height per pixel of size
    int size = std::clamp(static_cast<int>(wanted / perPixel), 1, wanted);
    while (size > 1 && lineHeight(size) > wanted)
        --size;
    // The prediction may fall short by a size where the heights round down; only a size whose
    // line comes within a pixel of the height is worth a font to look.
    while (size + 1 <= wanted && perPixel * (size + 1) < wanted + 1.0 && lineHeight(size + 1) <= wanted)
        ++size;
    face.setPixelSize(size);
    return m_fonts.emplace(family, face).first->second;
}

void uiFontPreviewCombo::SetFontHeight(int height, bool refill)
{
    if (height == m_fontHeight)
        return;
    m_fontHeight = height;
    if (refill)
        Fill();
}

int uiFontPreviewCombo::DroppedWidth() const
{
    return FontDroppedWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), m_widestName,
                            m_widestSample);
}

void uiFontPreviewCombo::showPopup()
{
    view()->setMinimumWidth(DroppedWidth());
    QComboBox::showPopup();
}
