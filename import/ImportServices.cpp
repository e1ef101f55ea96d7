#include "import/ImportServices.h"

#include "components/cmOutlineTracer.h"
#include "import/ImgOutlineTracer.h"
#include "import/KinectFile.h"
#include "import/PScriptImporters.h"

void RegisterImportServices()
{
    static ImgOutlineTracer tracer;
    InstallOutlineTracer(&tracer);
    RegisterKinectRecordMakers();
    AddPostScriptImporters();
}
