#pragma once
// Lit, depth-tested faces drawn in software into a 3D view's pixel image and depth grid: the
// triangle models, planes and cylinders of the display list where no GL is to be had. A frame is
// begun over a view (its pixel image, depth grid and the geometry the reliefs are cast with: eye,
// view direction, bottom-left pixel and the steps from pixel to pixel, so that a face lands on the
// pixels a relief's ray through the same point would), then faces are drawn with the state the
// drawables set, as they set it for GL: the colour and its alpha, blending, lighting by one light
// fixed to the eye (ambient 0.5 in all, diffuse 0.8 from a little above right of the viewer),
// two-sided lighting, the depth test, faces as outlines, and a stack of transforms. Line strips
// (vectors, toolpaths, the material block's edges) are drawn unlit, one pixel wide.
//
// Depths are window depths in [0, 1) between a near and a far distance taken from the scene's
// bounds, as the GL view's projection takes them; a stored depth of 1 or more (a relief's pixels,
// the background) lies behind every face. Each face is filled by the pixels whose centres it
// covers, an edge shared by two faces giving its pixels to one of them, so that a translucent quad
// shows no seam along its diagonal. Faces are binned into bands of rows that are filled in
// parallel, each band in drawing order, so the picture is the same on any number of threads.

#include <cstdint>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/ge/gePoint.h"

class k3dIGraphicsView;
class k3dImageBuffer;
class utFloatGrid;
struct k3dIndexedFace;
struct k3dVertex;

class k3dSoftwareRasteriser {
public:
    // A frame over the view's pixel image and depth grid (which must have the view's size); the
    // scene's bounds give the near and far distances. False, and inactive, without either.
    bool Begin(k3dIGraphicsView& view, const geBox3& sceneBounds);
    // Fills the bands binned since the last flush; End flushes and leaves the frame.
    void Flush();
    void End();
    bool IsActive() const { return m_image != nullptr; }
    // The faces and outline lines that reached the window since the frame began.
    int64_t GetDrawnCount() const { return m_drawn; }

    // Where a job point lands: window x and y (pixel centres at whole numbers, y downwards) and its
    // window depth; false behind the near distance.
    bool Project(const gePoint3& point, double& x, double& y, float& depth) const;
    // The window depth of a point at that distance along the view direction.
    float DepthAtDistance(double distance) const;

    // -- The drawables' state, as they set it for GL. A colour set alone is opaque.
    void SetColour(uint32_t colour);
    void SetFaceColour(uint32_t colour, int alpha);
    void SetBlending(bool on) { m_blending = on; }
    void SetLighting(bool on) { m_lighting = on; }
    void SetDepthTest(bool on) { m_depthTest = on; }
    void SetTwoSidedLighting(bool on) { m_twoSided = on; }
    void SetFacesAsOutlines(bool on) { m_outlines = on; }
    void PushTransform(const geMatrix4& transform);
    void PopTransform();
    // Resets the state to that of a frame's start (opaque white, nothing on, no transform).
    void ResetState();

    // Triangles, each with its face's normal (in the model's space), and one quadrilateral.
    void DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count);
    void DrawQuad(const gePoint3* corners, const gePoint3& normal);
    // A line strip through the points, unlit, one pixel wide, in the colour.
    void DrawPolyline(const gePoint3* points, int count);

private:
    // A face as it is filled: window corners in sixteenths of a pixel, their depths, the colour
    // (0x00BBGGRR) with its alpha, and its flags.
    struct Face {
        int64_t x[3], y[3];
        float depth[3];
        uint32_t colour;
        uint8_t alpha;
        bool blend, depthTest;
        int64_t firstRow, lastRow;
    };
    // A line of an outlined face: window ends and depths.
    struct Line {
        double x[2], y[2];
        float depth[2];
        uint32_t colour;
        uint8_t alpha;
        bool blend, depthTest;
    };

    void DrawPolygon(const gePoint3* corners, int count, const gePoint3& normal);
    // The polygon in job space, shaded, cut at the near distance and projected: the corners kept
    // (up to five) with their window positions and depths; 0 when nothing of it can be shown.
    int BuildPolygon(const gePoint3* corners, int count, const gePoint3& normal, gePoint3* kept, uint32_t& colour,
                     double* x, double* y, float* depth) const;
    // A face of the window corners; false for one seen edge on or outside the window's rows.
    bool MakeFace(const double* x, const double* y, const float* depth, uint32_t colour, Face& face) const;
    void PushFace(const Face& face);
    // The segment's part before the near distance, projected, as a line of the colour.
    void AddLine(const gePoint3& from, const gePoint3& to, uint32_t colour);
    uint32_t ShadeFace(const gePoint3& normal, const gePoint3& centre) const;
    void FillBand(int band);
    void FillFace(const Face& face, int rowFrom, int rowTo);
    void DrawLine(const Line& line, int rowFrom, int rowTo);
    void Plot(int x, int y, float depth, uint32_t colour, uint8_t alpha, bool blend, bool depthTest);

    k3dImageBuffer* m_image = nullptr;
    utFloatGrid* m_depths = nullptr;
    int m_width = 0;
    int m_height = 0;
    // The view's geometry.
    bool m_perspective = true;
    gePoint3 m_eye, m_direction, m_bottomLeft, m_columnStep, m_rowStep, m_light;
    // The pixel grid's plane (unit normal, distance from the eye) and the steps scaled to give
    // pixels by a dot product.
    gePoint3 m_planeNormal, m_columnAxis, m_rowAxis;
    double m_planeDistance = 0.0;
    double m_near = 1.0, m_far = 1000.0;
    // The state.
    uint32_t m_colour = 0xFFFFFF;
    int m_alpha = 255;
    bool m_blending = false, m_lighting = false, m_depthTest = false, m_twoSided = false, m_outlines = false;
    std::vector<geMatrix4> m_transforms;
    std::vector<geMatrix4> m_normals; // each transform's inverse transpose
    // What waits for the next flush, and each band's faces and lines in drawing order (a line's
    // index is stored as -1 - index).
    std::vector<Face> m_faces;
    std::vector<Line> m_lines;
    std::vector<std::vector<int32_t>> m_bands;
    int64_t m_drawn = 0;
};
