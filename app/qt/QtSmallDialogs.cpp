// The small dialogs' faces in the shell.
#include "app/qt/QtSmallDialogs.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <vector>

#include "app/KorvaneOptions.h"
#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtResizeAnchors.h"
#include "app/uiLargeEditDialog.h"
#include "app/uiNotesDialog.h"
#include "document/KorvaneAppShell.h"
#include "platform/MessageBox.h"

namespace {

using Anchor = QtResizeAnchors::Anchor;

// Work areas of the screens, the primary one first. Right and bottom lie one past the last pixel:
// an area 1920 wide from left 0 gives right 1920, where QRect::right() would give 1919.
std::vector<utPixelRect> AvailableScreens()
{
    std::vector<utPixelRect> screens;
    QList<QScreen*> all = QGuiApplication::screens();
    // With no primary screen the pointer is null and Qt's own order stays.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (const QScreen* screen : all) {
        const QRect area = screen->availableGeometry();
        screens.push_back({area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    }
    return screens;
}

} // namespace

void RegisterSmallDialogs()
{
    uiLargeEditDialog::Register();
    uiNotesDialog::Register();
    // The new entry goes into the table already installed, so the factories registered before it
    // are kept.
    kcFormFactories factories = GetFormFactories();
    factories[uiNotesDialog::kClassName] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiNotesDialog>();
    };
    InstallFormFactories(std::move(factories));

    ModalFormFace notes;
    notes.placeWith = [](utTaskPanelDlg& form, kwmIWindow* frame) {
        // Without a frame the dialog gets an empty screen list.
        if (auto* dialog = dynamic_cast<uiNotesDialog*>(&form))
            dialog->PlaceWith(frame, frame ? AvailableScreens() : std::vector<utPixelRect>{});
    };
    notes.builtWith = [](utTaskPanelDlg&, FormWindow& window) {
        // The window becomes the helper's parent and deletes it; its size at this moment is the
        // base for later shifts.
        auto* anchors = new QtResizeAnchors(window);
        // If the window grows by 100 across and 40 down, the text gains both, the hint widens by
        // 100 and moves down 40, and the button moves by both at its old size.
        anchors->Add(window.Control(uiNotesDialog::kText), {0, 0}, {1, 1});
        anchors->Add(window.Control(uiNotesDialog::kHint), {0, 1}, {1, 1});
        anchors->Add(window.Control(IDOK), {1, 1}, {1, 1});
    };
    RegisterModalFormFace(uiNotesDialog::kTemplate, std::move(notes));

    // The grid fills the window; the buttons under it stay together, centred at the bottom.
    ModalFormFace options;
    options.builtWith = [](utTaskPanelDlg&, FormWindow& window) {
        auto* anchors = new QtResizeAnchors(window);
        anchors->Add(window.Control(KorvaneOptions::kGridControl), {0, 0}, {1, 1});
        // Both corners share one anchor, so sizes hold; growth of 101 shifts each button by the
        // same rounded 51, keeping the gaps.
        for (int id : {KorvaneOptions::kResetButton, int(IDOK), int(IDCANCEL)})
            anchors->Add(window.Control(id), {0.5, 1}, {0.5, 1});
    };
    RegisterModalFormFace(KorvaneOptions::kTemplate, std::move(options));
}
