#include "components/ComponentClasses.h"

#include "cad/CadClasses.h"
#include "components/cmGroupNode.h"
#include "components/cmMeshModelStream.h"
#include "components/cmObjectNode.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"

void RegisterComponentClasses()
{
    RegisterCadClasses();
    RuntimeClass::Register(CALVORA_CLASS(cmObjectNode));
    RuntimeClass::Register(CALVORA_CLASS(cmGroupNode));
    tfSetStreamObjectMaker(tfTagMeshModel, &cmMeshModelStream::Make);
}
