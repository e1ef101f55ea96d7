// The whole program's stored classes, as its start-up registers them: every library's own list.
#include "cad/CadClasses.h"
#include "import/ImportServices.h"
#include "output/OutputClasses.h"
#include "shapes/ShapeClasses.h"
#include "text/TextClasses.h"
#include "view2d/View2dClasses.h"
#include "view2d/View2dServices.h"

void RegisterAllClasses()
{
    RegisterCadClasses();
    RegisterOutputClasses();
    RegisterShapeClasses();
    RegisterTextClasses();
    RegisterView2dClasses();
    RegisterView2dServices();
    RegisterImportServices();
}
