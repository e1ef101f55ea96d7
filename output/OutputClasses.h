#pragma once
// Everything a program needs of the toolpaths: the stored classes of the model and the
// calculations (through RegisterCalcClasses), and the output's own defaults: a toolpath simulated
// without a given output cuts through the simulation, and the model manager finds the job's
// material among the simulation's material images. Start-up calls this once before any file is
// read; calling it again does nothing.

void RegisterOutputClasses();
