/*
 * Registers the library's stored classes one by one, then the tagged record readers and the
 * parameter list maker, which reading files also relies on.
 */
#include "foundation/FoundationClasses.h"

#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/imaging/utGradient.h"
#include "foundation/params/luaScriptSection.h"
#include "foundation/params/utClassData.h"
#include "foundation/params/utParameter.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/settings/utRandomValue.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"

void RegisterFoundationClasses()
{
    // There is no guard against a second call here: each registration simply runs again, so
    // whatever is added must tolerate being repeated. A new stored class of this library needs its
    // own line.
    RuntimeClass::Register(CALVORA_CLASS(utGradientPeg));
    RuntimeClass::Register(CALVORA_CLASS(utGradient));
    RuntimeClass::Register(CALVORA_CLASS(utRandomValue));
    RuntimeClass::Register(CALVORA_CLASS(utCurveInterpolator));
    RuntimeClass::Register(CALVORA_CLASS(utParameter));
    RuntimeClass::Register(CALVORA_CLASS(utParameterList));
    RuntimeClass::Register(CALVORA_CLASS(utClassData));
    RuntimeClass::Register(CALVORA_CLASS(luaScriptSection));
    RuntimeClass::Register(CALVORA_CLASS(k3dScreenLayout));
    RegisterTaggedRecordReaders();
    // Component nodes' tagged properties carry their parameters as a parameter list.
    RegisterParameterListMaker();
}
