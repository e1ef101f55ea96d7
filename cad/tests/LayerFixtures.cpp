/*
 * Defines the probes' serial support and registers their classes; a test that reads probes back
 * from an archive has to call RegisterProbes before it does so.
 */
#include "cad/tests/LayerFixtures.h"

#include "cad/kcLayerPreviews.h"

namespace layertest {

CALVORA_IMPLEMENT_SERIAL(BoxProbe, kcCadObject, 1)
CALVORA_IMPLEMENT_SERIAL(PictureProbe, BoxProbe, 1)
CALVORA_IMPLEMENT_SERIAL(PreviewProbe, PictureProbe, 1)

void RegisterProbes()
{
    RuntimeClass::Register(CALVORA_CLASS(BoxProbe));
    RuntimeClass::Register(CALVORA_CLASS(PictureProbe));
    RuntimeClass::Register(CALVORA_CLASS(PreviewProbe));
    kcRegisterLayerPreviewClass(CALVORA_CLASS(PreviewProbe));
}

} // namespace layertest
