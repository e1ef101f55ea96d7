#include "forms/toolpath/ToolpathForms.h"

#include "document/DocumentClasses.h"

void RegisterToolpathForms() { RegisterDocumentClasses(); }
