/*
 * Draws shaded triangles, quads and lines on the CPU into a view's pixel image and depth grid.
 * Begin takes the camera and sets the depth range from the scene bounds; the draw calls then
 * transform, shade, cut, project and queue faces and lines, listed by bands of rows. Flush fills
 * the bands, on several threads when there is enough to do, and keeps the drawing order within a
 * band. Colour and modes are copied into a queued item, so changing them later does not affect it.
 * End must run while the view's image and grid still exist, because it flushes what waits.
 */
#include "view3d/k3dSoftwareRasteriser.h"

#include <algorithm>
#include <cmath>

#include "components/cmGridLoops.h"
#include "components/k3dLighting.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dIGraphicsView.h"

namespace {

// Window positions are kept in sixteenths of a pixel, and within this many pixels of the window,
// so that the edge products stay exact in 64 bits.
constexpr double kSubPixels = 16.0;
// With 16 steps a pixel a position stays within 2^26, a difference within 2^27 and the difference
// of two products within 2^55, well inside 64 bits.
constexpr double kGuard = double(1 << 22);
// Rows of a band, each band filled by one thread.
constexpr int kBandRows = 16;
// From this many triangles a mesh is set up on the threads.
constexpr int kParallelFaces = 4096;
// The most faces and lines that wait for a flush.
constexpr size_t kBatch = size_t(1) << 16;
// Below this many covered pixels a flush fills the bands on the calling thread.
constexpr int64_t kParallelPixels = int64_t(1) << 15;

// A zero vector comes back unchanged instead of being divided by zero, and Begin relies on this to
// detect a missing view direction.
gePoint3 Unit(const gePoint3& v)
{
    const double l = v.length();
    return l > 0.0 ? v * (1.0 / l) : v;
}

// 10.3 pixels become 165 sixteenths. The input must be finite, which Project has checked for the
// positions that come here.
int64_t Fixed(double v) { return int64_t(std::llround(std::clamp(v, -kGuard, kGuard) * kSubPixels)); }

// Adding 127 rounds to the nearest value: 200 over 100 at alpha 127 gives 150. Alpha 0 keeps dst
// and alpha 255 gives src exactly.
uint8_t Mix(uint8_t dst, int src, int alpha) { return uint8_t((src * alpha + dst * (255 - alpha) + 127) / 255); }

} // namespace

