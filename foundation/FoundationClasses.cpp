#include "foundation/FoundationClasses.h"

#include "foundation/imaging/utGradient.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"

void RegisterFoundationClasses()
{
    RuntimeClass::Register(CALVORA_CLASS(utGradientPeg));
    RuntimeClass::Register(CALVORA_CLASS(utGradient));
    RegisterTaggedRecordReaders();
}
