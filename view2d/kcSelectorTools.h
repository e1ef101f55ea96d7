#pragma once
// Small picking tools that forms and commands activate by name for a task of their own:
// - kcContourSelectorTool picks the vector under a click, makes it the selection and gives the
//   view back to the select tool (the circular copy command with Ctrl);
// - kcNestTool is the select tool of the nesting form, which also shows on each selected part
//   how many copies of it are to be nested;
// - kcBitmapSelectTool is the click-only select tool of the fit-vectors-to-bitmap form: it keeps
//   a single selected bitmap (refreshing its highlight) and otherwise starts from no selection.

#include <cstdint>
#include <string>

#include "document/kcCadTool.h"
#include "view2d/kcViewSelectTool.h"

class kcCadObject;

class kcContourSelectorTool : public kcCadTool {
public:
    kcContourSelectorTool(std::string name, KorvaneCadDoc* document);

    // The first shown vector with a span under the point (outline hits only) is picked.
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    // Gives up: the select tool active again.
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;

    // The picked vector becomes the selection, alone; then the select tool is activated.
    virtual void OnContourPicked(kcICadView* view, kcCadObject* object);
};

class kcNestTool : public kcViewSelectTool {
public:
    // The colour of the copy counts: RGB(0, 100, 0).
    static constexpr uint32_t kCountColour = 25600;

    kcNestTool(std::string name, KorvaneCadDoc* document);

    // The select tool's drawing; after the objects, on the first sheet, each selected part's
    // "nestNumCopies" above 1 at the centre of its extents.
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
};

class kcBitmapSelectTool : public kcViewSelectTool {
public:
    kcBitmapSelectTool(std::string name, KorvaneCadDoc* document);

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void LButtonDblClk(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool IsSelectionTool() const override { return false; }
};
