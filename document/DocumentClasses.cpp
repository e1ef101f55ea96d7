#include "document/DocumentClasses.h"

#include "output/OutputClasses.h"
#include "shapes/ShapeClasses.h"
#include "text/TextClasses.h"

void RegisterDocumentClasses()
{
    RegisterOutputClasses();
    RegisterShapeClasses();
    RegisterTextClasses();
}
