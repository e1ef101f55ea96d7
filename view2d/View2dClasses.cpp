#include "view2d/View2dClasses.h"

#include "document/DocumentClasses.h"

void RegisterView2dClasses() { RegisterDocumentClasses(); }
