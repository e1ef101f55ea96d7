#include "toolpaths/mcIToolpathDocument.h"

#include <utility>

#include "cad/kcCadLayerManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

namespace {
mcIToolpathDocument* g_activeDocument = nullptr;
}

mcIToolpathDocument* GetActiveToolpathDocument() { return g_activeDocument; }

mcIToolpathDocument* InstallActiveToolpathDocument(mcIToolpathDocument* document)
{
    return std::exchange(g_activeDocument, document);
}

mcToolpathManager& GetDocumentToolpathManager(mcIToolpathDocument* document)
{
    if (mcToolpathMonitor* monitor = document ? document->GetToolpathMonitor() : nullptr)
        if (mcToolpathManager* manager = monitor->GetManager())
            return *manager;
    return mcToolpathManager::Get();
}

void SetToolpathActiveSheet(mcToolpath* toolpath)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!toolpath || !document || !document->GetLayerManager())
        return;
    toolpath->SetActiveSheet(document->GetLayerManager()->GetActiveSheet());
}