bool k3dSoftwareRasteriser::Begin(k3dIGraphicsView& view, const geBox3& sceneBounds)
{
    // A scene still open is flushed into its own image before the new view takes over.
    End();
    k3dImageBuffer* image = view.GetPixelImage();
    utFloatGrid* depths = view.GetDepthGrid();
    // Plot uses one row and column for both the image and the grid, so their sizes must agree.
    if (!image || image->IsEmpty() || !depths || depths->IsEmpty() || depths->GetColumns() != image->GetWidth() ||
        depths->GetRows() != image->GetHeight())
        return false;
    // The geometry the reliefs are cast with (the camera's while the view runs in camera mode).
    k3dRenderParameters p;
    p.SetupFromView(view);
    m_perspective = p.perspective;
    m_eye = p.GetEyePoint();
    m_direction = Unit(p.GetViewDirection());
    m_bottomLeft = p.GetBottomLeftPoint();
    m_columnStep = p.GetColumnStep();
    m_rowStep = p.GetRowStep();
    // Written as negated tests so that values that are not numbers fail too; the reciprocals below
    // need lengths above zero.
    if (!(m_columnStep.lengthSquared() > 0.0) || !(m_rowStep.lengthSquared() > 0.0) ||
        !(m_direction.lengthSquared() > 0.0))
        return false;
    m_planeNormal = Unit(gePoint3::cross(m_columnStep, m_rowStep));
    m_planeDistance = gePoint3::dot(m_bottomLeft - m_eye, m_planeNormal);
    // A step divided by its squared length turns a dot product into a number of steps: with a step
    // of 0.5, an offset of 3 gives 3 * 0.5 / 0.25 = 6 columns. This relies on the two steps being
    // perpendicular.
    m_columnAxis = m_columnStep * (1.0 / m_columnStep.lengthSquared());
    m_rowAxis = m_rowStep * (1.0 / m_rowStep.lengthSquared());
    // The light in eye space is (0.3, 0.3, 1): right, up, and back towards the viewer.
    m_light = Unit(Unit(m_columnStep) * 0.3 + Unit(m_rowStep) * 0.3 - m_direction);

    // The distances are measured along the view direction, the same measure that Project and the
    // near cut use.
    double nearest = 1e300, farthest = -1e300;
    if (!sceneBounds.isUnset())
        for (int corner = 0; corner < 8; ++corner) {
            const gePoint3 c(corner & 1 ? sceneBounds.max.x : sceneBounds.min.x,
                             corner & 2 ? sceneBounds.max.y : sceneBounds.min.y,
                             corner & 4 ? sceneBounds.max.z : sceneBounds.min.z);
            const double d = gePoint3::dot(c - m_eye, m_direction);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    // Unset or unusable bounds get a plain range instead, so that a scene can still be drawn.
    if (!(nearest <= farthest) || !std::isfinite(nearest) || !std::isfinite(farthest))
        nearest = 1.0, farthest = 1000.0;
    // A tenth of the span is added at both ends: distances from 100 to 300 give a near of 80 and a
    // far of 320. The minimum of 1 keeps a flat scene from dividing by zero in DepthAtDistance.
    const double span = std::max(farthest - nearest, 1.0);
    m_far = farthest + 0.1 * span;
    m_near = nearest - 0.1 * span;
    // With the eye inside the scene the near distance would reach zero or below, where a
    // perspective view cannot project.
    if (m_perspective)
        m_near = std::max(m_near, m_far * 1e-4);

    // Set after the last early return, so a failed Begin leaves no image and the draw calls do
    // nothing.
    m_image = image;
    m_depths = depths;
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    // Rounded up, so a height of 600 gives 38 bands with 8 rows in the last.
    m_bands.assign(size_t((m_height + kBandRows - 1) / kBandRows), {});
    m_drawn = 0;
    ResetState();
    return true;
}

void k3dSoftwareRasteriser::End()
{
    // The flush has to come before the image is let go, because Flush does nothing without one.
    if (m_image)
        Flush();
    m_image = nullptr;
    m_depths = nullptr;
    m_bands.clear();
    m_transforms.clear();
    m_normals.clear();
}

void k3dSoftwareRasteriser::ResetState()
{
    // Affects later draw calls only; items already queued carry their own colour and modes.
    m_colour = 0xFFFFFF;
    m_alpha = 255;
    m_blending = m_lighting = m_depthTest = m_twoSided = m_outlines = false;
    m_transforms.clear();
    m_normals.clear();
}

float k3dSoftwareRasteriser::DepthAtDistance(double distance) const
{
    double depth = 0.0;
    // In perspective the reciprocal of the distance varies evenly across the window while the
    // distance does not, so FillFace and DrawLine may interpolate this depth linearly. With near 1
    // and far 100, distance 2 gives about 0.505.
    if (m_perspective)
        depth = (1.0 / m_near - 1.0 / distance) / (1.0 / m_near - 1.0 / m_far);
    else
        depth = (distance - m_near) / (m_far - m_near);
    // A face beyond the far distance still lies before what no face covers.
    return float(std::clamp(depth, 0.0, 0.999999));
}

bool k3dSoftwareRasteriser::Project(const gePoint3& point, double& x, double& y, float& depth) const
{
    const double distance = gePoint3::dot(point - m_eye, m_direction);
    // The small tolerance lets through points cut exactly at the near distance that rounding put
    // just before it.
    if (m_perspective && !(distance >= m_near * 0.999999))
        return false;
    // Onto the plane of the pixel grid: along the ray from the eye, or along the view direction.
    const gePoint3& normal = m_planeNormal;
    gePoint3 onPlane;
    if (m_perspective) {
        const double along = gePoint3::dot(point - m_eye, normal);
        if (along == 0.0)
            return false;
        // The ray from the eye is stretched until it meets the plane; a point level with the eye
        // along the normal has no such crossing and was refused above.
        onPlane = m_eye + (point - m_eye) * (m_planeDistance / along);
    } else {
        onPlane = point - normal * gePoint3::dot(point - m_bottomLeft, normal);
    }
    const gePoint3 offset = onPlane - m_bottomLeft;
    const double column = gePoint3::dot(offset, m_columnAxis);
    const double row = gePoint3::dot(offset, m_rowAxis);
    x = column;
    // Grid rows count from the bottom and window rows from the top. Whole values of x and y fall
    // on pixel centres.
    y = double(m_height - 1) - row;
    depth = DepthAtDistance(distance);
    return std::isfinite(x) && std::isfinite(y);
}

// Also makes the colour opaque, so a call after SetFaceColour discards the alpha set there.
void k3dSoftwareRasteriser::SetColour(uint32_t colour)
{
    m_colour = colour & 0xFFFFFF;
    m_alpha = 255;
}

void k3dSoftwareRasteriser::SetFaceColour(uint32_t colour, int alpha)
{
    m_colour = colour & 0xFFFFFF;
    m_alpha = std::clamp(alpha, 0, 255);
}

void k3dSoftwareRasteriser::PushTransform(const geMatrix4& transform)
{
    // The new transform goes on the right, so it is applied to the points before those pushed
    // earlier.
    m_transforms.push_back(m_transforms.empty() ? transform : m_transforms.back() * transform);
    // The inverse transpose keeps normals perpendicular to their faces under uneven scaling. This
    // stack grows and shrinks together with the other one.
    m_normals.push_back(m_transforms.back().inverse().transpose());
}

void k3dSoftwareRasteriser::PopTransform()
{
    // A pop without a matching push is ignored.
    if (!m_transforms.empty()) {
        m_transforms.pop_back();
        m_normals.pop_back();
    }
}

// Gives one colour for a whole face from its normal and centre, or the plain colour when lighting
// is off. The result keeps the byte order of m_colour.
uint32_t k3dSoftwareRasteriser::ShadeFace(const gePoint3& normal, const gePoint3& centre) const
{
    if (!m_lighting)
        return m_colour;
    gePoint3 n = Unit(normal);
    if (m_twoSided) {
        // The side the viewer sees is lit.
        const gePoint3 toEye = m_perspective ? m_eye - centre : -m_direction;
        if (gePoint3::dot(n, toEye) < 0.0)
            n = -n;
    }
    // A face turned away from the light keeps half its colour and one facing it gets 1.3 times:
    // 100 becomes 50 or 130, and 200 is capped at 255.
    const double light = 0.5 + 0.8 * std::max(0.0, gePoint3::dot(n, m_light));
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double c = double((m_colour >> shift) & 0xFF) * light;
        out |= uint32_t(std::clamp(std::lround(c), 0L, 255L)) << shift;
    }
    return out;
}

