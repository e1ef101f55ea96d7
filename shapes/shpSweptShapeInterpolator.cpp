#include "shapes/shpSweptShapeInterpolator.h"

#include <algorithm>
#include <cmath>

#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "foundation/ge/geBox.h"
#include "shapes/shpBlendInterpolator.h"
#include "shapes/shpCrossSection.h"

namespace {

// The most cells the component's relief may take.
constexpr double kReliefCellLimit = 1000000.0;

int CellIndex(double v) { return static_cast<int>(std::nearbyint(v - 0.499999985)); }

} // namespace

shpSweptShapeInterpolator::~shpSweptShapeInterpolator() = default;
void shpSweptShapeInterpolator::SetRailLength(double) {}
void shpSweptShapeInterpolator::SetTiling(bool) {}

// --- Blend of cross sections ------------------------------------------------------------------

shpMultipleVectorSweptShapeInterpolator::shpMultipleVectorSweptShapeInterpolator(
    const std::vector<shpCrossSection*>& sections, double, bool matchSpans, double blendFactor)
    : m_matchSpans(matchSpans), m_blend(std::make_unique<shpBlendInterpolator>(blendFactor))
{
    for (shpCrossSection* section : sections)
        if (section)
            m_sections.push_back(section);
    for (const shpCrossSection* section : m_sections) {
        m_maxWidth = std::max(m_maxWidth, section->GetWidth());
        m_maxHeight = std::max(m_maxHeight, section->GetMaxHeight());
    }
    if (m_sections.size() > 1)
        for (size_t i = 0; i < m_sections.size(); ++i)
            m_sections[i]->MatchSpans(i + 1 < m_sections.size() ? m_sections[i + 1] : nullptr, m_matchSpans);
}

shpMultipleVectorSweptShapeInterpolator::~shpMultipleVectorSweptShapeInterpolator() = default;

bool shpMultipleVectorSweptShapeInterpolator::IsInvalid() const { return !m_blend->IsValid() || m_sections.size() < 2; }

bool shpMultipleVectorSweptShapeInterpolator::FindPair(double t, const shpCrossSection*& a, const shpCrossSection*& b,
                                                       double& weightA) const
{
    if (IsInvalid())
        return false;
    t = std::clamp(t, 0.0, 1.0);
    const int count = static_cast<int>(m_sections.size());
    auto position = [&](int i) { return m_sections[static_cast<size_t>(i)]->GetPosition1(); };
    if (t < position(0))
        return false;
    // The pair is (k - 1, k) for the first k at or past t ((0, 0) when that is the first): the
    // hint is taken only when it is that k, so the answer is the walk's whatever the order of calls.
    int k = m_cachedPair.load(std::memory_order_relaxed);
    if (!(k >= 0 && k < count && position(k) >= t && (k == 0 || position(k - 1) < t))) {
        k = 0;
        while (k < count && position(k) < t)
            ++k;
        if (k == count)
            return false;
        m_cachedPair.store(k, std::memory_order_relaxed);
    }
    a = m_sections[static_cast<size_t>(k == 0 ? 0 : k - 1)];
    b = m_sections[static_cast<size_t>(k)];
    const double span = b->GetPosition1() - a->GetPosition1();
    weightA =
        span < 0.00001 ? 1.0 : 1.0 - m_blend->GetValue((t - a->GetPosition1()) / span, a->GetEaseOut(), b->GetEaseIn());
    return true;
}

double shpMultipleVectorSweptShapeInterpolator::GetWidthAt(double t) const
{
    const shpCrossSection *a = nullptr, *b = nullptr;
    double w = 0.0;
    if (!FindPair(t, a, b, w))
        return 0.0;
    return a->GetWidth() + (b->GetWidth() - a->GetWidth()) * (1.0 - w);
}

float shpMultipleVectorSweptShapeInterpolator::GetHeightAt(double t, double d) const
{
    const shpCrossSection *a = nullptr, *b = nullptr;
    double w = 0.0;
    if (!FindPair(t, a, b, w))
        return utFloatGrid::NoValue;
    if (std::fabs(d) > m_maxWidth / 2.0)
        return utFloatGrid::NoValue;
    const double v = 1.0 - w;
    const double width = a->GetWidth() + v * (b->GetWidth() - a->GetWidth());
    if (!(width > 0.0) || std::fabs(d) > width / 2.0)
        return utFloatGrid::NoValue;
    const double u = (width / 2.0 - d) / width;
    double uA = u, uB = u;
    a->MapAcross(v, u, uA, uB);
    const double hA = a->GetProfileHeight(uA);
    const double hB = b->GetProfileHeight(uB);
    return static_cast<float>(hA + (hB - hA) * v);
}

// --- Component along the rail -----------------------------------------------------------------

