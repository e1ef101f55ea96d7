#include "foundation/ge/utCurveInterpolator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

CALVORA_IMPLEMENT_SERIAL(utCurveInterpolator, SerialObject, 1)

namespace {

// Samples read from an archive come in pieces, so that a damaged count ends at the end of the
// stream rather than in one huge allocation.
constexpr size_t kReadPiece = 65536;

// Counts whose count + 3 samples still index with an int.
constexpr double kMaxCount = static_cast<double>(INT_MAX - 3);

} // namespace

void utCurveInterpolator::Reset()
{
    m_length = 0.0f;
    m_spacing = 0.0f;
    m_count = 0;
    m_samples.clear();
    m_samples.shrink_to_fit();
}

bool utCurveInterpolator::Allocate(int count)
{
    try {
        m_samples.assign(static_cast<size_t>(count) + 3, utFloatGrid::NoValue);
    } catch (const std::bad_alloc&) {
        Reset();
        return false;
    }
    m_count = count;
    return true;
}

void utCurveInterpolator::WriteCell(int cell, float value, bool takeMinimum)
{
    float& sample = m_samples[static_cast<size_t>(cell)];
    if (sample == utFloatGrid::NoValue)
        sample = value;
    else
        sample = takeMinimum ? std::min(sample, value) : std::max(sample, value);
}

void utCurveInterpolator::SamplePolygons(const std::vector<gePoint2>& boundsPoints,
                                         const std::vector<gePoint2>& polygon, bool alongY, double step,
                                         bool takeMinimum)
{
    Reset();
    if (!(step > 0.0) || polygon.empty())
        return;
    double minX = 999999.0, minY = 999999.0, maxX = -999999.0, maxY = -999999.0;
    for (const gePoint2& p : boundsPoints) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    double length = maxX;
    if (alongY) {
        if (!(std::fabs(minY) < 1e-14))
            return;
        length = maxY;
    }
    if (length <= 1e-8) {
        // A vertical profile is one sample at its lower (or upper) end.
        if (!alongY && minY < maxY && Allocate(1)) {
            std::fill(m_samples.begin(), m_samples.end(), static_cast<float>(takeMinimum ? minY : maxY));
            m_length = 1e-6f;
            m_spacing = 1e-6f;
        }
        return;
    }
    m_length = static_cast<float>(length);
    const double quarterCells = std::floor(static_cast<double>(m_length) / step + 0.5);
    if (!(quarterCells <= kMaxCount / 4.0) || !Allocate(std::max(4 * static_cast<int>(quarterCells), 100))) {
        Reset();
        return;
    }
    m_spacing = m_length / static_cast<float>(m_count);

    const int last = m_count - 1;
    auto index = [&](double u) {
        const double cell = std::floor(u / m_spacing + 0.5);
        return cell <= 0.0 ? 0 : cell >= last ? last : static_cast<int>(cell);
    };
    auto uOf = [&](const gePoint2& p) { return alongY ? p.y : p.x; };
    auto vOf = [&](const gePoint2& p) { return alongY ? p.x : p.y; };
    for (size_t k = 1; k < polygon.size(); ++k) {
        const double uL = uOf(polygon[k - 1]), vL = vOf(polygon[k - 1]);
        const double uP = uOf(polygon[k]), vP = vOf(polygon[k]);
        const int iL = index(uL), iP = index(uP);
        if (uP - uL >= m_spacing) {
            const double perCell = iP > iL ? (vP - vL) / (iP - iL) : 0.0;
            for (int i = iL; i <= iP; ++i)
                WriteCell(i, static_cast<float>(vL + (i - iL) * perCell), takeMinimum);
        } else {
            // A short, vertical or backward edge touches its two end cells only.
            const double v = uP - uL >= 0.00001 ? (vL + vP) / 2.0 : takeMinimum ? std::min(vL, vP) : std::max(vL, vP);
            WriteCell(iL, static_cast<float>(v), takeMinimum);
            WriteCell(iP, static_cast<float>(v), takeMinimum);
        }
    }
    // Cells no edge reached take the last value before them; the extra entries the last sample.
    for (int i = 1; i < m_count; ++i)
        if (m_samples[static_cast<size_t>(i)] == utFloatGrid::NoValue)
            m_samples[static_cast<size_t>(i)] = m_samples[static_cast<size_t>(i) - 1];
    std::fill(m_samples.begin() + m_count, m_samples.end(), m_samples[static_cast<size_t>(last)]);
}

