#pragma once
// The font list that previews each font: every scalable family of the system (no bitmap-only
// family, no name starting "@"), each entry its icon (TrueType or other), its name and the sample
// "abcdeABCDE123" in its own face. The face takes the largest pixel size whose line height fits the
// font height; an item is the font height plus 4 high. The open list is wide enough for the
// scroll bar, the widest name, the widest sample and 35 pixels.

#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QStringList>

#include <map>

class uiFontPreviewCombo : public QComboBox {
    Q_OBJECT
public:
    explicit uiFontPreviewCombo(QWidget* parent = nullptr);

    // Lists the system's families again (the first selected); FillFrom lists the given ones,
    // filtered the same way.
    void Fill();
    void FillFrom(const QStringList& families);
    // Nothing when unchanged; otherwise stores it and lists again when asked.
    void SetFontHeight(int height, bool refill);
    int GetFontHeight() const { return m_fontHeight; }
    // The samples' colour (the system's window-text colour).
    QColor SampleColour() const { return m_sampleColour; }

    int WidestName() const { return m_widestName; }
    int WidestSample() const { return m_widestSample; }
    // The face's font, made at the font height on first need.
    const QFont& FaceFont(const QString& family);
    // The width the open list takes.
    int DroppedWidth() const;

    static constexpr int kIsTrueTypeRole = Qt::UserRole + 1;

    // Paints one entry into a rectangle: the icon at (left + 5, top + 4), the name 25 pixels in,
    // the sample after the widest name (in the edit part, after its own name).
    void PaintEntry(QPainter& painter, const QRect& item, int row, bool selected, bool focused, bool editPart);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_sampleColour;
    QImage m_icons[2]; // other fonts, TrueType
    std::map<QString, QFont> m_fonts;
    int m_fontHeight = 16;
    int m_widestName = 0;
    int m_widestSample = 0;
};
