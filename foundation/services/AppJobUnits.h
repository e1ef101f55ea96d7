#pragma once
// The open job as the libraries see it: its units and its material block. The units flag is the
// program's own (the application's block of the job sets it whenever its units are set); the
// block and the units' name come from hooks the application installs, and answer null and "mm"
// or "inch" until it does.

#include "foundation/ge/geUnits.h" // the unit factors the users of the job units convert by

#include <functional>
#include <string>

class mcMaterialBlock;
class mcMaterialBlockInfo;

struct utJobHooks {
    std::function<std::string()> unitsName;             // text shown after a length
    std::function<mcMaterialBlock*()> jobMaterialBlock; // the job's material block, or null
    // The same block as the foundation reads it (mcMaterialBlock derives from mcMaterialBlockInfo).
    std::function<const mcMaterialBlockInfo*()> jobMaterialBlockInfo;
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
utJobHooks InstallJobHooks(utJobHooks hooks);

// True when the open job's units are millimetres; a plain read of the program-wide flag.
bool IsMetric();
// Sets the program-wide units flag (the job's material block does whenever its units are set).
void SetMetric(bool metric);
// The working tolerance of geometry in the job's units: 0.001 mm, or 0.00004 inch.
double GetJobBaseTolerance();
// The same for a job in millimetres (metric) or in inches, whatever the open job's units are.
constexpr double GetJobBaseTolerance(bool metric) { return metric ? 0.001 : 0.00004; }

std::string GetUnitsName();             // "mm" or "inch" by IsMetric until installed
mcMaterialBlock* GetJobMaterialBlock(); // null until the application installs one
// The job's block through the foundation's interface (mcMaterialBlockInfo.h); null until installed.
const mcMaterialBlockInfo* GetJobMaterialBlockInfo();
