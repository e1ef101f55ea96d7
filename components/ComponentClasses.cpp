#include "components/ComponentClasses.h"

#include "components/cmGroupNode.h"
#include "components/cmMeshModelStream.h"
#include "components/cmObjectNode.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "geometry/GeometryClasses.h"
#include "platform/Archive.h"

void RegisterComponentClasses()
{
    RegisterGeometryClasses();
    RuntimeClass::Register(CALVORA_CLASS(cmObjectNode));
    RuntimeClass::Register(CALVORA_CLASS(cmGroupNode));
    tfSetStreamObjectMaker(tfTagMeshModel, &cmMeshModelStream::Make);
}