void k3dSoftwareRasteriser::DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count)
{
    if (!m_image || !vertices || !faces || count < 1)
        return;
    // Copies the three corners of face f into out and answers the face's normal.
    const auto corners = [&](int f, gePoint3* out) {
        for (int k = 0; k < 3; ++k) {
            const k3dVertex& v = vertices[faces[f].v[k]];
            out[k] = gePoint3(v.x, v.y, v.z);
        }
        return gePoint3(faces[f].normal[0], faces[f].normal[1], faces[f].normal[2]);
    };
    // Outlines are queued straight into the shared line list, which threads may not do together,
    // so they take this serial path whatever the count.
    if (m_outlines || count < kParallelFaces) {
        for (int f = 0; f < count; ++f) {
            gePoint3 c[3];
            const gePoint3 normal = corners(f, c);
            DrawPolygon(c, 3, normal);
        }
        return;
    }
    // A large mesh: its triangles are set up on the threads a chunk at a time (each cut at the
    // near distance into at most two), then taken in drawing order.
    const int chunk = int(kBatch);
    // A triangle cut at the near distance has at most four corners and so splits in two, hence two
    // slots each. 150000 triangles take three rounds: 65536, 65536 and 18928.
    std::vector<Face> built(size_t(2 * std::min(count, chunk)));
    std::vector<uint8_t> made(size_t(std::min(count, chunk)));
    for (int start = 0; start < count; start += chunk) {
        const int n = std::min(chunk, count - start);
        // Building is const and a row writes just its own slots, so the threads do not disturb
        // each other.
        cmGridLoops::ForEachRow(n, cmGridLoops::ParallelCells, [&](int i) {
            gePoint3 c[3], kept[5];
            const gePoint3 normal = corners(start + i, c);
            double x[5], y[5];
            float depth[5];
            uint32_t colour = 0;
            const int keptCount = BuildPolygon(c, 3, normal, kept, colour, x, y, depth);
            int k = 0;
            for (int j = 1; j + 1 < keptCount; ++j) {
                const double fx[3] = {x[0], x[j], x[j + 1]}, fy[3] = {y[0], y[j], y[j + 1]};
                const float fd[3] = {depth[0], depth[j], depth[j + 1]};
                // The slot number advances only when the face was accepted, so a rejected one is
                // overwritten by the next.
                k += MakeFace(fx, fy, fd, colour, built[size_t(2 * i + k)]);
            }
            made[size_t(i)] = uint8_t(k);
        });
        // Queued on the calling thread in index order, because blending and equal depths depend on
        // which face comes later.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < made[size_t(i)]; ++k)
                PushFace(built[size_t(2 * i + k)]);
    }
}

