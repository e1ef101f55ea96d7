#include "text/TextClasses.h"

#include "cad/CadClasses.h"
#include "platform/Archive.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtChar.h"
#include "text/txtFont.h"
#include "text/txtKorvaneFont.h"
#include "text/txtLine.h"
#include "text/txtWord.h"

void RegisterTextClasses()
{
    RegisterCadClasses();
    RuntimeClass::Register(CALVORA_CLASS(txtKerningPairs));
    RuntimeClass::Register(CALVORA_CLASS(txtChar));
    RuntimeClass::Register(CALVORA_CLASS(txtWord));
    RuntimeClass::Register(CALVORA_CLASS(txtLine));
    RuntimeClass::Register(CALVORA_CLASS(txtBaseCurve));
    RuntimeClass::Register(CALVORA_CLASS(txtBlock));
    RuntimeClass::Register(CALVORA_CLASS(txtKorvaneChar));
    RuntimeClass::Register(CALVORA_CLASS(txtArcText));
}
