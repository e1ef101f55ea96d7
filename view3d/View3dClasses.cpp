/*
 * Passes the two class records to the runtime registry once the component library has registered
 * its own.
 */
#include "view3d/View3dClasses.h"

#include "components/ComponentClasses.h"
#include "platform/Archive.h"
#include "view3d/k3dCylinder.h"
#include "view3d/k3dPlane.h"

void RegisterView3dClasses()
{
    RegisterComponentClasses();
    RuntimeClass::Register(CALVORA_CLASS(k3dPlane));
    RuntimeClass::Register(CALVORA_CLASS(k3dCylinder));
}
