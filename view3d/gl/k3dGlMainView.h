#pragma once
// The main 3D view's logic drawn with GL: one paint in the order the view's paint plan gives (the
// cached frame or the surfaces rendered again, the other drawables, the origin axes, the save and
// print captures, the camera's marker, the view strip), into whatever context is current. The
// window owns the context and passes its size and input to the logic. While the user turns, pans or
// zooms with the mouse, the reliefs are drawn as coarse lit meshes made when the drag starts; the
// full frame comes when the drag ends. The meshes belong to the context current at the paints, which
// must be current when the view goes.

#include <memory>
#include <utility>
#include <vector>

#include "view3d/gl/k3dGlDrawing.h"
#include "view3d/k3dGraphicsView.h"

class KorvaneImage;
class k3dGlReliefMesh;
class rlfDrawableRelief;

class k3dGlMainView : public k3dGlDrawing<k3dGraphicsView> {
public:
    k3dGlMainView();
    ~k3dGlMainView() override;

    // After the context is made current for the first time.
    void InitialiseContext();
    k3dViewStrip& GetStrip() { return m_strip; }
    // One paint of the client size into the current context's draw target.
    void PaintFrame();
    // The frame the last paint captured for printing, and for what (1 preview, 2 print); none once
    // taken, so that each captured frame is printed once.
    std::unique_ptr<KorvaneImage> TakePrintImage(int& mode);
    // Printing without the shaded background ("PrintShadedBackground" off) renders white behind.
    uint32_t GetTopBackgroundColour() const override;
    uint32_t GetBottomBackgroundColour() const override;

private:
    // The reliefs' meshes for this drag (made at its first paint); false when the list shows no relief.
    bool DrawReliefMeshes(k3dDisplayList& list);

    k3dViewStrip m_strip;
    std::vector<std::pair<const rlfDrawableRelief*, std::unique_ptr<k3dGlReliefMesh>>> m_meshes;
    unsigned m_meshesFor = 0;
    std::unique_ptr<KorvaneImage> m_printImage;
    int m_printImageMode = 0;
    bool m_whiteBackground = false;
};
