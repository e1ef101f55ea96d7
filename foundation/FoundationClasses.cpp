#include "foundation/FoundationClasses.h"

#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/imaging/utGradient.h"
#include "foundation/settings/utRandomValue.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"

void RegisterFoundationClasses()
{
    RuntimeClass::Register(CALVORA_CLASS(utGradientPeg));
    RuntimeClass::Register(CALVORA_CLASS(utGradient));
    RuntimeClass::Register(CALVORA_CLASS(utRandomValue));
    RuntimeClass::Register(CALVORA_CLASS(utCurveInterpolator));
    RegisterTaggedRecordReaders();
}
