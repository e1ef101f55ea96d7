#pragma once
// The job document as the drawing's own code sees it: besides what a view hands out of it, its
// layers, its selection and its undo manager. The document implements it and makes itself the active one while it is open; tests
// install fakes. Every operation but the layer manager has a neutral body, so a fake serves only
// what it needs.

#include <memory>

#include "foundation/services/IKorvaneDocument.h"
#include "foundation/services/umUndoRedoState.h"

class kcCadLayerManager;
class kcCadObject;
class kcCadObjectList;

class IKorvaneCadDocument : public IKorvaneDocument {
public:
    virtual kcCadLayerManager* GetLayerManager() = 0;
    // The selection's members in the order picked; none when the document keeps no selection.
    virtual const kcCadObjectList* GetSelectionObjects() { return nullptr; }
    // Appends the object to the selection (not quietly: the selection's monitors hear of it);
    // false when it is refused.
    virtual bool AddToSelection(kcCadObject* object)
    {
        (void)object;
        return false;
    }
    // Takes the object out of the selection (not quietly); false when it was no member.
    virtual bool RemoveFromSelection(kcCadObject* object)
    {
        (void)object;
        return false;
    }
    // Pushes the record on the undo manager, marks the job modified and clears the redo list;
    // false (the record is deleted) for none or without an undo manager.
    virtual bool AddUndoState(std::unique_ptr<umUndoRedoState> state)
    {
        (void)state;
        return false;
    }
};

// The open job's document, none while no job is open.
IKorvaneCadDocument* GetActiveCadDocument();
// Makes the document (or none) the active one and answers the one it replaced.
IKorvaneCadDocument* InstallActiveCadDocument(IKorvaneCadDocument* document);
