/*
 * Checks a base value with two ratios, whose draws fall between the base times one ratio and the
 * base times the other, and its storage as profile keys, as parameters and as a versioned binary
 * record. Draws take numbers from a program-wide random sequence, so the test of exact results
 * seeds it first and depends on the order of its calls. The setters put the ratios in order, while
 * the keyed loads keep them as stored.
 */
#include "foundation/settings/utRandomValue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "platform/RunTimeRandom.h"
#include "testsupport/FreshProfile.h"
#include "testsupport/RecordBytes.h"

namespace {

struct DrawCase {
    double value, a, b;
    double low, high; // the range every draw keeps to
};

} // namespace

TEST(utRandomValue, DrawsStayBetweenTheRatios)
{
    // For 3 with ratios -0.4 and 0.4 the ends are -1.2 and 1.2. For -10 with 0.5 and 1.5 they are
    // -5 and -15, so the range is upside down and each draw gives -5.
    const DrawCase cases[] = {
        {10.0, 0.5, 1.5, 5.0, 15.0}, {10.0, 1.0, 1.0, 10.0, 10.0},
        {0.0, 0.5, 1.5, 0.0, 0.0},   {-10.0, 0.5, 1.5, -5.0, -5.0}, // high <= low: always value x minimum
        {3.0, -0.4, 0.4, -1.2, 1.2},
    };
    for (const DrawCase& c : cases) {
        utRandomValue v;
        v.Set(c.value, c.a, c.b);
        // The bounds must hold for any state of the random sequence, so it is not seeded here.
        for (int i = 0; i < 200; ++i) {
            const double x = v.GetValue();
            EXPECT_GE(x, c.low) << c.value;
            EXPECT_LE(x, c.high) << c.value;
        }
    }
}

TEST(utRandomValue, OnlyARealSpreadConsumesADraw)
{
    utRandomValue spread;
    spread.Set(10.0, 0.5, 1.5);
    utRandomValue fixed;
    fixed.Set(10.0, 1.0, 1.0);
    utRandomValue zero;
    zero.Set(0.0, 0.5, 1.5);

    // The fixed and zero values are read between the seeding and the first real draw. Had either
    // taken a number from the sequence, the spread would start with 18467 instead of 41.
    RunTimeSrand(1);
    EXPECT_EQ(fixed.GetValue(), 10.0);
    EXPECT_EQ(zero.GetValue(), 0.0);
    // The first two values of seed 1 are 41 and 18467.
    EXPECT_DOUBLE_EQ(spread.GetValue(), 5.0 + 10.0 * 41.0 / 32767.0);
    // The draw is scaled from 0..32767 onto 5..15, so 18467 gives about 10.64, where 41 gave about
    // 5.01.
    EXPECT_DOUBLE_EQ(spread.GetValue(), 5.0 + 10.0 * 18467.0 / 32767.0);
}

// The ratios were once kept as (smaller, second argument), so SetRatios(2, 1) gave 1 and 1 and the
// spread was lost.
TEST(utRandomValue, RatiosAreOrdered)
{
    utRandomValue v;
    // A new object has base 0 and both ratios 1, hence no spread.
    EXPECT_EQ(v.GetBaseValue(), 0.0);
    EXPECT_EQ(v.GetMinRatio(), 1.0);
    EXPECT_EQ(v.GetMaxRatio(), 1.0);
    v.SetRatios(2.0, 1.0);
    EXPECT_EQ(v.GetMinRatio(), 1.0);
    EXPECT_EQ(v.GetMaxRatio(), 2.0);
    v.Set(4.0, 0.25, 0.75);
    EXPECT_EQ(v.GetBaseValue(), 4.0);
    EXPECT_EQ(v.GetMinRatio(), 0.25);
    EXPECT_EQ(v.GetMaxRatio(), 0.75);
    const utRandomValue copy(v);
    EXPECT_EQ(copy.GetMaxRatio(), 0.75);
}

