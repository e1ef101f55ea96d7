// The render snapshot's setup from the 3D view and its geometry accessors (k3dLighting.h).
#include <algorithm>
#include <cmath>
#include <string>

#include "components/cmJobDocument.h"
#include "components/k3dCamera.h"
#include "components/k3dLighting.h"
#include "components/k3dRenderParameters.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "foundation/settings/AppDefaults.h"

void k3dRenderParameters::SetupFromView(k3dIGraphicsView& view)
{
    inlayMode = view.IsInlayMode();
    inlayColour = view.GetInlayColour();
    headlight = view.IsHeadlight();
    interactive = view.IsMouseButtonDown();
    shadedBackground = Get3dViewUseShadedBackground();
    perspective = !view.IsOrthographic();
    topBackgroundColour = view.GetTopBackgroundColour();
    bottomBackgroundColour = view.GetBottomBackgroundColour();
    // A material once chosen stays shown while the simulation has none chosen now.
    const std::string material = GetCurrentSimulationMaterialPicture();
    if (!material.empty()) {
        materialTextureFile = material;
        materialTextureSet = true;
    }
    pixelImage = view.GetPixelImage();
    depthGrid = view.GetDepthGrid();
    const auto* resolver = dynamic_cast<const k3dIReliefDepthsResolver*>(&view);
    depthsResolvedByView = resolver && resolver->ResolvesReliefDepths();
    if (view.IsCameraMode()) {
        camera = view.GetCamera();
        return;
    }
    camera = nullptr;
    eyePoint = view.GetEyePoint();
    viewDirection = view.GetViewDirection();
    viewTransform = view.GetWindowToJob();
    bottomLeftPoint = view.GetBottomLeftPoint();
    columnStep = view.GetColumnStep();
    rowStep = view.GetRowStep();
}

gePoint3 k3dRenderParameters::GetColumnStep() const { return camera ? camera->columnStep : columnStep; }

gePoint3 k3dRenderParameters::GetRowStep() const { return camera ? camera->rowStep : rowStep; }

gePoint3 k3dRenderParameters::GetViewDirection() const
{
    if (!camera)
        return viewDirection;
    // The camera looks along its own -Z: the direction only turns with it.
    return camera->view.transformPoint(gePoint3(0, 0, -1)) - camera->view.transformPoint(gePoint3(0, 0, 0));
}

geMatrix4 k3dRenderParameters::GetViewTransform() const { return camera ? camera->view : viewTransform; }

gePoint3 k3dRenderParameters::GetBottomLeftPoint() const { return camera ? camera->jobCorners[0] : bottomLeftPoint; }

gePoint3 k3dRenderParameters::GetEyePoint() const { return camera ? camera->position : eyePoint; }

double k3dRenderParameters::GetWindowDepth(const gePoint3& at) const
{
    // Outside camera mode the surfaces lie at the far plane, and the list's other drawables are
    // drawn over them.
    if (!camera || depthsResolvedByView)
        return 1.0;
    // The camera looks along its -Z with negative near and far values: its projection takes them
    // as the distances they stand for.
    const gePoint4 q = camera->projection * (camera->inverseView * gePoint4(at));
    if (!(q.w > 0.0))
        return 1.0;
    const double depth = 0.5 * q.z / q.w + 0.5;
    return std::isfinite(depth) ? std::clamp(depth, 0.0, 1.0) : 1.0;
}
