#pragma once
// What the toolpath creations ask of a text block on the drawing: the outlines of its letters,
// line by line. The text subsystem's blocks implement it; a selected object is a text block when
// it derives from this interface as well as from kcCadObject.
class kdContourGroupList;

class txtBlock {
public:
    virtual ~txtBlock() = default;
    // Appends one group per text line holding that line's letter outlines (outer boundaries with
    // their holes) in glyph order; false when a line's outlines cannot be made.
    virtual bool AppendOutlineGroups(kdContourGroupList& groups) = 0;
};
