#include "cad/CadClasses.h"

#include "cad/kcCadSheetManager.h"
#include "geometry/GeometryClasses.h"
#include "platform/Archive.h"

void RegisterCadClasses()
{
    RegisterGeometryClasses();
    RuntimeClass::Register(CALVORA_CLASS(kcCadSheet));
    RuntimeClass::Register(CALVORA_CLASS(kcCadSheetManager));
}
