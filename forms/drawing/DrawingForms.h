#pragma once
// Everything a program needs of the drawing forms: the 2D view's registrations, the forms' dialog
// templates under their template ids, and their factories by class name among the ones installed
// (InstallFormFactories). Start-up and the forms' tests call it; calling it again does nothing
// more.

void RegisterDrawingForms();
