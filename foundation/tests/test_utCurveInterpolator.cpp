#include "foundation/ge/utCurveInterpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "testsupport/RecordBytes.h"

namespace {

// A profile sampled from its own points (bounds and polygon the same).
utCurveInterpolator Sampled(const std::vector<gePoint2>& points, double step, bool takeMinimum = true,
                            bool alongY = false)
{
    utCurveInterpolator curve;
    curve.SamplePolygons(points, points, alongY, step, takeMinimum);
    return curve;
}

std::vector<float> Samples(const utCurveInterpolator& curve)
{
    if (!curve.GetSamples())
        return {};
    return std::vector<float>(curve.GetSamples(), curve.GetSamples() + curve.GetCount() + 3);
}

std::vector<uint8_t> Stored(utCurveInterpolator curve) { return testsupport::StoredRecord(curve); }

void Load(utCurveInterpolator& curve, std::vector<uint8_t> bytes) { testsupport::LoadRecord(curve, std::move(bytes)); }

template <class T> void Put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

TEST(utCurveInterpolator, StraightProfile)
{
    const utCurveInterpolator curve = Sampled({{0, 0}, {10, 5}}, 1.0);
    // 4 x 10 = 40 samples, raised to 100.
    ASSERT_EQ(curve.GetCount(), 100);
    EXPECT_EQ(curve.GetLength(), 10.0f);
    EXPECT_EQ(curve.GetSpacing(), 0.1f);
    const std::vector<float> s = Samples(curve);
    // The 100 cells from index(0) to index(10), clamped to 99, run from 0 to 5.
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ(s[i], static_cast<float>(5.0 * i / 99.0)) << i;
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[99], 5.0f);
    EXPECT_EQ(s[100], 5.0f);
    EXPECT_EQ(s[102], 5.0f);

    EXPECT_EQ(curve.GetValue(1.0), 5.0f);
    EXPECT_EQ(curve.GetValue(2.0), 5.0f);
    EXPECT_EQ(curve.GetValue(-0.5), 5.0f);
    EXPECT_EQ(curve.GetValue(0.0), 0.0f);
    // 10 x 0.5f / 0.1f is 50 in float: sample 50 itself.
    EXPECT_FLOAT_EQ(curve.GetValue(0.5), static_cast<float>(250.0 / 99.0));
    // Halfway between samples 20 and 21.
    EXPECT_FLOAT_EQ(curve.GetValue(0.205), (s[20] + s[21]) / 2.0f);

    float lo = -1, hi = -1;
    curve.GetRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 5.0f);
}

TEST(utCurveInterpolator, SampleCounts)
{
    struct Case {
        std::vector<gePoint2> points;
        double step;
        int count;
    };
    const Case cases[] = {
        {{{0, 0}, {100, 1}}, 1.0, 400},
        {{{0, 0}, {10, 1}}, 0.01, 4000},
        {{{0, 0}, {10.2, 1}}, 1.0, 100}, // 40 raised to 100
        {{{0, 0}, {26.6, 1}}, 1.0, 108}, // 26.6 rounds to 27
        {{{0, 0}, {10, 1}}, 0.0, 0},     // no step
        {{{0, 0}, {10, 1}}, -1.0, 0},
        {{{0, 0}, {-10, 1}}, 1.0, 1}, // nothing right of 0 but a rise: one sample, as a vertical profile
        {{{0, 0}, {0, 0}}, 1.0, 0},   // a point
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sampled(c.points, c.step).GetCount(), c.count) << c.points[1].x << " at " << c.step;
    EXPECT_EQ(Sampled({}, 1.0).GetCount(), 0);
}

TEST(utCurveInterpolator, OverlappingEdgesKeepTheLowerOrUpperBranch)
{
    // Up from (0, 0) to (2, 2), back to (0, 1), then along v = 1 to (2, 1): the first and last
    // edges cover the same cells.
    const std::vector<gePoint2> zed = {{0, 0}, {2, 2}, {0, 1}, {2, 1}};
    const utCurveInterpolator lower = Sampled(zed, 0.05, true);
    const utCurveInterpolator upper = Sampled(zed, 0.05, false);
    ASSERT_EQ(lower.GetCount(), 160);
    const std::vector<float> lo = Samples(lower), hi = Samples(upper);
    for (int i = 1; i < 159; ++i) {
        const float line = static_cast<float>(2.0 * i / 159.0);
        EXPECT_FLOAT_EQ(lo[i], std::min(line, 1.0f)) << i;
        EXPECT_FLOAT_EQ(hi[i], std::max(line, 1.0f)) << i;
    }
    // The backward edge touches only its end cells, with the lower (upper) of its ordinates.
    EXPECT_EQ(lo[0], 0.0f);
    EXPECT_EQ(lo[159], 1.0f);
    EXPECT_EQ(hi[0], 2.0f);
    EXPECT_EQ(hi[159], 2.0f);
}

