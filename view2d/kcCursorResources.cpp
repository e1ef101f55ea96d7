#include "view2d/kcCursorResources.h"

#include <string>

#include "foundation/files/utResource.h"

const std::vector<kcCursorResource>& GetCursorResources()
{
    // The rotate and centre cursors point with their middle, the others (the node tool's 306, 313
    // and 314 too, which the measure and inspect tools share) with the arrow's tip; the snap
    // cursors (465 to 476, 2095: one for each snap code), the shape and arc tools' (319 to 321,
    // 477, 478, 2078), the polyline tools' (256, 257, 327, 328), the measure tool's free-point and
    // snap cursors (347, 348) and the trim and fillet tools' (480, 604, 606, 607) are cross hairs.
    static const std::vector<kcCursorResource> cursors = {
        {256, 15, 15}, {257, 15, 15}, {306, 0, 0},    {313, 0, 0},   {314, 0, 0},    {316, 15, 15}, {319, 15, 15},
        {320, 15, 15}, {321, 15, 15}, {322, 0, 0},    {323, 0, 0},   {324, 0, 0},    {327, 15, 15}, {328, 15, 15},
        {347, 15, 15}, {348, 15, 15}, {457, 0, 0},    {465, 15, 15}, {466, 15, 15},  {467, 15, 15}, {468, 15, 15},
        {469, 15, 15}, {470, 15, 15}, {471, 15, 15},  {472, 15, 15}, {473, 15, 15},  {474, 15, 15}, {475, 15, 15},
        {476, 15, 15}, {477, 15, 15}, {478, 15, 15},  {479, 0, 0},   {480, 15, 15},  {604, 15, 15}, {605, 0, 0},
        {606, 15, 15}, {607, 15, 15}, {2078, 15, 15}, {2080, 0, 0},  {2081, 15, 15}, {2082, 0, 0},  {2083, 0, 0},
        {2084, 0, 0},  {2085, 0, 0},  {2086, 0, 0},   {2087, 0, 0},  {2088, 0, 0},   {2089, 0, 0},  {2090, 0, 0},
        {2091, 0, 0},  {2092, 0, 0},  {2093, 0, 0},   {2094, 0, 0},  {2095, 15, 15},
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
