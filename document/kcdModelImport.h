#pragma once
// The outside model reader that the job document's model import binds: the program's own
// (platform/At3dxLibrary.h, over Assimp) until another is installed, as tests do with a fake.

#include "calc/models/triAt3dReader.h"

// Installs the library (empty members bring back the program's own) and answers the one it replaced.
triAt3dReader::Library InstallImportModelReader(triAt3dReader::Library library);
