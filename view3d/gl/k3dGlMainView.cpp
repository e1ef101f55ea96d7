/*
 * Paints one frame in layers: the background, the surfaces, the other drawables and the origin
 * axes, then the captures, and last the camera cube and the strip. PaintFrame asks BeginPaint what
 * is needed and takes the surfaces from the cached frame, a new software rendering or, during
 * navigation, the meshes of DrawReliefMeshes. The flag m_whiteBackground, set at the start of a
 * paint, steers both background overrides for printing. A captured print image waits in the view
 * until TakePrintImage hands it over.
 */
#include "view3d/gl/k3dGlMainView.h"

#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/settings/AppDefaults.h"
#include "view3d/gl/k3dFrameExport.h"
#include "view3d/gl/k3dGlReliefMesh.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
}

k3dGlMainView::k3dGlMainView() = default;
k3dGlMainView::~k3dGlMainView()
{
    for (auto& [relief, mesh] : m_meshes)
        mesh->Release();
}

bool k3dGlMainView::DrawReliefMeshes(k3dDisplayList& list)
{
    std::vector<const rlfDrawableRelief*> shown;
    for (k3dDrawable* drawable : list.GetDrawables())
        if (drawable->IsVisible() && drawable->IsSurface())
            if (const auto* relief = dynamic_cast<const rlfDrawableRelief*>(drawable))
                shown.push_back(relief);
    // Made once a drag, from the reliefs as they are when it starts.
    if (m_meshesFor != GetNavigationCount() || m_meshes.size() != shown.size()) {
        // Remembering the drag's number keeps later paints of the same drag from building again; a
        // change in how many reliefs are shown still forces a rebuild.
        m_meshesFor = GetNavigationCount();
        for (auto& [relief, mesh] : m_meshes)
            mesh->Release();
        m_meshes.clear();
        for (const rlfDrawableRelief* relief : shown) {
            auto mesh = std::make_unique<k3dGlReliefMesh>();
            mesh->Build(*relief, uint32_t(relief->GetReliefColour()));
            m_meshes.emplace_back(relief, std::move(mesh));
        }
    }
    // Lighting is on for the meshes alone and off again before the lines and other drawables
    // follow.
    m_renderer.SetLighting(true);
    for (auto& [relief, mesh] : m_meshes)
        mesh->Draw();
    m_renderer.SetLighting(false);
    return !m_meshes.empty();
}

void k3dGlMainView::InitialiseContext() { m_renderer.Initialise(GetClearColour()); }

uint32_t k3dGlMainView::GetTopBackgroundColour() const
{
    return m_whiteBackground ? kWhite : k3dGraphicsView::GetTopBackgroundColour();
}

uint32_t k3dGlMainView::GetBottomBackgroundColour() const
{
    return m_whiteBackground ? kWhite : k3dGraphicsView::GetBottomBackgroundColour();
}

void k3dGlMainView::PaintFrame()
{
    // The mode is only looked at here, because the background must be chosen before the clear;
    // TakePrintMode consumes it once the frame is complete.
    const int printMode = GetPrintMode();
    m_whiteBackground = printMode != 0 && !GetPrintShadedBackground();
    m_renderer.Resize(GetWidth(), GetHeight());
    m_renderer.SetClearColour(m_whiteBackground ? kWhite : GetClearColour());
    m_renderer.ClearFrame();
    const k3dPaintPlan plan = BeginPaint();
    k3dDisplayList* list = GetDisplayList();
    if (!plan.draw || !list) {
        // Each BeginPaint is matched by an EndPaint, on this early exit too.
        EndPaint();
        m_whiteBackground = false;
        return;
    }
    // The surfaces come from the cached frame, else are rendered into it again first; while the
    // view is dragged round they are the reliefs' meshes, drawn with depth like the drawables.
    bool restore = plan.restoreFrame;
    const bool meshes = !restore && ShowSurfaces() && IsNavigating();
    if (meshes) {
        m_renderer.LoadTransforms(GetProjection(), GetModelView());
        DrawReliefMeshes(*list);
    } else {
        // A successful rendering has filled the pixel image and depth grid, so it joins the cached
        // case and is shown by the same RestoreFrame call.
        if (!restore && ShowSurfaces() && RenderSurfaces(*this))
            restore = true;
        if (restore && GetPixelImage() && GetDepthGrid() && m_renderer.RestoreFrame(*GetPixelImage(), *GetDepthGrid()))
            MarkFrameShown();
    }
    // The surfaces' depths are already in place at this point, so the drawables can be tested
    // against them.
    m_renderer.LoadTransforms(GetProjection(), GetModelView());
    m_renderer.SetColour(GetPenColour());
    m_renderer.DrawAll(*list, this);
    if (plan.drawOrigin)
        m_renderer.DrawOriginAxes(GetVisibleWidth(), GetVisibleHeight());

    k3dSaveImageRequest save;
    if (TakeSaveImageRequest(save) && !save.path.empty()) {
        // Both captures come before the camera cube and the strip, which therefore appear in
        // neither the saved picture nor the print; the origin axes can.
        m_renderer.Flush();
        SaveFrameImage(m_renderer.CaptureFrame(), save.path, save.format, !Get3dViewUseShadedBackground(),
                       GetTopBackgroundColour());
    }
    if (const int mode = TakePrintMode()) {
        auto captured = std::make_unique<KorvaneImage>(m_renderer.CaptureFrame());
        // The previous image and its mode are dropped first, so a failed capture leaves nothing to
        // print and posts no command.
        m_printImage.reset();
        m_printImageMode = 0;
        if (captured->IsValid()) {
            m_printImage = std::move(captured);
            m_printImageMode = mode;
            PostMainWindowCommand(mode == 2 ? kCmdPrintNow : kCmdPrintPreviewNow);
        }
        if (m_whiteBackground) {
            // The next paint renders the surfaces on their own background again.
            m_whiteBackground = false;
            Invalidate(false);
        }
    }
    if (plan.drawCameraCube) {
        // The cube is placed by the camera's own matrix and not by the model view, so the
        // transforms are loaded again.
        m_renderer.LoadTransforms(GetProjection(), GetCamera()->inverseView);
        m_renderer.DrawCameraCube(GetCameraTarget());
    }
    if (plan.drawStrip)
        m_renderer.DrawViewStrip(m_strip);
    m_renderer.Flush();
    EndPaint();
}

std::unique_ptr<KorvaneImage> k3dGlMainView::TakePrintImage(int& mode)
{
    // The mode is read before it is cleared and the move empties the member, so a second call
    // gives mode 0 and a null pointer.
    mode = m_printImageMode;
    m_printImageMode = 0;
    return std::move(m_printImage);
}
