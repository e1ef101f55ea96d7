#include "output/OutputClasses.h"

#include "calc/CalcClasses.h"
#include "output/mcSimulationController.h"
#include "output/mcSimulationPostProcessor.h"

void RegisterOutputClasses()
{
    RegisterCalcClasses();
    RegisterSimulationPostProcessor();
    mcSimulationController::RegisterMaterialHooks();
}
