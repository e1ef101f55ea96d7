#pragma once
// What the 2D view's library installs in the libraries below it: the factory of the document's
// drawing tools (the select tool of this library, stand-ins for the tools still to come) and the
// preference hook that keeps the nudge distances. Start-up calls this once; calling it again does
// nothing more.

#include <memory>

#include "document/kcCadTool.h"

void RegisterView2dServices();

// The tool of a table entry as this library makes it: the select tool for "kcSelectTool", a
// stand-in of the base for the others. Each tool snaps through the library's snap service.
std::unique_ptr<kcCadTool> MakeView2dTool(const kcCadToolEntry& entry, KorvaneCadDoc* document);

// The snapping of this library until the snap manager comes: nothing snaps (code 0, the point
// copied), the settings come from the profile, and the geometric snap finds the ends, middles and centres of the selected objects.
class kcView2dSnapService : public kcISnapService {
public:
    // The snap settings as the snapping dialog keeps them (section "kcSnapManager", default on).
    bool ShowsCursorText() const override;
    bool SnapsLengths() const override;
    int SnapSelected(KorvaneCadDoc* document, const gePoint2& point, double tolerance, gePoint2& out,
                     kcICadView* view) override;
};
kcView2dSnapService& GetView2dSnapService();
