#pragma once
// Everything a program needs of the modelling forms: their dialog templates under their template
// ids and their factories by class name among the ones installed (InstallFormFactories). Start-up
// and the forms' tests call it; calling it again does nothing more.

void RegisterModellingForms();
