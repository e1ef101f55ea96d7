#pragma once
// What the toolpath creations ask of a text block on the drawing: the outlines of its letters as
// groups. The text subsystem's blocks implement it; a selected object is a text block when it
// derives from this interface as well as from kcCadObject.
class kdContourGroupList;

class kcOutlineGroupSource {
public:
    virtual ~kcOutlineGroupSource() = default;
    // Appends the letter outlines as groups, each an outer boundary with its holes, in reading
    // order; false when an outline cannot be made.
    virtual bool AppendOutlineGroups(kdContourGroupList& groups) = 0;
};
