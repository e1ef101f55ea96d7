/*
 * Enters the drawing's serializable classes, from single objects to the sheet and layer managers,
 * in the runtime class registry, together with the geometry classes.
 */
#include "cad/CadClasses.h"

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcCadRotationAnchor.h"
#include "cad/kcCadSheetManager.h"
#include "geometry/GeometryClasses.h"
#include "platform/Archive.h"

void RegisterCadClasses()
{
    // A kcCadContour is built around a kdContour, so the geometry classes are registered here too
    // and one call covers both sets.
    RegisterGeometryClasses();
    RuntimeClass::Register(CALVORA_CLASS(kcCadRotationAnchor));
    RuntimeClass::Register(CALVORA_CLASS(kcCadObject));
    RuntimeClass::Register(CALVORA_CLASS(kcCadObjectList));
    RuntimeClass::Register(CALVORA_CLASS(kcCadMarker));
    RuntimeClass::Register(CALVORA_CLASS(kcToolpathTab));
    RuntimeClass::Register(CALVORA_CLASS(kcCadContour));
    RuntimeClass::Register(CALVORA_CLASS(kcCadPolyline));
    // A bitmap stores its outline as a nested kcCadContour, read back through ReadObjectAs, so
    // loading one involves both classes.
    RuntimeClass::Register(CALVORA_CLASS(kcCadBitmap));
    RuntimeClass::Register(CALVORA_CLASS(kcCadSheet));
    RuntimeClass::Register(CALVORA_CLASS(kcCadSheetManager));
    RuntimeClass::Register(CALVORA_CLASS(kcCadLayer));
    RuntimeClass::Register(CALVORA_CLASS(kcCadLayerManager));
}
