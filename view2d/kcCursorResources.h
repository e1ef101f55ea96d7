#pragma once
// The program's own cursors that the 2D view's tools set (the select tool's rotate, transform,
// end-point, centre and mid-point cursors, the node tool's): each an image of 32 x 32 pixels in the program's
// resources ("cursors/<id>.png") with the pixel that points, its hot spot. The system's cursors
// (kCursorArrow ...) are the toolkit's own and have no entry.

#include <cstdint>
#include <vector>

struct kcCursorResource {
    int id;
    int32_t hotX;
    int32_t hotY;
};

// The cursor of that resource id; none for an id that is not one of the program's.
const kcCursorResource* FindCursorResource(int id);
// Every cursor of the table, in id order.
const std::vector<kcCursorResource>& GetCursorResources();
// The PNG bytes of the cursor's image; empty when it is not one of the program's or cannot be read.
std::vector<uint8_t> LoadCursorImage(int id);
