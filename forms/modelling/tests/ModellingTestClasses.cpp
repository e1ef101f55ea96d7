// The modelling form tests' registrations: the forms' own, and the stored classes of the job they
// work on, so that a file the forms write (a clipart package) reads back in the same program.
#include "document/DocumentClasses.h"
#include "forms/modelling/ModellingForms.h"

void RegisterModellingTestClasses();

void RegisterModellingTestClasses()
{
    RegisterDocumentClasses();
    RegisterModellingForms();
}
