#pragma once
// The two halves of a nesting run on either side of the nesting job (view2d/nestJob.h): the
// selected objects made into parts, and each placement the job found made back into objects of
// the job.
//
// Parts. A vector joins a pool of loose contours; at the end the pool is grouped by containment
// on the material (the largest closed contour takes every contour inside or across it): alone a
// contour is a part of its own (kind 0, the vector copied whole), with companions a part of kind 2
// (each vector copied whole). A text block gives a part per line (kind 1, rebuilt from its
// outlines), or joins the pool when a line holds an open outline. An object group is split into one
// part per outer outline when it holds several (kind 3, rebuilt from its members), else is one part
// of its outer outlines copied whole (kind 0); a group imported as one piece ("_importedGroup") is
// one part of the outer boundary of all its contours, copied whole. Each contour sent carries the
// GUID of the object it came from, which placement uses to find its sources.
//
// Copies. "nestNumCopies" of the source (an int, or a text holding one) is the number of copies;
// missing, below 1 or not a number it is 1. The placed copies never carry it.
//
// Every object placed is recorded for undo under the nest's name, so that the form can take a
// failed run back whole.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "platform/Guid.h"
#include "view2d/nestJob.h"

class KorvaneCadDoc;
class kcCadObject;
class kcComponentPreview;
class utProgressBar;

inline constexpr const char* kNestCopiesParameter = "nestNumCopies";
// The sheet of a placed component preview until the previews are grouped per sheet.
inline constexpr const char* kNestSheetParameter = "nestComponentSheet";
// The groups of nested components: their undo name and their name ("Sheet %d").
inline constexpr unsigned kNestGroupUndoName = 786, kNestGroupNameText = 681;
// Undo records of a nest.
inline constexpr int kNestUndoName = 538;

// The copies asked of an object (see above).
int NestCopiesOf(const kcCadObject* object);

// What the parts take from the form.
struct nestPartOptions {
    bool canRotate = true;
    double rotationStep = 90; // degrees; not above 0 is no rotation, below 1 is 1
    bool canMirror = false;
};
// The kit's rotation step: 360 (no rotation) when rotation is off or the step is not above 0 (or no
// number), else the step, at least 1 degree.
double NestRotationStep(const nestPartOptions& options);

class uiNestingPartsBuilder {
public:
    // progress: shown while component outlines are made (may be none).
    uiNestingPartsBuilder(KorvaneCadDoc& document, const nestPartOptions& options, utProgressBar* progress = nullptr);

    // Appends the parts of the sources (in their order) to the list; false when a component's
    // outline could not be made (the build ends there; the parts made so far stay, the loose
    // vectors give none).
    bool Build(const std::vector<kcCadObject*>& sources, nestJob::PartList& parts);

private:
    bool AddObject(kcCadObject& object, nestJob::PartList& parts);
    bool AddComponent(kcCadObject& object, kcComponentPreview& preview, nestJob::PartList& parts);
    // kind: 0 whole object, 1 text line, 2 outline with companions, 3 piece of a group, 5 imported
    // group. source: the object the group came from, when known.
    bool PartsFromGroup(std::unique_ptr<kdContourGroup> group, int kind, kcCadObject* source, bool split, bool subPart,
                        nestJob::PartList& parts);
    bool PartsFromPool(nestJob::PartList& parts);
    void Finish(nestPartData& part, kcCadObject* source, const kdContourGroup* group, nestJob::PartList& parts);

    KorvaneCadDoc& m_document;
    nestPartOptions m_options;
    double m_tolerance;
    utProgressBar* m_progress;
    std::vector<std::unique_ptr<kdContour>> m_pool;
};

// Places the copies of one result; sheet index the result's sheet when multiSheet holds, else 0.
// The placement transform first, then the sheet transform. False when a copy fails. A component's
// preview is copied with its component through a private clipboard, marked with its sheet and
// added to the list (when given).
bool PlaceNestedPart(const nestNestedPart& nested, bool multiSheet, const geMatrix3& sheetTransform,
                     KorvaneCadDoc& document, std::vector<kcCadObject*>* components = nullptr);
// The placed previews lose their sheet mark; over several sheets those of each sheet become one
// component group named after the sheet, hidden beyond sheet 1.
void GroupNestedComponents(KorvaneCadDoc& document, const std::vector<kcCadObject*>& components, int sheetsUsed);
// The whole-object copy of the object of that GUID (kinds 0 and 2).
bool AddNestedObjectCopyToDocument(const GUID& source, const nestNestedPart& nested, bool multiSheet,
                                   const geMatrix3& sheetTransform, KorvaneCadDoc& document);
