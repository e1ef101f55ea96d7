#pragma once
// Everything a program needs of the output's forms: the output's own registrations
// (RegisterOutputClasses) and the dialog templates of the forms, each under its form's template
// id (kTemplateId). Start-up and the forms' tests call it before a form is shown; calling it
// again does nothing.

void RegisterOutputForms();
