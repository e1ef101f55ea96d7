#pragma once
// The colour pop-up of the colour pickers and the layer lists: "Automatic Color" on top, the
// 40-colour palette (8 x 5), a row of the colours chosen lately and "More Colors...", which opens
// the system's colour dialog. It closes on any choice or a click elsewhere and deletes itself; the
// choice reaches the owner through the callback (the picker's colour-chosen notification).

#include <QFrame>

#include <cstdint>
#include <functional>
#include <vector>

class QGridLayout;

class utColourPopup : public QFrame {
    Q_OBJECT
public:
    // The colour value that stands for "Automatic Color" (the system's default colour).
    static constexpr std::uint32_t kDefaultColour = 0xFF000000u;
    static constexpr int kPaletteColumns = 8;
    // The palette, red in the low byte.
    static const std::vector<std::uint32_t>& Palette();
    // The colours chosen lately, newest first (at most one row); shared by every pop-up.
    static const std::vector<std::uint32_t>& RecentColours();
    static void AddRecentColour(std::uint32_t colour);

    using Chosen = std::function<void(std::uint32_t colour)>;
    // Made hidden; Popup shows it at a screen point.
    utColourPopup(std::uint32_t current, std::uint32_t defaultColour, Chosen chosen, QWidget* parent = nullptr);
    void Popup(const QPoint& screenTopLeft);
    // A choice as a click would make it (the pop-up then closes).
    void Choose(std::uint32_t colour);

private:
    void MoreColours();

    std::uint32_t m_current;
    std::uint32_t m_default;
    Chosen m_chosen;
};
