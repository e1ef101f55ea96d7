/*
 * Fills the run-time class table, so that stored objects of the component model can be made again
 * from their class names. One function does it all in sequence: the cad classes first, then the
 * component classes, then the preview classes that layers treat apart, and last the hooks for
 * distorters and tagged mesh-model records. It keeps no state of its own; what it registers lives
 * in the tables of the libraries it calls.
 */
#include "components/ComponentClasses.h"

#include "cad/CadClasses.h"
#include "cad/kcLayerPreviews.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModelStream.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "components/cmObjectNode.h"
#include "components/cmTextureNode.h"
#include "components/k3dTextureImage.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/kcDistortableComponentPreview.h"
#include "components/kcDistortableObject.h"
#include "components/kcEnvelopeDistorter.h"
#include "components/kcMonitoredCadObjectGroup.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"

void RegisterComponentClasses()
{
    // The cad classes go first because component classes build on them, as kcCadModelPreview does
    // on kcCadBitmap.
    RegisterCadClasses();
    RuntimeClass::Register(CALVORA_CLASS(cmObjectNode));
    RuntimeClass::Register(CALVORA_CLASS(cmGroupNode));
    RuntimeClass::Register(CALVORA_CLASS(cmModelNode));
    RuntimeClass::Register(CALVORA_CLASS(cmInstanceNode));
    RuntimeClass::Register(CALVORA_CLASS(cmDistortedInstanceNode));
    RuntimeClass::Register(CALVORA_CLASS(kmmObjectNode));
    RuntimeClass::Register(CALVORA_CLASS(cmModelTree));
    RuntimeClass::Register(CALVORA_CLASS(k3dTextureImage));
    RuntimeClass::Register(CALVORA_CLASS(cmTextureNode));
    // Known by name to the tree's checks after loading; never stored.
    RuntimeClass::Register(CALVORA_CLASS(cmActiveComponentNode));
    RuntimeClass::Register(CALVORA_CLASS(cmTextureTiler));
    RuntimeClass::Register(CALVORA_CLASS(cmBlendFromCentre));
    RuntimeClass::Register(CALVORA_CLASS(rlfDrawableRelief));
    RuntimeClass::Register(CALVORA_CLASS(KorvaneModelManager));
    RuntimeClass::Register(CALVORA_CLASS(kcCadModelPreview));
    RuntimeClass::Register(CALVORA_CLASS(kcActiveComponentPreview));
    // Layers keep these in one run at the front, under the vectors.
    kcRegisterLayerPreviewClass(CALVORA_CLASS(kcCadModelPreview));
    // This entry is for the layers and comes on top of the by-name one above; a new preview class
    // that belongs in that front run needs both calls.
    kcRegisterLayerPreviewClass(CALVORA_CLASS(kcActiveComponentPreview));
    RuntimeClass::Register(CALVORA_CLASS(kcMonitoredCadObjectGroup));
    RuntimeClass::Register(CALVORA_CLASS(kcDistortableObject));
    RuntimeClass::Register(CALVORA_CLASS(kcDistortedContour));
    RuntimeClass::Register(CALVORA_CLASS(kcDistortableContours));
    RuntimeClass::Register(CALVORA_CLASS(kcEnvelopeDistorter));
    RuntimeClass::Register(CALVORA_CLASS(kcContourEnvelopeDistorter));
    RuntimeClass::Register(CALVORA_CLASS(kcDistortableComponentPreview));
    RuntimeClass::Register(CALVORA_CLASS(kcComponentEnvelopeDistorter));
    // ComponentPreviews.cpp recognises distorters through function pointers that start as null.
    // While they are null, kcIsComponentPreview answers false for an envelope distorter.
    kcRegisterComponentDistorterQueries();
    // Passes the address of Make, not an object: the maker is there to be called when a record
    // with this tag is read.
    tfSetStreamObjectMaker(tfTagMeshModel, &cmMeshModelStream::Make);
}