float utCurveInterpolator::GetValue(double t) const
{
    if (m_count <= 0 || m_samples.empty())
        return 0.0f;
    const float ft = (t < 0.0 || t > 1.0) ? 1.0f : static_cast<float>(t);
    const float a = m_length * ft / m_spacing;
    // A stored object whose length and spacing disagree with its count still reads inside.
    int i = 0;
    if (a >= static_cast<float>(m_count + 1))
        i = m_count + 1;
    else if (a > 0.0f)
        i = static_cast<int>(a);
    const float s0 = m_samples[static_cast<size_t>(i)];
    const float s1 = m_samples[static_cast<size_t>(i) + 1];
    return s0 + (s1 - s0) * (a - static_cast<float>(i));
}

float utCurveInterpolator::GetNearestSample(float x) const
{
    if (!(x >= 0.0f) || x > m_length || m_count <= 0 || m_samples.empty())
        return utFloatGrid::NoValue;
    const double cell = std::trunc(static_cast<double>(x) / m_spacing + 0.5);
    const int i = cell <= 0.0 ? 0 : cell >= m_count ? m_count - 1 : static_cast<int>(cell);
    return m_samples[static_cast<size_t>(i)];
}

void utCurveInterpolator::GetRange(float& minimum, float& maximum) const
{
    if (m_count <= 0)
        return;
    const auto [lo, hi] = std::minmax_element(m_samples.begin(), m_samples.begin() + m_count);
    minimum = *lo;
    maximum = *hi;
}

void utCurveInterpolator::Scale(double factor)
{
    m_length = static_cast<float>(m_length * factor);
    m_spacing = static_cast<float>(m_spacing * factor);
    for (float& s : m_samples)
        s = static_cast<float>(s * factor);
}

std::unique_ptr<utCurveInterpolator> utCurveInterpolator::Clone() const
{
    try {
        return std::make_unique<utCurveInterpolator>(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void utCurveInterpolator::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_length << m_spacing << int32_t(m_count);
        for (int i = 0; i < m_count; ++i)
            ar << m_samples[static_cast<size_t>(i)];
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != 1)
        ThrowWrongVersion("utCurveInterpolator::Serialize");
    Reset();
    float length = 0.0f, spacing = 0.0f;
    int32_t count = 0;
    ar >> length >> spacing >> count;
    std::vector<float> samples;
    if (count > 0) {
        if (count > INT_MAX - 3)
            ThrowOutOfMemory("utCurveInterpolator::Serialize");
        try {
            for (size_t done = 0; done < static_cast<size_t>(count);) {
                const size_t piece = std::min(kReadPiece, static_cast<size_t>(count) - done);
                samples.resize(done + piece);
                ar.Read(samples.data() + done, piece * sizeof(float));
                done += piece;
            }
            const float lastSample = samples.back();
            samples.resize(static_cast<size_t>(count) + 3, lastSample);
        } catch (const std::bad_alloc&) {
            ThrowOutOfMemory("utCurveInterpolator::Serialize");
        }
    }
    m_length = length;
    m_spacing = spacing;
    m_count = count > 0 ? count : 0;
    m_samples = std::move(samples);
}

Archive& operator>>(Archive& ar, utCurveInterpolator*& interpolator)
{
    interpolator = ar.ReadObjectAs<utCurveInterpolator>();
    return ar;
}