// The four corners must go round the quad in order, since it is split as a fan from the first one.
void k3dSoftwareRasteriser::DrawQuad(const gePoint3* corners, const gePoint3& normal)
{
    if (m_image && corners)
        DrawPolygon(corners, 4, normal);
}

// Answers the number of corners kept, 0 when nothing is left to draw. The input may have at most
// four corners, and the output arrays need room for one more. It changes no member, so several
// threads can run it at once.
int k3dSoftwareRasteriser::BuildPolygon(const gePoint3* input, int count, const gePoint3& inputNormal, gePoint3* kept,
                                        uint32_t& colour, double* x, double* y, float* depth) const
{
    // Into job space through the transforms; the normal by the inverse transpose.
    gePoint3 corners[4];
    gePoint3 normal = inputNormal;
    if (!m_transforms.empty()) {
        const geMatrix4& m = m_transforms.back();
        for (int k = 0; k < count; ++k)
            corners[k] = m.transformPoint(input[k]);
        const geMatrix4& normals = m_normals.back();
        // Subtracting the transformed origin takes out any shift, so the normal is treated as a
        // pure direction.
        normal = normals.transformPoint(inputNormal) - normals.transformPoint(gePoint3(0, 0, 0));
    } else {
        std::copy(input, input + count, corners);
    }
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(corners[k].x) || !std::isfinite(corners[k].y) || !std::isfinite(corners[k].z))
            return 0;
    gePoint3 centre(0, 0, 0);
    for (int k = 0; k < count; ++k)
        centre += corners[k];
    centre *= 1.0 / count;
    // Shaded from the uncut polygon, so a cut does not change the colour and the pieces match.
    colour = ShadeFace(normal, centre);

    // Cut at the near distance: a polygon of up to four corners gains at most one per cut.
    int keptCount = 0;
    // A parallel view does not divide by the distance, so its polygons are left uncut.
    if (m_perspective) {
        for (int k = 0; k < count; ++k) {
            const gePoint3& a = corners[k];
            const gePoint3& b = corners[(k + 1) % count];
            const double da = gePoint3::dot(a - m_eye, m_direction) - m_near;
            const double db = gePoint3::dot(b - m_eye, m_direction) - m_near;
            if (da >= 0.0)
                kept[keptCount++] = a;
            // A corner 3 beyond the near distance followed by one 1 before it puts the new corner
            // 3 / (3 + 1) = 0.75 of the way along. The signs differ here, so the divisor is not
            // zero.
            if ((da >= 0.0) != (db >= 0.0))
                kept[keptCount++] = a + (b - a) * (da / (da - db));
        }
    } else {
        std::copy(corners, corners + count, kept);
        keptCount = count;
    }
    if (keptCount < 3)
        return 0;
    for (int k = 0; k < keptCount; ++k)
        if (!Project(kept[k], x[k], y[k], depth[k])) {
            // On the near plane within rounding: its own distance.
            const double distance = std::max(gePoint3::dot(kept[k] - m_eye, m_direction), m_near);
            const gePoint3 onNear = kept[k] + m_direction * (distance - gePoint3::dot(kept[k] - m_eye, m_direction));
            if (!Project(onNear, x[k], y[k], depth[k]))
                return 0;
        }
    return keptCount;
}

