#include "document/DocumentClasses.h"

#include "shapes/ShapeClasses.h"
#include "text/TextClasses.h"
#include "toolpaths/ToolpathClasses.h"

void RegisterDocumentClasses()
{
    RegisterToolpathClasses();
    RegisterShapeClasses();
    RegisterTextClasses();
}
