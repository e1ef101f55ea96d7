#include "app/qt/utColourPopup.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/qt/QtColourRef.h"

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

std::vector<std::uint32_t>& Recent()
{
    static std::vector<std::uint32_t> colours;
    return colours;
}

QToolButton* Swatch(QWidget* parent, std::uint32_t colour, bool current)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(18, 18);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setChecked(current);
    QPixmap pixmap(12, 12);
    pixmap.fill(QColorOfRef(colour));
    button->setIcon(QIcon(pixmap));
    return button;
}

} // namespace

const std::vector<std::uint32_t>& utColourPopup::Palette()
{
    static const std::vector<std::uint32_t> palette = {
        Rgb(0, 0, 0),       Rgb(153, 51, 0),    Rgb(51, 51, 0),     Rgb(0, 51, 0),      Rgb(0, 51, 102),
        Rgb(0, 0, 128),     Rgb(51, 51, 153),   Rgb(51, 51, 51),    Rgb(128, 0, 0),     Rgb(255, 102, 0),
        Rgb(128, 128, 0),   Rgb(0, 128, 0),     Rgb(0, 128, 128),   Rgb(0, 0, 255),     Rgb(102, 102, 153),
        Rgb(128, 128, 128), Rgb(255, 0, 0),     Rgb(255, 153, 0),   Rgb(153, 204, 0),   Rgb(51, 153, 102),
        Rgb(51, 204, 204),  Rgb(51, 102, 255),  Rgb(128, 0, 128),   Rgb(153, 153, 153), Rgb(255, 0, 255),
        Rgb(255, 204, 0),   Rgb(255, 255, 0),   Rgb(0, 255, 0),     Rgb(0, 255, 255),   Rgb(0, 204, 255),
        Rgb(153, 51, 102),  Rgb(192, 192, 192), Rgb(255, 153, 204), Rgb(255, 204, 153), Rgb(255, 255, 153),
        Rgb(204, 255, 204), Rgb(204, 255, 255), Rgb(153, 204, 255), Rgb(204, 153, 255), Rgb(255, 255, 255),
    };
    return palette;
}

const std::vector<std::uint32_t>& utColourPopup::RecentColours() { return Recent(); }

void utColourPopup::AddRecentColour(std::uint32_t colour)
{
    std::vector<std::uint32_t>& recent = Recent();
    recent.erase(std::remove(recent.begin(), recent.end(), colour), recent.end());
    recent.insert(recent.begin(), colour);
    if (recent.size() > size_t(kPaletteColumns))
        recent.resize(size_t(kPaletteColumns));
}

utColourPopup::utColourPopup(std::uint32_t current, std::uint32_t defaultColour, Chosen chosen, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_current(current), m_default(defaultColour), m_chosen(std::move(chosen))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    auto* automatic = new QPushButton(tr("Automatic Color"), this);
    automatic->setFlat(true);
    connect(automatic, &QPushButton::clicked, this, [this] { Choose(m_default); });
    layout->addWidget(automatic);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    const std::vector<std::uint32_t>& palette = Palette();
    for (size_t i = 0; i < palette.size(); ++i) {
        QToolButton* swatch = Swatch(this, palette[i], palette[i] == current);
        const std::uint32_t colour = palette[i];
        connect(swatch, &QToolButton::clicked, this, [this, colour] { Choose(colour); });
        grid->addWidget(swatch, int(i) / kPaletteColumns, int(i) % kPaletteColumns);
    }
    layout->addLayout(grid);
    if (!RecentColours().empty()) {
        auto* recent = new QGridLayout;
        recent->setSpacing(1);
        for (size_t i = 0; i < RecentColours().size(); ++i) {
            const std::uint32_t colour = RecentColours()[i];
            QToolButton* swatch = Swatch(this, colour, colour == current);
            connect(swatch, &QToolButton::clicked, this, [this, colour] { Choose(colour); });
            recent->addWidget(swatch, 0, int(i));
        }
        layout->addLayout(recent);
    }
    auto* more = new QPushButton(tr("More Colors..."), this);
    more->setFlat(true);
    connect(more, &QPushButton::clicked, this, [this] { MoreColours(); });
    layout->addWidget(more);
}

void utColourPopup::Popup(const QPoint& screenTopLeft)
{
    adjustSize();
    move(screenTopLeft);
    show();
    setFocus();
}

void utColourPopup::Choose(std::uint32_t colour)
{
    if (colour != m_default)
        AddRecentColour(colour);
    Chosen chosen = std::move(m_chosen);
    close();
    if (chosen)
        chosen(colour);
}

void utColourPopup::MoreColours()
{
    hide();
    const QColor picked = QColorDialog::getColor(QColorOfRef(m_current), parentWidget());
    if (picked.isValid())
        Choose(Rgb(picked.red(), picked.green(), picked.blue()));
    else
        close();
}
