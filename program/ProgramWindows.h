#pragma once
// The form logic's seams that only the program's windows can fill (the registrations themselves
// know no toolkit): call after RegisterProgramClasses.
void RegisterProgramWindows();
