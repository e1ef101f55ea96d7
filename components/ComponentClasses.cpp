#include "components/ComponentClasses.h"

#include "components/cmMeshModelStream.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "geometry/GeometryClasses.h"
#include "platform/Archive.h"

void RegisterComponentClasses()
{
    RegisterGeometryClasses();
    tfSetStreamObjectMaker(tfTagMeshModel, &cmMeshModelStream::Make);
}