// Queues the cut polygon either as its closed outline or as a fan of triangles round its first
// corner. With 5 corners the fan has 3 triangles.
void k3dSoftwareRasteriser::DrawPolygon(const gePoint3* input, int count, const gePoint3& inputNormal)
{
    gePoint3 kept[5];
    double x[5], y[5];
    float depth[5];
    uint32_t colour = 0;
    const int keptCount = BuildPolygon(input, count, inputNormal, kept, colour, x, y, depth);
    if (m_outlines) {
        // The kept corners are already in job space, which is what AddLine expects, and the lines
        // carry the shaded colour.
        for (int k = 0; k < keptCount; ++k)
            AddLine(kept[k], kept[(k + 1) % keptCount], colour);
        return;
    }
    for (int k = 1; k + 1 < keptCount; ++k) {
        const double fx[3] = {x[0], x[k], x[k + 1]}, fy[3] = {y[0], y[k], y[k + 1]};
        const float fd[3] = {depth[0], depth[k], depth[k + 1]};
        Face face;
        if (MakeFace(fx, fy, fd, colour, face))
            PushFace(face);
    }
}

// Splits the polyline into separate lines. They take the current colour without lighting, and an
// end point is transformed once and reused as the next start.
void k3dSoftwareRasteriser::DrawPolyline(const gePoint3* points, int count)
{
    if (!m_image || !points || count < 2)
        return;
    const geMatrix4* transform = m_transforms.empty() ? nullptr : &m_transforms.back();
    gePoint3 previous = transform ? transform->transformPoint(points[0]) : points[0];
    for (int i = 1; i < count; ++i) {
        const gePoint3 next = transform ? transform->transformPoint(points[i]) : points[i];
        AddLine(previous, next, m_colour);
        previous = next;
    }
}

