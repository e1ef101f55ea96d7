#include "cad/CadClasses.h"

#include "geometry/GeometryClasses.h"

void RegisterCadClasses()
{
    RegisterGeometryClasses();
}
