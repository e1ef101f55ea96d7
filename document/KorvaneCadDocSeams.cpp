// The seams the open job fills: while a job document is the active one it is the open job of the
// drawing, the components, the toolpaths and the shapes, they find its layers and component tree
// through it, and while no shell holds the job's material block (the application object does
// in the program) a stand-in is the job's. All of them are filled here and taken out here again.
#include "document/KorvaneCadDoc.h"

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcLayerUndoStates.h"
#include "components/KorvaneModelManager.h"
#include "components/kcMonitoredCadObjectGroup.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContourGroupList.h"
#include "shapes/shpSelectionHooks.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "tools/mcMaterialBlock.h"

namespace {
KorvaneCadDoc* g_activeDocument = nullptr;

// The selection as the shape code sees it, through whichever job is active.
shpSelectionHooks SelectionToShape()
{
    shpSelectionHooks hooks;
    hooks.hasDocument = [] { return KorvaneCadDoc::GetActive() != nullptr; };
    hooks.activeComponent = [](GUID& id) {
        KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
        KorvaneModelManager* model = document ? document->GetModelManager() : nullptr;
        return model && model->GetActiveComponentId(id);
    };
    hooks.isMetric = [] { return IsMetric(); };
    hooks.selection = [](double joinTolerance) -> std::unique_ptr<kdContourGroupList> {
        KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
        if (!document)
            return nullptr;
        return document->ContourGroupsFromObjects(&document->GetSelection(), joinTolerance, nullptr);
    };
    return hooks;
}
} // namespace

KorvaneCadDoc* KorvaneCadDoc::GetActive() { return g_activeDocument; }

mcMaterialBlock& KorvaneCadDoc::StandInBlock()
{
    static mcMaterialBlock block;
    return block;
}

void KorvaneCadDoc::FillDocumentSeams()
{
    g_activeDocument = this;
    InstallActiveCadDocument(this);
    InstallActiveDocument(this);
    InstallActiveToolpathDocument(this);
    InstallUndoLayerManagerLookup([](KorvaneCadDoc* document) { return document ? &document->GetLayers() : nullptr; });
    InstallDocumentTreeLookup([](IKorvaneCadDocument* document) -> cmModelTree* {
        auto* own = dynamic_cast<KorvaneCadDoc*>(document);
        return own ? own->GetModelManager() : nullptr;
    });
    InstallShapeSelectionHooks(SelectionToShape());
    // Depths become heights through the job's block (a Z zero at the middle or the bottom moves
    // every pass); the units' name stays the shell's.
    if (m_servesBlock) {
        utJobHooks hooks = InstallJobHooks({});
        hooks.jobMaterialBlock = [] { return &StandInBlock(); };
        hooks.jobMaterialBlockInfo = [] { return &StandInBlock(); };
        InstallJobHooks(std::move(hooks));
    }
}

void KorvaneCadDoc::ClearDocumentSeams()
{
    if (g_activeDocument != this)
        return;
    g_activeDocument = nullptr;
    InstallActiveCadDocument(nullptr);
    InstallActiveDocument(nullptr);
    InstallActiveToolpathDocument(nullptr);
    InstallUndoLayerManagerLookup({});
    InstallDocumentTreeLookup({});
    InstallShapeSelectionHooks({});
    if (GetJobMaterialBlock() == &StandInBlock()) {
        utJobHooks hooks = InstallJobHooks({});
        hooks.jobMaterialBlock = {};
        hooks.jobMaterialBlockInfo = {};
        InstallJobHooks(std::move(hooks));
    }
}
