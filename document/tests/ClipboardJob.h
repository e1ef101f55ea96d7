#pragma once
// A windowless job for copy and paste outside the document's tests (the clipboard's fuzz target,
// its seeds and its benchmark): a 200 x 100 mm material block, a new job with a 2D view that
// draws nothing, and an in-memory clipboard installed for the job's life.

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectList.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcClipboard.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"
#include "tools/mcMaterialBlock.h"

namespace clipboardtest {

// A view of a tenth of a millimetre a pixel that draws nothing.
struct NullCadView : kcICadView {
    void SetPen(uint32_t, bool, bool) override {}
    void DrawPolyline(const gePoint2*, int, bool) override {}
    void DrawPointArray(const std::vector<gePoint2>&, int, bool) override {}
    double PixelsToWorld(int pixels) override { return 0.1 * pixels; }
    void SetColour(int32_t) override {}
    void DrawPolylineAtHeight(const gePoint2*, double, int) override {}
};

class ClipboardJob {
public:
    ClipboardJob()
    {
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        m_savedHooks = InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        m_savedClipboard = InstallClipboard(&clipboard);
        m_savedMetric = IsMetric();
        SetMetric(true);
        document = std::make_unique<KorvaneCadDoc>(&toolpaths);
        document->AddView(&view);
        document->OnNewDocument();
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0); // a new job takes the saved block
    }
    ~ClipboardJob()
    {
        document.reset();
        SetMetric(m_savedMetric);
        InstallClipboard(m_savedClipboard);
        InstallJobHooks(m_savedHooks);
    }
    ClipboardJob(const ClipboardJob&) = delete;
    ClipboardJob& operator=(const ClipboardJob&) = delete;

    // A closed square of side 1 at (x, y) on the active layer.
    kcCadObject* AddSquare(double x, double y)
    {
        auto contour = std::make_unique<kdContour>(0.01);
        const gePoint3 corners[] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        for (int i = 0; i < 4; ++i)
            contour->AppendSpan(std::make_unique<kdLineSpan>(corners[i], corners[(i + 1) % 4]));
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadObject* raw = object.get();
        document->GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
        return raw;
    }
    // A component over a 10 x 10 mm grid at (x, y) with heights in cells 2..5, with its preview.
    kcCadObject* AddComponent(const std::string& name, double x, double y)
    {
        auto relief = std::make_unique<cmMeshModel>(10, 10, 10.0, 10.0);
        relief->Reset(cmMeshModel::NoValue);
        relief->SetOrigin(float(x), float(y), 0.0f);
        for (int r = 2; r <= 5; ++r)
            for (int c = 2; c <= 5; ++c)
                relief->SetHeight(c, r, 1.0f + float(r + c) / 10.0f);
        cmInstanceNode* node = document->GetModelManager()->AddComponentFromRelief(
            relief.get(), cmCombineMode::Add, true, name, false, nullptr, true, false);
        return node ? document->GetLayers().FindObjectById(node->GetPreviewId()) : nullptr;
    }
    // Every object of the drawing, layer by layer.
    kcCadObjectList AllObjects()
    {
        kcCadObjectList objects(false);
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                objects.AddTail(object);
        return objects;
    }
    // The block the last copy left on the clipboard; empty when there is none.
    std::vector<uint8_t> ClipboardBlock()
    {
        std::vector<uint8_t> bytes;
        if (clipboard.Open()) {
            if (const std::vector<uint8_t>* block = clipboard.GetData(KorvaneCadDoc::GetClipboardFormat()))
                bytes = *block;
            clipboard.Close();
        }
        return bytes;
    }

    mcMaterialBlock block;
    kcMemoryClipboard clipboard;
    NullCadView view;
    mcToolpathManager toolpaths;
    std::unique_ptr<KorvaneCadDoc> document;

private:
    utJobHooks m_savedHooks;
    kcIClipboard* m_savedClipboard = nullptr;
    bool m_savedMetric = true;
};

} // namespace clipboardtest
