#pragma once
// What the text entry tool asks of the text form shown beside it. The form implements the link
// beside its form base; the tool finds it by casting the drawing toolbox's shown form, so the
// tool never knows the form's class, and with no text form shown it places nothing.

#include "foundation/ge/geBox.h"

class kcITextFormLink {
public:
    virtual ~kcITextFormLink() = default;
    // Whether the form lays its text into a box (else it places it at an anchor).
    virtual bool IsAutoLayout() const = 0;
    // The box the text is laid into (unset when none).
    virtual geBox2 GetTextBox() const = 0;
    // The anchor moves to the point and, with a height above 0 and Create enabled, the text is
    // made (or the edited text rebuilt) there. Nothing for an unset point or in box mode.
    virtual void PlaceTextAt(double x, double y) = 0;
};
