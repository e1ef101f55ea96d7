#include "shapes/ShapeClasses.h"

#include "components/ComponentClasses.h"
#include "platform/Archive.h"

void RegisterShapeClasses() { RegisterComponentClasses(); }