// Queues one line given in job space: cuts it at the near distance, projects it and enters it in
// the bands it crosses. A line that is not finite or lies wholly before the near distance is
// dropped.
void k3dSoftwareRasteriser::AddLine(const gePoint3& from, const gePoint3& to, uint32_t colour)
{
    gePoint3 ends[2] = {from, to};
    for (const gePoint3& p : ends)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
    if (m_perspective) {
        const double da = gePoint3::dot(from - m_eye, m_direction) - m_near;
        const double db = gePoint3::dot(to - m_eye, m_direction) - m_near;
        if (da < 0.0 && db < 0.0)
            return;
        // One formula serves both cases, as the fraction is measured from the start: with da = -1
        // and db = 3 the cut lies at 0.25.
        if (da < 0.0)
            ends[0] = from + (to - from) * (da / (da - db));
        else if (db < 0.0)
            ends[1] = from + (to - from) * (da / (da - db));
    }
    Line line{};
    for (int k = 0; k < 2; ++k)
        if (!Project(ends[k], line.x[k], line.y[k], line.depth[k])) {
            // On the near plane within rounding.
            const gePoint3 onNear =
                ends[k] + m_direction * (m_near - gePoint3::dot(ends[k] - m_eye, m_direction) + 1e-9 * m_near);
            if (!Project(onNear, line.x[k], line.y[k], line.depth[k]))
                return;
        }
    // Very distant ends are pulled in, so that the int conversions below and in DrawLine stay in
    // range.
    for (int k = 0; k < 2; ++k) {
        line.x[k] = std::clamp(line.x[k], -kGuard, kGuard);
        line.y[k] = std::clamp(line.y[k], -kGuard, kGuard);
    }
    line.colour = colour;
    line.alpha = uint8_t(m_alpha);
    line.blend = m_blending && m_alpha < 255;
    line.depthTest = m_depthTest;
    // Pixel centres lie on whole values, so the window reaches from -0.5 to its height less 0.5.
    const double top = std::min(line.y[0], line.y[1]), bottom = std::max(line.y[0], line.y[1]);
    if (bottom < -0.5 || top > m_height - 0.5)
        return;
    // Flushed before the line is added, because a flush empties the lists that the band entries
    // point into.
    if (m_faces.size() + m_lines.size() >= kBatch)
        Flush();
    m_lines.push_back(line);
    ++m_drawn;
    // Rounded the same way as the rows in DrawLine, so that the bands entered here match the rows
    // plotted there.
    const int first = std::clamp(int(std::floor(top + 0.5)), 0, m_height - 1) / kBandRows;
    const int last = std::clamp(int(std::floor(bottom + 0.5)), 0, m_height - 1) / kBandRows;
    for (int b = first; b <= last; ++b)
        m_bands[size_t(b)].push_back(-1 - int32_t(m_lines.size() - 1));
}

// Turns three window corners into a face ready for filling, and answers false when it would cover
// no row of the window. The caller's arrays are left alone; the swap happens in the face.
bool k3dSoftwareRasteriser::MakeFace(const double* x, const double* y, const float* depth, uint32_t colour,
                                     Face& face) const
{
    face = Face{};
    for (int k = 0; k < 3; ++k) {
        face.x[k] = Fixed(x[k]);
        face.y[k] = Fixed(y[k]);
        face.depth[k] = depth[k];
    }
    // Corners turned one way (clockwise on the window, whose y grows downwards); none for a face
    // seen edge on.
    const int64_t area =
        (face.x[1] - face.x[0]) * (face.y[2] - face.y[0]) - (face.y[1] - face.y[0]) * (face.x[2] - face.x[0]);
    if (area == 0)
        return false;
    // FillFace takes positive edge values as inside, so a face turned the other way has two
    // corners exchanged.
    if (area < 0) {
        std::swap(face.x[1], face.x[2]);
        std::swap(face.y[1], face.y[2]);
        std::swap(face.depth[1], face.depth[2]);
    }
    // The state is copied now, because the face is filled later, when the members may hold other
    // values.
    face.colour = colour;
    face.alpha = uint8_t(m_alpha);
    face.blend = m_blending && m_alpha < 255;
    face.depthTest = m_depthTest;
    // The rows whose centres the face may cover.
    const int64_t unit = int64_t(kSubPixels);
    const int64_t top = std::min({face.y[0], face.y[1], face.y[2]});
    const int64_t bottom = std::max({face.y[0], face.y[1], face.y[2]});
    // The first row is rounded up and the last one down. A face from 20 to 30 sixteenths gets rows
    // 2 and 1, which means it passes between two pixel centres and is dropped below.
    face.firstRow = (top + unit - 1) >= 0 ? (top + unit - 1) / unit : -1;
    face.lastRow = bottom >= 0 ? bottom / unit : -1;
    return face.lastRow >= 0 && face.firstRow <= m_height - 1 && face.firstRow <= face.lastRow;
}

