#include "import/imgBoundaryTracer.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"

namespace {

// Walk directions: 0 down (row + 1), 1 right (column + 1), 2 up (row - 1), 3 left (column - 1).
constexpr int kStepColumn[4] = {0, 1, 0, -1};
constexpr int kStepRow[4] = {1, 0, -1, 0};

// The corners of the pixel just left that a step appends, by its start direction and the
// direction it took; corner 0 is (c, r + 1), 1 (c, r), 2 (c + 1, r), 3 (c + 1, r + 1).
struct StepCorners {
    uint8_t count;
    uint8_t codes[3];
};
constexpr StepCorners kCorners[4][4] = {
    {{3, {1, 2, 3}}, {2, {1, 2, 0}}, {1, {1, 0, 0}}, {0, {0, 0, 0}}},
    {{0, {0, 0, 0}}, {3, {0, 1, 2}}, {2, {0, 1, 0}}, {1, {0, 0, 0}}},
    {{1, {3, 0, 0}}, {0, {0, 0, 0}}, {3, {3, 0, 1}}, {2, {3, 0, 0}}},
    {{2, {2, 3, 0}}, {1, {2, 0, 0}}, {0, {0, 0, 0}}, {3, {2, 3, 0}}},
};
constexpr int kCornerColumn[4] = {0, 0, 1, 1};
constexpr int kCornerRow[4] = {1, 0, 0, 1};

// 0x80 in each byte of the word that is 0, exactly.
inline uint64_t ZeroBytes(uint64_t word)
{
    constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & low) + low) | word | low);
}

// The first column from c on whose pixel is (member) or is not (!member) the colour or the mark;
// end when there is none. Eight pixels at a time: most of an image is long runs of either.
inline int Skip(const uint8_t* row, int c, int end, uint8_t colour, bool member)
{
    const uint64_t colours = 0x0101010101010101ull * colour, marks = ~uint64_t(0);
    for (; c + 8 <= end; c += 8) {
        uint64_t word;
        std::memcpy(&word, row + c, 8);
        const uint64_t in = ZeroBytes(word ^ colours) | ZeroBytes(word ^ marks);
        if (member ? in != 0 : in != 0x8080808080808080ull)
            break;
    }
    for (; c < end; ++c) {
        const bool in = row[c] == colour || row[c] == imgIndexedImage::VisitMark;
        if (in == member)
            return c;
    }
    return end;
}

} // namespace

double imgBoundary::GetSignedArea() const
{
    const size_t n = m_points.size();
    if (n < 3)
        return 0.0;
    // Sums of products of small integers: exact in double far beyond any image size.
    double twice = 0.0;
    for (size_t i = 1; i < n; ++i)
        twice +=
            double(m_points[i - 1].y + int64_t(m_points[i].y)) * double(m_points[i - 1].x - int64_t(m_points[i].x));
    return twice / 2.0;
}

double imgBoundary::GetArea() const { return std::abs(GetSignedArea()); }

std::unique_ptr<kdContour> imgBoundary::CreatePolyline() const
{
    if (m_points.size() < 3)
        return nullptr;
    auto contour = std::make_unique<kdContour>(-1, IsMetric() ? 0.001 : 0.00004);
    contour->MoveTo(gePoint3(m_points.front().x, m_points.front().y, 0.0));
    for (size_t i = 1; i < m_points.size(); ++i)
        contour->LineTo2D(gePoint2(m_points[i].x, m_points[i].y));
    if (!contour->IsClosed())
        contour->LineTo(gePoint3(m_points.front().x, m_points.front().y, 0.0));
    return contour;
}

ImgBoundaryTracer::ImgBoundaryTracer(imgIndexedImage* image, bool ownsImage, bool halfResolution)
    : m_ownsImage(ownsImage), m_halfResolution(halfResolution), m_lastColumn(image ? image->GetWidth() - 1 : -1),
      m_lastRow(image ? image->GetHeight() - 1 : -1), m_image(image)
{
}

ImgBoundaryTracer::~ImgBoundaryTracer()
{
    if (m_ownsImage)
        delete m_image;
}

