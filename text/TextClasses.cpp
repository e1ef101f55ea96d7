/*
 * Registers the stored text classes and installs the maker that turns layout settings and a text
 * into a block. RegisterTextClasses has the CAD library register its classes first, then adds its
 * own one by one, and last installs the maker under a static guard.
 */
#include "text/TextClasses.h"

#include "cad/CadClasses.h"
#include "platform/Archive.h"
#include "text/plTextData.h"
#include "text/txtArcText.h"
#include "text/txtAutoLayout.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtChar.h"
#include "text/txtConstraints.h"
#include "text/txtFont.h"
#include "text/txtKorvaneFont.h"
#include "text/txtLine.h"
#include "text/txtPosition.h"
#include "text/txtVariable.h"
#include "text/txtWord.h"

void RegisterTextClasses()
{
    RegisterCadClasses();
    // A class that is to be read back by name needs its line in this list.
    RuntimeClass::Register(CALVORA_CLASS(txtKerningPairs));
    RuntimeClass::Register(CALVORA_CLASS(txtChar));
    RuntimeClass::Register(CALVORA_CLASS(txtWord));
    RuntimeClass::Register(CALVORA_CLASS(txtLine));
    RuntimeClass::Register(CALVORA_CLASS(txtBaseCurve));
    RuntimeClass::Register(CALVORA_CLASS(txtBlock));
    RuntimeClass::Register(CALVORA_CLASS(txtKorvaneChar));
    RuntimeClass::Register(CALVORA_CLASS(txtArcText));
    RuntimeClass::Register(CALVORA_CLASS(txtConstraints));
    RuntimeClass::Register(CALVORA_CLASS(txtPosition));
    RuntimeClass::Register(CALVORA_CLASS(txtVariable));
    RuntimeClass::Register(CALVORA_CLASS(txtVariableList));
    RuntimeClass::Register(CALVORA_CLASS(plTextLine));
    RuntimeClass::Register(CALVORA_CLASS(plTextData));
    // Text settings build real blocks from here on (the drawing alone gets stand-in boxes).
    static const bool installed =
        (InstallTextBlockMaker([](const txtAutoLayoutData& settings, const std::string& text) {
             // The caller owns the new block, as a plain kcCadObject. The comma expression gives
             // the static its value, and its initialiser runs once in a process.
             return std::unique_ptr<kcCadObject>(txtMakeTextBlock(settings, text));
         }),
         true);
    (void)installed;
}
