#include "view2d/kcCursorResources.h"

#include <string>

#include "foundation/files/utResource.h"

const std::vector<kcCursorResource>& GetCursorResources()
{
    // The rotate and centre cursors point with their middle, the others (the node tool's 306, 313
    // and 314 too) with the arrow's tip; the snap cursors (465 to 476, 2095: one for each snap
    // code) are cross hairs.
    static const std::vector<kcCursorResource> cursors = {
        {306, 0, 0},   {313, 0, 0},   {314, 0, 0},   {316, 15, 15}, {457, 0, 0},    {465, 15, 15}, {466, 15, 15},
        {467, 15, 15}, {468, 15, 15}, {469, 15, 15}, {470, 15, 15}, {471, 15, 15},  {472, 15, 15}, {473, 15, 15},
        {474, 15, 15}, {475, 15, 15}, {476, 15, 15}, {2080, 0, 0},  {2081, 15, 15}, {2082, 0, 0},  {2095, 15, 15},
    };
    return cursors;
}

const kcCursorResource* FindCursorResource(int id)
{
    for (const kcCursorResource& cursor : GetCursorResources())
        if (cursor.id == id)
            return &cursor;
    return nullptr;
}

std::vector<uint8_t> LoadCursorImage(int id)
{
    if (!FindCursorResource(id))
        return {};
    utResource resource;
    const std::vector<uint8_t>* bytes = resource.Load({}, std::to_string(id) + ".png", "cursors");
    return bytes ? *bytes : std::vector<uint8_t>{};
}
