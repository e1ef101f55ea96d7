#include "import/ImportServices.h"

#include <memory>

#include "components/cmOutlineTracer.h"
#include "document/kcdFileImporters.h"
#include "import/ImgOutlineTracer.h"
#include "import/KinectFile.h"
#include "import/PScriptImporters.h"
#include "import/odaAuditDialog.h"
#include "import/odaOpenDwgReader.h"

void RegisterImportServices()
{
    static ImgOutlineTracer tracer;
    InstallOutlineTracer(&tracer);
    RegisterKinectRecordMakers();
    AddPostScriptImporters();
    // The drawing importer of DXF and DWG files, kept beside whatever else is installed.
    kcdFileImporters importers = GetFileImporters();
    importers.dxf = [] { return std::make_unique<odaDxfDwgImporter>(); };
    InstallFileImporters(std::move(importers));
    RegisterAuditDialogTemplate();
}
