#include "app/qt/uiFontPreviewCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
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
    explicit FontItemDelegate(uiFontPreviewCombo& combo) : QStyledItemDelegate(&combo), m_combo(combo)
    {
        m_icons[0] = FontIcon(false);
        m_icons[1] = FontIcon(true);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        (void)index;
        return QSize(option.rect.width(), FontItemHeight(m_combo.GetFontHeight()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect item = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(item, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(palette.color(QPalette::WindowText), 1, Qt::DotLine));
            painter->drawRect(item.adjusted(0, 0, -1, -1));
        }
        const bool trueType = index.data(uiFontPreviewCombo::kIsTrueTypeRole).toBool();
        if (const QImage& icon = m_icons[trueType ? 1 : 0]; !icon.isNull())
            painter->drawImage(item.left() + 5, item.top() + 4, icon);
        const int textLeft = item.left() + 15;
        const QString family = index.data(Qt::DisplayRole).toString();
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        painter->setFont(m_combo.font());
        painter->setPen(text);
        painter->drawText(QRect(textLeft + 10, item.top(), item.width(), item.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, family);
        painter->setFont(m_combo.FaceFont(family));
        painter->setPen(selected ? text : m_combo.SampleColour());
        painter->drawText(QRect(textLeft + 20 + m_combo.WidestName(), item.top(), item.width(), item.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, SampleText());
        painter->restore();
    }

private:
    uiFontPreviewCombo& m_combo;
    QImage m_icons[2];
};

} // namespace

uiFontPreviewCombo::uiFontPreviewCombo(QWidget* parent) : QComboBox(parent)
{
    m_sampleColour = palette().color(QPalette::WindowText);
    setItemDelegate(new FontItemDelegate(*this));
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
    for (const QString& family : families) {
        const std::string name = family.toStdString();
        const bool scalable = QFontDatabase::isSmoothlyScalable(family);
        if (!IsListedFontFamily(name, scalable, !scalable))
            continue;
        auto format = formats.find(name);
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
    // A line's height grows with the size in proportion, so the size the font height itself gives
    // predicts the answer; counting down from there costs a font or two, not one for every size.
    const int wanted = std::max(1, m_fontHeight);
    auto lineHeight = [&face](int size) {
        face.setPixelSize(size);
        return QFontMetrics(face).height();
    };
    int size = wanted;
    face.setPixelSize(wanted);
    const QFontMetricsF fullMetrics(face);
    if (QFontMetrics(face).height() > wanted) {
        const double perPixel = fullMetrics.height() / wanted; // line height per pixel of size
        size = std::max(1, static_cast<int>(wanted / perPixel));
        while (size > 1 && lineHeight(size) > wanted)
            --size;
        // The prediction may fall short by a size where the heights round down; only a size whose
        // line comes within a pixel of the height is worth a font to look.
        while (size + 1 < wanted && perPixel * (size + 1) < wanted + 1.0 && lineHeight(size + 1) <= wanted)
            ++size;
    }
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
