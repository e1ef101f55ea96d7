#pragma once
// Everything a program needs of the toolpath forms: the stored classes of the libraries below and
// the forms' registrations. Start-up and the forms' tests call it; calling it again does nothing
// more.

void RegisterToolpathForms();
