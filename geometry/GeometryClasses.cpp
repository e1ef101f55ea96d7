/*
 * Registers the span, contour and related geometry classes with RuntimeClass, and gives the tagged
 * stream the function that makes its contour objects. The two formats are set up separately:
 * archives go by the registered classes, tagged streams by the maker for each record tag. One call
 * covers both.
 */
#include "geometry/GeometryClasses.h"

#include "foundation/FoundationClasses.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTaggedForm.h"
#include "geometry/kdDrawableContourGroup.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "platform/Archive.h"

void RegisterGeometryClasses()
{
    // Brings in the foundation classes before the geometry ones, so a caller of this function does
    // not have to register them itself.
    RegisterFoundationClasses();
    RuntimeClass::Register(CALVORA_CLASS(kdSpan));
    RuntimeClass::Register(CALVORA_CLASS(kdLineSpan));
    RuntimeClass::Register(CALVORA_CLASS(kdTabLineSpan));
    RuntimeClass::Register(CALVORA_CLASS(kdArcSpan));
    RuntimeClass::Register(CALVORA_CLASS(kdBezierSpan));
    RuntimeClass::Register(CALVORA_CLASS(kdContour));
    RuntimeClass::Register(CALVORA_CLASS(kdContourGroup));
    RuntimeClass::Register(CALVORA_CLASS(kdContourCarriage));
    RuntimeClass::Register(CALVORA_CLASS(kdEnvelopeDistorter));
    RuntimeClass::Register(CALVORA_CLASS(kdDrawableContourGroup));
    // The tagged format knows the contour record only; its contours are ours.
    tfSetStreamObjectMaker(tfTagContour, &MakeStreamContour);
}