TEST(utCurveInterpolator, ShortEdgesWriteTheirMean)
{
    // Along v = 0 to u = 0.5, a rise to 1 over 0.002 in u (below the spacing of 0.0025), then on.
    const utCurveInterpolator curve = Sampled({{0, 0}, {0.5, 0}, {0.502, 1}, {1, 1}}, 0.01);
    ASSERT_EQ(curve.GetCount(), 400);
    EXPECT_EQ(curve.GetSpacing(), 0.0025f);
    const std::vector<float> s = Samples(curve);
    // index(0.5) = 200 and index(0.502) = 201 (200.8) both get the mean 0.5: cell 200 keeps the
    // lower 0 the first edge wrote, cell 201 keeps 0.5 against the 1 of the edge after.
    EXPECT_EQ(s[199], 0.0f);
    EXPECT_EQ(s[200], 0.0f);
    EXPECT_EQ(s[201], 0.5f);
    EXPECT_EQ(s[202], 1.0f);
    // A vertical edge (no advance) writes the lower ordinate.
    const std::vector<float> v = Samples(Sampled({{0, 0}, {0.5, 0}, {0.5, 1}, {1, 1}}, 0.01));
    EXPECT_EQ(v[200], 0.0f);
    EXPECT_EQ(v[201], 1.0f);
}

TEST(utCurveInterpolator, UnreachedCellsBeforeTheProfileKeepTheMarker)
{
    // Starting at u = 3: cells before index(3) stay unset, sample 0 counting as set.
    const std::vector<float> s = Samples(Sampled({{3, 1}, {10, 2}}, 1.0));
    EXPECT_EQ(s[0], utFloatGrid::NoValue);
    EXPECT_EQ(s[29], utFloatGrid::NoValue);
    EXPECT_EQ(s[30], 1.0f);
    EXPECT_EQ(s[99], 2.0f);
}

TEST(utCurveInterpolator, AbscissaAlongY)
{
    // Radius against height: u = y, v = x.
    const utCurveInterpolator curve = Sampled({{0, 0}, {2, 4}}, 0.1, true, true);
    ASSERT_EQ(curve.GetCount(), 160);
    EXPECT_EQ(curve.GetLength(), 4.0f);
    EXPECT_EQ(curve.GetValue(1.0), 2.0f);
    EXPECT_EQ(Sampled({{0, 1e-15}, {2, 4}}, 0.1, true, true).GetCount(), 160);
    // Not starting at y = 0: nothing.
    EXPECT_EQ(Sampled({{0, 1e-13}, {2, 4}}, 0.1, true, true).GetCount(), 0);
    EXPECT_EQ(Sampled({{0, 0.5}, {2, 4}}, 0.1, true, true).GetCount(), 0);
}

TEST(utCurveInterpolator, VerticalProfileIsOneSample)
{
    const utCurveInterpolator lower = Sampled({{0, 1}, {0, 3}}, 0.1, true);
    ASSERT_EQ(lower.GetCount(), 1);
    EXPECT_EQ(lower.GetLength(), 1e-6f);
    EXPECT_EQ(lower.GetSpacing(), 1e-6f);
    EXPECT_EQ(Samples(lower), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(lower.GetValue(1.0), 1.0f);
    EXPECT_EQ(Samples(Sampled({{0, 1}, {0, 3}}, 0.1, false)), (std::vector<float>{3, 3, 3, 3}));
    // Along y there is no such case.
    EXPECT_EQ(Sampled({{1, 0}, {3, 0}}, 0.1, true, true).GetCount(), 0);
}

TEST(utCurveInterpolator, EmptyObject)
{
    const utCurveInterpolator curve;
    EXPECT_EQ(curve.GetCount(), 0);
    EXPECT_EQ(curve.GetSamples(), nullptr);
    EXPECT_EQ(curve.GetValue(0.5), 0.0f);
    float lo = 7, hi = 8;
    curve.GetRange(lo, hi);
    EXPECT_EQ(lo, 7.0f);
    EXPECT_EQ(hi, 8.0f);
}

TEST(utCurveInterpolator, ScaleAndClone)
{
    utCurveInterpolator curve = Sampled({{0, 0}, {10, 5}}, 1.0);
    const std::vector<float> before = Samples(curve);
    curve.Scale(2.0);
    EXPECT_EQ(curve.GetLength(), 20.0f);
    EXPECT_EQ(curve.GetSpacing(), 0.2f);
    const std::vector<float> after = Samples(curve);
    ASSERT_EQ(after.size(), 103u);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], 2.0f * before[i]) << i;
    EXPECT_EQ(curve.GetValue(1.0), 10.0f);

    const std::unique_ptr<utCurveInterpolator> copy = curve.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetLength(), 20.0f);
    EXPECT_EQ(copy->GetSpacing(), 0.2f);
    EXPECT_EQ(Samples(*copy), after);
    EXPECT_NE(copy->GetSamples(), curve.GetSamples());
}

