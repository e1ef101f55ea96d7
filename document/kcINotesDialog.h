#pragma once
// kcINotesDialog: what the job's notes command asks of the notes dialog (form class
// "uiNotesDialog", made through the form factories and run modally). The dialog implements it
// beside its form base; tests use a fake.

#include <string>

#include "foundation/services/IKorvaneGraphicsView.h"

class kcINotesDialog {
public:
    virtual ~kcINotesDialog() = default;
    // The text it opens with, and where it last stood ({-1, -1, -1, -1} for nowhere yet).
    virtual void SetNotes(const std::string& text, const utPixelRect& rect) = 0;
    // After it closed: whether the user changed the text, the text, and where it stood.
    virtual bool IsTextChanged() const = 0;
    virtual std::string GetNotes() const = 0;
    virtual utPixelRect GetRect() const = 0;
};
