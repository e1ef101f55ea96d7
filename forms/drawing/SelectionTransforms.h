#pragma once
// What the transform forms (move, rotate, size, mirror, align) share: the anchor points of the
// selection's box, the free matrices and factors they compute, the one way a transform is applied
// to the selection with undo, and the echo guard of a form that follows the select tool's
// centre-of-rotation handle while also moving it.

#include <initializer_list>
#include <optional>

#include "cad/kcCentreOfRotationHandle.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"

class KorvaneCadDoc;
class utIDialogWindow;

// The anchor points of the selection's box and the radios that choose them (1090 to 1094).
enum class kcBoxAnchor : int { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3, Centre = 4 };
inline constexpr int kAnchorRadios[] = {1090, 1091, 1092, 1093, 1094};
// The caption of the anchor group.
inline constexpr int kAnchorCaption = 1095;

// The point of the box the anchor index names; (0, 0) for any other index, unset for an unset box.
gePoint2 BoxAnchorPoint(const geBox2& box, int anchor);

// Moves smaller than this in both axes are no move.
inline constexpr double kNegligibleMove = 0.0001;
// The move of the anchor point to the typed point (absolute), or by the typed distance; none when
// it is below kNegligibleMove in both axes.
std::optional<gePoint2> MoveOffset(bool absolute, const gePoint2& typed, const gePoint2& anchor);

// The scale factors of a typed width and height against the start size. With proportions one
// factor: the edited field's when it and its start size are above 0, else the other's; none
// when neither gives one. Without, each axis its own factor, 1 where it gives none.
std::optional<gePoint2> SizeFactors(double width, double height, double startWidth, double startHeight,
                                    bool proportional, bool widthEditedLast);

// The unit labels of the job's units (string 125 or 126).
void WriteUnitLabels(utIDialogWindow& window, std::initializer_list<int> ids);
// A selection change seen by a transform form: with the select tool active and something
// selected, the select tool goes back into handle mode.
void RestoreHandleMode(KorvaneCadDoc* document);
// Counts the depth of a form class's selection-changed handler, so that the changes the handler
// itself causes do not run it again.
class kcReentryScope {
public:
    explicit kcReentryScope(int& counter) : m_counter(counter) { ++m_counter; }
    ~kcReentryScope() { --m_counter; }
    kcReentryScope(const kcReentryScope&) = delete;
    kcReentryScope& operator=(const kcReentryScope&) = delete;

private:
    int& m_counter;
};

// The field's value, a formula's result or a plain number; false for text giving no finite
// number (a failing formula, NaN, infinity), value left alone.
bool ReadTransformField(utIDialogWindow& window, int id, double& value);

// Applies the matrix to the selection as one undo step under the name: the record pushed first,
// the composite model locked while every selected object moves (and the rotation anchor with
// them, the selection monitors told), then the 2D view redrawn and the status bar refreshed.
// False, nothing changed, without a document or with an empty selection.
bool TransformSelection(KorvaneCadDoc* document, const geMatrix3& matrix, int undoName);

// The echo guard of a form that is a monitor of the select tool's centre-of-rotation handle and
// also writes its fields and moves the handle: the handle tells its monitors synchronously, so
// the form's own writes would come back to it as handle news, and the handle's news would move
// the handle again through the form's field handlers. Writes of the fields run inside
// WriteFields, moves of the handle through MoveHandle; Accepts says whether a handle
// notification is the user's and should reach the fields.
class kcRotationHandleEcho {
public:
    // Runs write with "writing fields" set (nested calls keep it set to the outermost end).
    template <class Write> void WriteFields(Write&& write)
    {
        const bool was = m_writingFields;
        m_writingFields = true;
        write();
        m_writingFields = was;
    }
    // Moves the select tool's centre handle to the point with "writing centre" set; nothing
    // while the fields are being written (the write came from the handle) or for an unset point.
    void MoveHandle(KorvaneCadDoc* document, const gePoint2& point);
    bool IsWritingFields() const { return m_writingFields; }
    bool IsWritingCentre() const { return m_writingCentre; }
    // A set point from the handle while the form writes neither.
    bool Accepts(const gePoint2& point) const { return !m_writingFields && !m_writingCentre && !point.isUnset(); }

private:
    bool m_writingFields = false;
    bool m_writingCentre = false;
};