void k3dSoftwareRasteriser::PushFace(const Face& face)
{
    // A large model is filled in batches, one after the other, so that what waits stays small.
    if (m_faces.size() + m_lines.size() >= kBatch)
        Flush();
    m_faces.push_back(face);
    ++m_drawn;
    // The index is taken after a possible flush, so it refers to the list as it stands now.
    const int index = int(m_faces.size() - 1);
    // Rows 10 to 40 enter bands 0, 1 and 2.
    const int first = int(std::clamp<int64_t>(face.firstRow, 0, m_height - 1)) / kBandRows;
    const int last = int(std::clamp<int64_t>(face.lastRow, 0, m_height - 1)) / kBandRows;
    for (int b = first; b <= last; ++b)
        m_bands[size_t(b)].push_back(index);
}

void k3dSoftwareRasteriser::Flush()
{
    if (!m_image || (m_faces.empty() && m_lines.empty()))
        return;
    // What the faces cover, roughly, decides whether threads pay.
    int64_t covered = 0;
    // An entry counts as 16 whatever its width, so 2048 entries are enough to use the threads.
    for (const std::vector<int32_t>& band : m_bands)
        covered += int64_t(band.size()) * kBandRows;
    const int bands = int(m_bands.size());
    // Bands share no rows, so no two threads write the same pixel or depth; the lists are only
    // read meanwhile.
    cmGridLoops::ForEachRow(bands, covered >= kParallelPixels ? cmGridLoops::ParallelCells : 0,
                            [this](int band) { FillBand(band); });
    // The entries are indexes into the two lists cleared next, so they must go at the same time.
    for (std::vector<int32_t>& band : m_bands)
        band.clear();
    m_faces.clear();
    m_lines.clear();
}

void k3dSoftwareRasteriser::FillBand(int band)
{
    const int rowFrom = band * kBandRows, rowTo = std::min(m_height, rowFrom + kBandRows);
    // Faces and lines share one list and are taken in the order they were drawn, as blending
    // requires.
    for (const int32_t item : m_bands[size_t(band)]) {
        if (item >= 0)
            FillFace(m_faces[size_t(item)], rowFrom, rowTo);
        else
            DrawLine(m_lines[size_t(-1 - item)], rowFrom, rowTo);
    }
}

void k3dSoftwareRasteriser::FillFace(const Face& f, int rowFrom, int rowTo)
{
    const int64_t unit = int64_t(kSubPixels);
    // MakeFace has turned the corners so that this is positive; it is also the sum of the three
    // weights at a pixel.
    const int64_t area = (f.x[1] - f.x[0]) * (f.y[2] - f.y[0]) - (f.y[1] - f.y[0]) * (f.x[2] - f.x[0]);
    // Edge k runs from corner k + 1 to corner k + 2 and weighs corner k. A pixel centre on an edge
    // belongs to the face when the edge is a top or a left one, so that of two faces sharing the
    // edge exactly one takes it.
    int64_t ex[3], ey[3];
    bool owns[3];
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        ex[k] = f.x[b] - f.x[a];
        ey[k] = f.y[b] - f.y[a];
        // Without this rule a blended pixel on a shared edge would be mixed twice or left out.
        owns[k] = ey[k] < 0 || (ey[k] == 0 && ex[k] > 0);
    }
    const auto edge = [&](int k, int64_t px, int64_t py) {
        const int a = (k + 1) % 3;
        return ex[k] * (py - f.y[a]) - ey[k] * (px - f.x[a]);
    };
    const int64_t left = std::min({f.x[0], f.x[1], f.x[2]}), right = std::max({f.x[0], f.x[1], f.x[2]});
    // Rounded up to the first centre inside, while the end below is one past the last: 20 to 40
    // sixteenths give the single column 2. Negative values become 0 first, because division would
    // round them towards zero.
    const int columnFrom = int(std::clamp<int64_t>(left >= 0 ? (left + unit - 1) / unit : 0, 0, m_width));
    const int columnTo = int(std::clamp<int64_t>(right >= 0 ? right / unit + 1 : 0, 0, m_width));
    const double inverse = 1.0 / double(area);
    for (int row = rowFrom; row < rowTo; ++row) {
        const int64_t py = int64_t(row) * unit;
        if (py < std::min({f.y[0], f.y[1], f.y[2]}) || py > std::max({f.y[0], f.y[1], f.y[2]}))
            continue;
        for (int column = columnFrom; column < columnTo; ++column) {
            const int64_t px = int64_t(column) * unit;
            int64_t w[3];
            bool inside = true;
            // Stops at the first edge that has the pixel outside; the depth below is reached only
            // with the three weights filled in.
            for (int k = 0; k < 3 && inside; ++k) {
                w[k] = edge(k, px, py);
                inside = w[k] > 0 || (w[k] == 0 && owns[k]);
            }
            if (!inside)
                continue;
            const float depth =
                float((double(w[0]) * f.depth[0] + double(w[1]) * f.depth[1] + double(w[2]) * f.depth[2]) * inverse);
            Plot(column, row, depth, f.colour, f.alpha, f.blend, f.depthTest);
        }
    }
}