shpComponentSweptShapeInterpolator::shpComponentSweptShapeInterpolator(cmObjectNode* node, bool tile, bool tileExactly,
                                                                       double overlap, bool mirror, double cellSize)
    : m_overlap(overlap), m_mirror(mirror), m_tile(tile), m_tileExactly(tileExactly)
{
    if (!node || node->IsInvalid() || !(cellSize > 0.0))
        return;
    double relief = cellSize / 2.0;
    const geBox2& bounds = node->GetWorldBounds();
    const double area = bounds.GetArea();
    if (area / (relief * relief) > kReliefCellLimit)
        relief = std::sqrt(area / kReliefCellLimit);
    m_relief = node->CreateRelief(relief, 0);
    if (!m_relief || m_relief->IsEmpty()) {
        m_relief.reset();
        return;
    }
    m_componentLength = m_relief->GetRealWidth();
    m_adjustedPeriod = m_componentLength;
    m_period = m_componentLength;
    float lowest = utFloatGrid::NoValue, highest = utFloatGrid::NoValue;
    m_relief->GetMinMaxZ(lowest, highest);
    if (highest == utFloatGrid::NoValue) {
        m_relief.reset();
        return;
    }
    m_maxHeight = highest;
    if (m_tile)
        MakeTileStrip();
    if (!m_relief)
        return;
    m_period = (m_componentLength - m_componentLength * m_overlap) * (m_mirror ? 2.0 : 1.0);
    m_width = m_relief->GetRealHeight();
    m_relief->SetOrigin(0.0f, static_cast<float>(-m_width / 2.0), 0.0f);
}

shpComponentSweptShapeInterpolator::~shpComponentSweptShapeInterpolator() = default;

void shpComponentSweptShapeInterpolator::MakeTileStrip()
{
    const double o = m_overlap;
    if (!(o > 0.0 && o < 1.0) && !m_mirror)
        return;
    m_relief->SetOrigin(0.0f, 0.0f, 0.0f);
    std::unique_ptr<cmMeshModel> copy = m_relief->Clone(true);
    if (!copy)
        return;
    const double length = copy->GetRealWidth();
    const double step = length * (1.0 - (o > 0.0 && o < 1.0 ? o : 0.0));
    const double span = 3.0 * step;
    const int columns = std::max(1, static_cast<int>(span / m_relief->GetPixelSize()));
    std::unique_ptr<cmMeshModel> strip = m_relief->CreateEmpty(columns, copy->GetRows(), span, copy->GetRealHeight());
    if (!strip || !(step > 0.0))
        return;
    const int n = static_cast<int>(span / step) * 2 + 4;
    const int rows = strip->GetRows();
    float* cells = strip->GetData();
    for (int i = 0; i < n; ++i) {
        const double originX = step * i - step * (n / 2);
        if (!(originX + length > 0.0 && originX <= span))
            continue;
        copy->SetOrigin(static_cast<float>(originX), 0.0f, 0.0f);
        const bool mirrored = m_mirror && (i % 2 == 1);
        // The columns of the strip that the copy covers.
        const double from = std::max<double>(strip->GetOriginX(), copy->GetOriginX());
        const double to =
            std::min<double>(strip->GetOriginX() + strip->GetRealWidth(), copy->GetOriginX() + copy->GetRealWidth());
        if (!(to > from))
            continue;
        const int first = std::max(0, CellIndex((from - strip->GetOriginX()) / strip->GetCellSizeX()));
        const int last =
            std::min(strip->GetColumns() - 1, CellIndex((to - strip->GetOriginX()) / strip->GetCellSizeX()));
        for (int r = 0; r < rows; ++r) {
            const double y = strip->GetOriginY() + r * static_cast<double>(strip->GetCellSizeY());
            int sourceRow = CellIndex((y - copy->GetOriginY()) / copy->GetCellSizeY());
            if (mirrored)
                sourceRow = copy->GetRows() - 1 - sourceRow;
            if (sourceRow < 0 || sourceRow >= copy->GetRows())
                continue;
            for (int c = first; c <= last; ++c) {
                const double x = strip->GetOriginX() + c * static_cast<double>(strip->GetCellSizeX());
                const int sourceColumn = CellIndex((x - copy->GetOriginX()) / copy->GetCellSizeX());
                if (sourceColumn < 0 || sourceColumn >= copy->GetColumns())
                    continue;
                const float h = copy->Get(sourceColumn, sourceRow);
                float& cell = cells[static_cast<size_t>(r) * strip->GetColumns() + c];
                if (h != utFloatGrid::NoValue && (cell == utFloatGrid::NoValue || cell < h))
                    cell = h;
            }
        }
    }
    strip->InvalidateMinMax();
    m_relief = std::move(strip);
}

void shpComponentSweptShapeInterpolator::SetRailLength(double length)
{
    m_railLength = length;
    const double length0 = m_componentLength;
    if (0.0 < m_overlap)
        m_period = length0 * (1.0 - m_overlap) * (m_mirror ? 2.0 : 1.0);
    m_scale = 1.0;
    m_adjustedPeriod = m_period;
    if (!(length > 0.0))
        return;
    if (m_tile && m_tileExactly && m_period > 0.0) {
        int k = static_cast<int>(length / m_period);
        if (k < 1) {
            m_adjustedPeriod = length;
        } else {
            if (length - k * m_period >= m_period / 2.0)
                ++k;
            m_adjustedPeriod = length / k;
        }
    }
    if (m_tile) {
        if (m_adjustedPeriod > 0.0)
            m_scale = m_period / m_adjustedPeriod;
        m_period = m_adjustedPeriod;
    } else if (m_tileExactly) {
        m_period = length0;
        m_adjustedPeriod = length;
        m_scale = length0 / length;
    }
}

float shpComponentSweptShapeInterpolator::GetHeightAt(double t, double d) const
{
    if (!m_relief)
        return utFloatGrid::NoValue;
    if (!m_tile)
        return m_relief->GetInterpolated(t * m_period, d);
    double x = t * m_railLength;
    if (m_period > 0.0) {
        const int k = static_cast<int>(x / m_period);
        if (k > 0)
            x -= k * m_period;
    }
    return m_relief->GetInterpolated(x * m_scale, d);
}