std::unique_ptr<imgBoundary> ImgBoundaryTracer::TraceBoundary(int seedColumn, int seedRow)
{
    imgIndexedImage& image = *m_image;
    const int width = image.GetWidth();
    uint8_t* const pixels = image.Pixels();
    const auto at = [&](int c, int r) -> uint8_t& { return pixels[size_t(r) * size_t(width) + size_t(c)]; };
    const uint8_t colour = at(seedColumn, seedRow);
    const auto belongs = [&](int c, int r) {
        if (c < 0 || r < 0 || c > m_lastColumn || r > m_lastRow)
            return false;
        const uint8_t v = at(c, r);
        return v == colour || v == imgIndexedImage::VisitMark;
    };
    const auto holds = [&](int c, int r, bool markCounts) {
        const uint8_t v = at(c, r);
        return v == colour || (markCounts && v == imgIndexedImage::VisitMark);
    };

    // A seed below a pixel of the region starts the inside edge of a region around a hole.
    const bool hole = seedRow > 0 && seedRow < m_lastRow && holds(seedColumn, seedRow - 1, true);
    int direction = hole ? 0 : 3;
    int endDirection;
    if (!hole)
        endDirection = seedRow < m_lastRow && holds(seedColumn, seedRow + 1, false) ? 0 : 1;
    else if (seedRow < m_lastRow && !holds(seedColumn, seedRow + 1, true))
        endDirection = seedColumn < m_lastColumn && holds(seedColumn + 1, seedRow, true) ? 1 : 2;
    else
        endDirection = 0;

    auto boundary = std::make_unique<imgBoundary>(hole);
    boundary->Add(seedColumn, seedRow);
    const int64_t pointLimit = int64_t(m_lastColumn) * int64_t(m_lastRow);
    int c = seedColumn, r = seedRow;
    bool firstStep = true;
    int passes = 0;
    for (;;) {
        int taken = -1;
        for (int turn = 3; turn >= 0; --turn) {
            const int d = (direction + turn) & 3;
            if (belongs(c + kStepColumn[d], r + kStepRow[d])) {
                taken = d;
                break;
            }
        }
        if (taken < 0)
            return nullptr; // a lone pixel has no outline
        const StepCorners& corners = kCorners[direction][taken];
        for (int i = 0; i < corners.count; ++i) {
            const int code = corners.codes[i];
            if (code == 1 && firstStep)
                continue;
            boundary->Add(c + kCornerColumn[code], r + kCornerRow[code]);
        }
        firstStep = false;
        if (boundary->GetCount() > pointLimit)
            return nullptr;
        at(c, r) = imgIndexedImage::VisitMark;
        const int leftColumn = c, leftRow = r;
        c += kStepColumn[taken];
        r += kStepRow[taken];
        direction = (taken + 2) & 3;
        if (c == seedColumn && r == seedRow) {
            if (direction == endDirection) {
                if (direction == 1)
                    boundary->Add(leftColumn - 1, leftRow + 1);
                break;
            }
            if (++passes == 3)
                return nullptr;
        }
    }

    if (m_halfResolution) {
        auto halved = std::make_unique<imgBoundary>(hole);
        for (const imgBoundaryPoint& p : boundary->GetPoints())
            if ((p.x & 1) == 0 && (p.y & 1) == 0)
                halved->Add(p.x / 2, p.y / 2);
        return halved;
    }
    return boundary;
}

void ImgBoundaryTracer::RestoreMarks(uint8_t index)
{
    uint8_t* pixels = m_image->Pixels();
    const size_t count = size_t(m_image->GetWidth()) * size_t(m_image->GetHeight());
    // Every pixel written, so that the loop runs on whole vectors.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = pixels[i] == imgIndexedImage::VisitMark ? index : pixels[i];
}

std::unique_ptr<ImageBoundaryList> ImgBoundaryTracer::TraceColour(unsigned index, double minimumArea,
                                                                  utProgressBar* progress)
{
    if (index > 255 || !m_image || !m_image->HasData())
        return nullptr;
    const auto colour = static_cast<uint8_t>(index);
    try {
        return TraceRegions(colour, minimumArea, progress);
    } catch (const std::bad_alloc&) {
        RestoreMarks(colour); // out of memory half way: the image still gets its values back
        return nullptr;
    }
}

std::unique_ptr<ImageBoundaryList> ImgBoundaryTracer::TraceRegions(uint8_t colour, double minimumArea,
                                                                   utProgressBar* progress)
{
    auto list = std::make_unique<ImageBoundaryList>();
    const int width = m_lastColumn + 1;
    for (int r = 0; r <= m_lastRow; ++r) {
        const uint8_t* row = m_image->Row(r);
        // A pixel of the colour is a seed unless the one before it belongs (holds the colour or
        // the mark); every other pixel passes that on.
        bool previousBelongs = false;
        for (int c = 0;;) {
            c = Skip(row, c, width, colour, !previousBelongs);
            if (c >= width)
                break;
            if (previousBelongs) {
                previousBelongs = false; // a pixel of neither
            } else {
                if (row[c] == colour) {
                    std::unique_ptr<imgBoundary> boundary = TraceBoundary(c, r);
                    if (boundary && boundary->GetArea() >= minimumArea)
                        list->Add(std::move(boundary));
                    if (progress && !progress->StepProgress()) {
                        // The image may be the caller's: it gets its values back on a cancel too.
                        RestoreMarks(colour);
                        return nullptr;
                    }
                }
                previousBelongs = true;
            }
            ++c;
        }
    }
    RestoreMarks(colour);
    if (list->IsEmpty())
        return nullptr;
    return list;
}
