// Import readers still being built: each answers that nothing was read, so that the commands that
// dispatch to them can already be wired. A reader's own file replaces its entry here.

#include "document/KorvaneCadDoc.h"

bool KorvaneCadDoc::PlacePreviewAtScreenPoint(const utPixelPoint*, kcCadObject*) { return false; }
bool KorvaneCadDoc::CreateComponentFromSelectedBitmap() { return false; }
bool KorvaneCadDoc::ImportImageAsComponent(const std::string&, bool) { return false; }
bool KorvaneCadDoc::ImportHeightMapFile(const std::string&, const std::string&) { return false; }
bool KorvaneCadDoc::ImportModelFileStub(const std::string&, double, double, const std::string&, int, bool)
{
    return false;
}
bool KorvaneCadDoc::AddComponentFromJob(const std::string&, const std::string&, const utPixelPoint*, bool)
{
    return false;
}
bool KorvaneCadDoc::ImportClipartFile(const std::string&, const std::string&, const utPixelPoint*, bool)
{
    return false;
}
bool KorvaneCadDoc::ImportK3dFile(const std::string&, bool, const gePoint2*) { return false; }
bool KorvaneCadDoc::ImportPhotoFile(const std::string&, bool, const gePoint2*) { return false; }
