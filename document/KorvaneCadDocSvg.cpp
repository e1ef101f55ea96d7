// The SVG import of the job document: a drawing's layer groups become layers of the job, and its
// geometry, through the PostScript reader when one is installed, vectors on the current layer.

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdFileImporters.h"
#include "document/kcdSvgLayers.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

constexpr int kUndoImport = 500;
constexpr const char* kImportFailed = "Failed to import data";
// The import takes layers alone; a drawing that brings more must not look imported whole.
constexpr const char* kOnlyLayersTaken = "Only the layers of this SVG file were imported: its paths, shapes, texts "
                                         "and pictures are not read.";

bool ReadFileText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

bool KorvaneCadDoc::ImportSvgFile(const std::string& path, geBox2* extents, bool withUndo)
{
    if (extents)
        *extents = geBox2();
    HideSplashScreen();
    std::string text;
    kcdSvgLayers drawing;
    if (!ReadFileText(path, text) || !ReadSvgLayers(text.data(), text.size(), drawing)) {
        ShowMessage(kImportFailed);
        return false;
    }
    // The drawing's geometry comes through the PostScript reader, when the import subsystem
    // installed it (librsvg renders the SVG as browsers do: transforms, style sheets, units);
    // its vectors go on the current layer. A failed conversion leaves the job as it was.
    std::unique_ptr<kdContourGroup> vectors;
    const kcdFileImporters& importers = GetFileImporters();
    const bool geometryRoute = drawing.skippedDrawingElements > 0 && importers.postScript;
    if (geometryRoute) {
        std::unique_ptr<PScriptReader> reader;
        try {
            reader = importers.postScript(path, GetProgramFolder());
        } catch (const std::exception&) {
            reader.reset();
        }
        if (!reader) {
            ShowMessage(kImportFailed);
            return false;
        }
        if (reader->WasCancelled())
            return false;
        if (const std::string error = reader->GetError(); !error.empty()) {
            ShowMessage(mcFormatText(LoadStringId(TextReaderError), {error}));
            return false;
        }
        vectors = reader->TakeContours();
        if (vectors && vectors->GetCount() == 0)
            vectors.reset();
        if (vectors && extents)
            vectors->ExtendBounds(*extents);
    }
    kcCadLayer* current = vectors ? m_layers.GetActiveLayer() : nullptr;

    // The layers to make: a label is looked up as the layer would be named, so that a label with
    // blanks around an existing name is that layer rather than a refused duplicate. With none the
    // job is left as it was, not even marked changed.
    std::vector<std::string_view> names;
    for (const std::string& label : drawing.labels) {
        const std::string_view name = TrimWhiteSpace(label);
        if (!name.empty() && !m_layers.FindLayerByName(name) &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    if (names.empty() && !current) {
        if (drawing.skippedDrawingElements > 0 && !geometryRoute)
            ShowMessage(kOnlyLayersTaken);
        return true;
    }
    AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoImport, true));
    for (const std::string_view name : names) {
        umUndoList created;
        m_layers.CreateLayer(name, -1, 0, false, true, false, withUndo ? &created : nullptr);
        for (std::unique_ptr<umUndoRedoState>& record : created.Release())
            AddUndoState(std::move(record));
    }
    if (current) {
        keEntityGroup placed;
        while (std::unique_ptr<kdContour> contour = vectors->RemoveFirstContour()) {
            PScriptReader::SetPage(*contour, -1);
            auto vector = std::make_unique<kcCadContour>(std::move(contour));
            const GUID id = vector->GetId();
            if (current->AddObject(std::move(vector), true))
                placed.AddGuid(id);
        }
        if (withUndo && placed.GetCount() > 0)
            AddUndoState(std::make_unique<umVectorCreateState>(kUndoImport, placed));
        InvalidateCadView(true);
    }
    AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoImport, false));

    if (drawing.skippedDrawingElements > 0 && !geometryRoute)
        ShowMessage(kOnlyLayersTaken);
    return true;
}
