#pragma once
// A window's frame as its placement sees it (kwmIWindow): a rectangle that MoveTo replaces, with
// the number of moves.

#include "document/kwmState.h"

namespace testsupport {

class FakeWindowFrame : public kwmIWindow {
public:
    FakeWindowFrame() = default;
    explicit FakeWindowFrame(const utPixelRect& at) : rect(at) {}
    utPixelRect GetRect() const override { return rect; }
    bool IsVisible() const override { return visible; }
    bool IsMaximised() const override { return maximised; }
    void MoveTo(const utPixelRect& to) override
    {
        rect = to;
        ++moves;
    }
    utPixelRect rect;
    bool visible = true;
    bool maximised = false;
    int moves = 0;
};

} // namespace testsupport