void k3dSoftwareRasteriser::DrawLine(const Line& line, int rowFrom, int rowTo)
{
    // The part of the line within a pixel of the band, then a step a pixel along its longer axis.
    const double dx = line.x[1] - line.x[0], dy = line.y[1] - line.y[0];
    // The kept part of the line runs from t0 to t1; the four calls below narrow it against the
    // left, right, top and bottom limits.
    double t0 = 0.0, t1 = 1.0;
    const auto keep = [&](double p, double q) {
        // The line's p t <= q.
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!keep(-dx, line.x[0] + 1.0) || !keep(dx, m_width - line.x[0]) || !keep(-dy, line.y[0] - (rowFrom - 1.0)) ||
        !keep(dy, rowTo - line.y[0]))
        return;
    // At most a pixel apart along the longer axis, so no gaps appear: dx = 100, dy = 30 and half
    // the line kept give 50 steps. A line of no length still plots one point.
    const int steps = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0)));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps > 0 ? t0 + (t1 - t0) * i / steps : t0;
        const int column = int(std::floor(line.x[0] + dx * t + 0.5));
        const int row = int(std::floor(line.y[0] + dy * t + 0.5));
        // The cut left a margin of about a pixel, so samples can fall in a neighbouring band,
        // whose own pass plots them.
        if (row < rowFrom || row >= rowTo || column < 0 || column >= m_width)
            continue;
        const float depth = float(line.depth[0] + (line.depth[1] - line.depth[0]) * t);
        Plot(column, row, depth, line.colour, line.alpha, line.blend, line.depthTest);
    }
}

void k3dSoftwareRasteriser::Plot(int x, int y, float depth, uint32_t colour, uint8_t alpha, bool blend, bool depthTest)
{
    // Row 0 of the image and the grid is the window's bottom row.
    const int row = m_height - 1 - y;
    float& stored = m_depths->GetData()[int64_t(row) * m_depths->GetColumns() + x];
    // Without the depth test the depth is neither compared nor stored, so such a pixel does not
    // hide what comes later.
    if (depthTest) {
        // Equal depth passes, so of two coinciding faces the later one shows; a depth that is not
        // a number is refused.
        if (!(depth <= stored))
            return;
        stored = depth;
    }
    uint8_t* pixel = m_image->GetPixel(x, row);
    // Red sits in the lowest byte of a colour, so 0x0000FF is pure red.
    const int red = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), blue = int((colour >> 16) & 0xFF);
    if (blend) {
        pixel[0] = Mix(pixel[0], red, alpha);
        pixel[1] = Mix(pixel[1], green, alpha);
        pixel[2] = Mix(pixel[2], blue, alpha);
    } else {
        pixel[0] = uint8_t(red);
        pixel[1] = uint8_t(green);
        pixel[2] = uint8_t(blue);
    }
    // The fourth byte is set full even after blending, since the mix has already gone into the
    // colour.
    pixel[3] = 255;
}
