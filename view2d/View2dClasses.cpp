/*
 * Registers the document's classes first, then adds the snap grid, guide line and guide line
 * manager to the runtime class register.
 */
#include "view2d/View2dClasses.h"

#include "document/DocumentClasses.h"
#include "platform/Archive.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapGrid.h"

void RegisterView2dClasses()
{
    RegisterDocumentClasses();
    RuntimeClass::Register(CALVORA_CLASS(kcSnapGrid));
    RuntimeClass::Register(CALVORA_CLASS(kcGuideLine));
    RuntimeClass::Register(CALVORA_CLASS(kcGuideLineManager));
}
