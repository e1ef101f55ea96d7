/*
 * Gathers the registration calls of the program's libraries into one function, which RunCalvora
 * calls before it registers the windows and starts the shell. The calls run one after another from
 * the foundation up to the forms, so a new library's call belongs after those of the layers it
 * builds on.
 */
#include "program/ProgramClasses.h"

#include "cad/CadClasses.h"
#include "calc/CalcClasses.h"
#include "components/ComponentClasses.h"
#include "document/DocumentClasses.h"
#include "forms/drawing/DrawingForms.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/toolpath/ToolpathForms.h"
#include "foundation/FoundationClasses.h"
#include "geometry/GeometryClasses.h"
#include "import/ImportServices.h"
#include "output/OutputClasses.h"
#include "output/forms/OutputForms.h"
#include "scripting/luaScripting.h"
#include "shapes/ShapeClasses.h"
#include "text/TextClasses.h"
#include "toolpaths/ToolpathClasses.h"
#include "tools/ToolClasses.h"
#include "view2d/View2dClasses.h"
#include "view2d/View2dServices.h"
#include "view2d/nest/ShapeNestKit.h"
#include "view2d/nestJob.h"
#include "view3d/View3dClasses.h"
#include "view3d/View3dServices.h"

void RegisterProgramClasses()
{
    // Each is safe to call again; the order is the layers'.
    RegisterFoundationClasses();
    RegisterGeometryClasses();
    RegisterCadClasses();
    RegisterComponentClasses();
    RegisterToolClasses();
    RegisterToolpathClasses();
    RegisterCalcClasses();
    RegisterOutputClasses();
    RegisterOutputForms();
    RegisterShapeClasses();
    RegisterTextClasses();
    RegisterDocumentClasses();
    RegisterView2dClasses();
    // Not a registration like its neighbours: nestJob is handed the address of the kit that
    // ShapeNestKit::Program() gives, before the view services below are registered.
    nestJob::UseKit(&ShapeNestKit::Program());
    RegisterView3dClasses();
    RegisterView3dServices();
    RegisterView2dServices();
    RegisterImportServices();
    RegisterScriptingClasses();
    RegisterDrawingForms();
    RegisterModellingForms();
    RegisterToolpathForms();
}