TEST(utRandomValue, ProfileKeysFollowTheName)
{
    testsupport::UseFreshProfile();
    utRandomValue v;
    v.Set(4.0, 0.1, 1.0);
    v.SaveToProfile("Texture", "Depth");
    // The default of -1 equals none of the saved numbers, so a key that was not written shows up.
    EXPECT_EQ(ProfileGetDouble("Texture", "Depth_Value", -1), 4.0);
    EXPECT_EQ(ProfileGetDouble("Texture", "Depth_MinRatio", -1), 0.1);
    EXPECT_EQ(ProfileGetDouble("Texture", "Depth_MaxRatio", -1), 1.0);

    // Missing keys keep the current values; stored ratios are taken as they are.
    ProfileSetDouble("Texture", "Odd_MinRatio", 2.0);
    // The minimum of 2 lies above the maximum of 0.5, so a load that went through SetRatios would
    // swap them and fail below.
    ProfileSetDouble("Texture", "Odd_MaxRatio", 0.5);
    utRandomValue loaded;
    loaded.SetValue(7.0);
    loaded.LoadFromProfile("Texture", "Odd");
    EXPECT_EQ(loaded.GetBaseValue(), 7.0);
    EXPECT_EQ(loaded.GetMinRatio(), 2.0);
    EXPECT_EQ(loaded.GetMaxRatio(), 0.5);

    // An empty section or name neither writes nor reads.
    utRandomValue other;
    // The 9 differs from the 4 already stored under Depth, so a stray write would show in the
    // profile and a stray read in the object.
    other.SetValue(9.0);
    other.SaveToProfile("", "Depth");
    other.SaveToProfile("Texture", "");
    other.LoadFromProfile("Texture", "");
    EXPECT_EQ(other.GetBaseValue(), 9.0);
    EXPECT_EQ(ProfileGetDouble("Texture", "Depth_Value", -1), 4.0);
    // This is the key that a save with an empty name would have made by adding its suffix.
    EXPECT_EQ(ProfileGetDouble("Texture", "_Value", -1), -1.0);
}

TEST(utRandomValue, ParameterKeysFollowTheName)
{
    utRandomValue v;
    v.Set(4.0, 0.1, 1.0);
    utParameterObject object;
    v.SaveToParameters(&object, "Depth");
    const utParameterList& list = object.GetParameters();
    // The entries are then compared by index, so their order is checked along with their names.
    ASSERT_EQ(list.GetCount(), 3u);
    const char* const keys[] = {"Depth_Value", "Depth_MinRatio", "Depth_MaxRatio"};
    const double values[] = {4.0, 0.1, 1.0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetAt(i)->GetName(), keys[i]);
        EXPECT_EQ(list.GetAt(i)->GetType(), utParameter::Double);
        EXPECT_EQ(list.GetAt(i)->GetDouble(), values[i]);
    }

    // Missing keys take the current values and are added; stored ratios are taken as they are.
    object.SetDouble("Odd_MinRatio", 2.0);
    object.SetDouble("Odd_MaxRatio", 0.5);
    utRandomValue loaded;
    loaded.SetValue(7.0);
    loaded.LoadFromParameters(&object, "Odd");
    EXPECT_EQ(loaded.GetBaseValue(), 7.0);
    EXPECT_EQ(loaded.GetMinRatio(), 2.0);
    EXPECT_EQ(loaded.GetMaxRatio(), 0.5);
    EXPECT_EQ(object.GetDouble("Odd_Value", 0.0, false), 7.0);

    // No object or no name: nothing read or written.
    utRandomValue other;
    other.SetValue(9.0);
    other.SaveToParameters(nullptr, "Depth");
    other.SaveToParameters(&object, "");
    other.LoadFromParameters(&object, "");
    other.LoadFromParameters(nullptr, "Depth");
    EXPECT_EQ(other.GetBaseValue(), 9.0);
    // Three keys come from saving Depth and three belong to Odd, of which the load itself added
    // Odd_Value. The calls without an object or a name add none.
    EXPECT_EQ(list.GetCount(), 6u);
}

TEST(utRandomValue, ArchiveForm)
{
    utRandomValue v;
    v.Set(2.5, 0.5, 1.25);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(v);
    // A 4-byte version and three 8-byte doubles make 28 bytes, with no padding between them.
    ASSERT_EQ(bytes.size(), 28u);
    int32_t version = 0;
    double fields[3] = {};
    std::memcpy(&version, bytes.data(), 4);
    // The doubles start at offset 4, which is not a multiple of 8, so they are copied out rather
    // than read in place.
    std::memcpy(fields, bytes.data() + 4, 24);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(fields[0], 2.5);
    EXPECT_EQ(fields[1], 0.5);
    EXPECT_EQ(fields[2], 1.25);

    utRandomValue back;
    testsupport::LoadRecord(back, bytes);
    EXPECT_EQ(back.GetBaseValue(), 2.5);
    EXPECT_EQ(back.GetMinRatio(), 0.5);
    EXPECT_EQ(back.GetMaxRatio(), 1.25);

    std::vector<uint8_t> newer = bytes;
    // On a little-endian machine the first byte is the lowest of the version, so this turns 1 into
    // 2 and leaves the rest of the record valid.
    newer[0] = 2;
    try {
        testsupport::LoadRecord(back, newer);
        ADD_FAILURE() << "a newer version was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "utRandomValue::Serialize - wrong version");
    }
}
