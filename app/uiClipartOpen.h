#pragma once
// What a double click on a thumbnail of the clipart browser does with its file, by its kind: a
// 3D clipart file (".3dclip") or a job's model (".kjb3d") becomes a selected component of the open
// job at the drop point, a model file (".k3m") is read in there; a job file (".kjb") and anything
// else is left alone. A failed import shows message 564 with the path and leaves the job as it was.

#include <string>

#include "foundation/services/IKorvaneGraphicsView.h"

class KorvaneCadDoc;

enum class uiClipartOpenResult { Nothing, Imported, Failed };

// Brings the file into the document at the screen point (the centre of its 2D view); Nothing
// without a document or a 2D view, or for a kind that is not brought in.
uiClipartOpenResult OpenClipartFile(KorvaneCadDoc* document, const std::string& path, const utPixelPoint& dropPoint);
