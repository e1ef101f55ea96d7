#include "import/ImportServices.h"

#include "components/cmOutlineTracer.h"
#include "import/ImgOutlineTracer.h"
#include "import/KinectFile.h"

void RegisterImportServices()
{
    static ImgOutlineTracer tracer;
    InstallOutlineTracer(&tracer);
    RegisterKinectRecordMakers();
}
