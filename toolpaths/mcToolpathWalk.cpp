// mcToolpath: the walk of its moves into outputs and the simulation.
#include "toolpaths/mcToolpath.h"

// The output walk is wired in with the output interface; until then no walk is made.
bool mcToolpath::Simulate(cmMeshModel*, k3dIGraphicsView*, mcToolpathOutput*, mcToolpathOutputState*, int)
{
    return false;
}
bool mcToolpath::Output(mcToolpathOutput*, bool, mcToolpathOutputState*) { return false; }
void mcToolpath::OutputMove(mcToolpathOutput*, mcToolpathOutputState*, const float*, const float*, bool& goOn, double,
                            bool& updatePosition)
{
    goOn = false;
    updatePosition = false;
}