TEST(utCurveInterpolator, ArchiveForm)
{
    const utCurveInterpolator curve = Sampled({{0, 0}, {10, 5}}, 1.0);
    const std::vector<uint8_t> bytes = Stored(curve);
    ASSERT_EQ(bytes.size(), 16u + 4u * 100u);
    int32_t version = 0, count = 0;
    float length = 0, spacing = 0, last = 0;
    std::memcpy(&version, bytes.data(), 4);
    std::memcpy(&length, bytes.data() + 4, 4);
    std::memcpy(&spacing, bytes.data() + 8, 4);
    std::memcpy(&count, bytes.data() + 12, 4);
    std::memcpy(&last, bytes.data() + 16 + 4 * 99, 4);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(length, 10.0f);
    EXPECT_EQ(spacing, 0.1f);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(last, 5.0f);

    // Read back, with the three extra entries made from the last sample.
    std::vector<uint8_t> changed = bytes;
    Put(changed, 16 + 4 * 99, 6.5f);
    utCurveInterpolator back;
    Load(back, changed);
    EXPECT_EQ(back.GetCount(), 100);
    EXPECT_EQ(back.GetLength(), 10.0f);
    EXPECT_EQ(back.GetSpacing(), 0.1f);
    const std::vector<float> s = Samples(back);
    const std::vector<float> original = Samples(curve);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 99, original.begin()));
    EXPECT_EQ(s[100], 6.5f);
    EXPECT_EQ(s[102], 6.5f);
    EXPECT_EQ(back.GetValue(1.0), 6.5f);

    // A stored empty object reads back empty.
    utCurveInterpolator empty;
    Load(empty, Stored(utCurveInterpolator()));
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetSamples(), nullptr);
}

TEST(utCurveInterpolator, DamagedRecords)
{
    const std::vector<uint8_t> bytes = Stored(Sampled({{0, 0}, {10, 5}}, 1.0));
    for (int32_t version : {0, 2}) {
        std::vector<uint8_t> other = bytes;
        Put(other, 0, version);
        utCurveInterpolator curve;
        try {
            Load(curve, other);
            ADD_FAILURE() << "version " << version << " was read";
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), "utCurveInterpolator::Serialize - wrong version");
        }
    }
    utCurveInterpolator curve;
    EXPECT_THROW(Load(curve, std::vector<uint8_t>(bytes.begin(), bytes.end() - 2)), ArchiveError);
    // A huge count ends at the end of the stream, without allocating for it.
    std::vector<uint8_t> huge = bytes;
    Put(huge, 12, int32_t(0x7FFFFFF0));
    EXPECT_THROW(Load(curve, huge), ArchiveError);
    // A negative count holds no samples.
    std::vector<uint8_t> negative(bytes.begin(), bytes.begin() + 16);
    Put(negative, 12, int32_t(-5));
    Load(curve, negative);
    EXPECT_EQ(curve.GetCount(), 0);
    EXPECT_EQ(curve.GetValue(1.0), 0.0f);
    // Length and spacing that disagree with the count still read inside the samples.
    std::vector<uint8_t> stretched = bytes;
    Put(stretched, 4, 1000.0f);
    Load(curve, stretched);
    EXPECT_EQ(curve.GetValue(1.0), 5.0f);
}

TEST(utCurveInterpolator, ReadThroughAnObjectReference)
{
    const utCurveInterpolator curve = Sampled({{0, 0}, {10, 5}}, 1.0);
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(&curve);
        out.WriteObject(nullptr);
    }
    Archive in(stream, Archive::Load);
    utCurveInterpolator* first = nullptr;
    utCurveInterpolator* second = &const_cast<utCurveInterpolator&>(curve);
    in >> first >> second;
    const std::unique_ptr<utCurveInterpolator> owned(first);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetCount(), 100);
    EXPECT_EQ(first->GetValue(1.0), 5.0f);
    EXPECT_EQ(second, nullptr);
}
