#include <gtest/gtest.h>

#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/LittleEndianBytes.h"
#include "tools/mcMaterialBlock.h"

using Bytes = LittleEndianBytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

Bytes& F32(Bytes& b, float v) { return b.f32(v); }

// A version-2 record: units, gaps, home X, Y, Z, A.
Bytes PosRecord(bool inMM, double safe, double start, float x, float y, float z, float a)
{
    Bytes b;
    b.i32(2).u8(inMM ? 1 : 0).f64(safe).f64(start);
    F32(b, x);
    F32(b, y);
    F32(b, z);
    F32(b, a);
    return b;
}

} // namespace

TEST(ToolpathPosData, DefaultsFollowTheJobUnits)
{
    {
        testsupport::ScopedUnits units(true);
        mcToolpathPosData pos;
        EXPECT_TRUE(pos.IsInMM());
        EXPECT_EQ(pos.GetSafeZGap(), 6.0);
        EXPECT_EQ(pos.GetStartZGap(), 6.0);
        EXPECT_EQ(pos.GetHomeZ(), 20.0f);
    }
    testsupport::ScopedUnits units(false);
    mcToolpathPosData pos;
    EXPECT_FALSE(pos.IsInMM());
    EXPECT_EQ(pos.GetSafeZGap(), 0.2);
    EXPECT_EQ(pos.GetStartZGap(), 0.2);
    EXPECT_EQ(pos.GetHomeZ(), 0.8f);
}

TEST(ToolpathPosData, MillimetreRecordReadIntoAnInchJobConvertsByTheFloatFactor)
{
    testsupport::ScopedUnits units(false);
    mcToolpathPosData pos;
    LoadRecord(pos, PosRecord(true, 6.0, 5.0, 100.0f, -50.0f, 20.0f, 90.0f).data);
    const double f = static_cast<double>(0.03937007874f);
    EXPECT_FALSE(pos.IsInMM());
    EXPECT_EQ(pos.GetSafeZGap(), 6.0 * f);
    EXPECT_EQ(pos.GetStartZGap(), 5.0 * f);
    EXPECT_EQ(pos.GetHomeX(), 100.0f * 0.03937007874f);
    EXPECT_EQ(pos.GetHomeY(), -50.0f * 0.03937007874f);
    EXPECT_EQ(pos.GetHomeZ(), 20.0f * 0.03937007874f);
    EXPECT_EQ(pos.GetHomeA(), 90.0f); // degrees are not lengths
    // And back: inches to millimetres by 25.4 as a float.
    pos.SetUnits(true);
    EXPECT_EQ(pos.GetHomeZ(), (20.0f * 0.03937007874f) * 25.4f);
}

TEST(ToolpathPosData, StoredFormRoundTripsAndRefusesNewerVersions)
{
    testsupport::ScopedUnits units(true);
    mcToolpathPosData pos;
    pos.SetSafeZGap(8.5);
    pos.SetStartZGap(2.25);
    pos.SetHome(1.5f, -2.5f, 30.0f, 45.0f);
    const std::vector<uint8_t> bytes = StoredRecord(pos);
    EXPECT_EQ(bytes, PosRecord(true, 8.5, 2.25, 1.5f, -2.5f, 30.0f, 45.0f).data);

    mcToolpathPosData back;
    LoadRecord(back, bytes);
    EXPECT_TRUE(back.Equals(pos, 0.0));

    // Version 1 has no home A.
    Bytes v1;
    v1.i32(1).u8(1).f64(3).f64(1);
    F32(v1, 0);
    F32(v1, 0);
    F32(v1, 9);
    mcToolpathPosData old;
    old.SetHome(0, 0, 0, 12.0f);
    LoadRecord(old, v1.data);
    EXPECT_EQ(old.GetSafeZGap(), 3.0);
    EXPECT_EQ(old.GetHomeZ(), 9.0f);
    EXPECT_EQ(old.GetHomeA(), 0.0f);

    Bytes v3 = PosRecord(true, 1, 1, 0, 0, 0, 0);
    v3.data[0] = 3;
    EXPECT_EQ(LoadRecordThrows(old, v3.data), "mcToolpathPosData::Serialize - wrong version");
    // Cut short at every byte: the archive's error, never a read past the end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        mcToolpathPosData damaged;
        EXPECT_NE(LoadRecordThrows(damaged, {bytes.begin(), bytes.begin() + cut}), "nothing thrown") << cut;
    }
}

TEST(ToolpathPosData, GapsStayOrderedAndValidateRepairsThem)
{
    testsupport::ScopedUnits units(true);
    mcToolpathPosData pos;
    pos.SetSafeZGap(-3.0);
    EXPECT_EQ(pos.GetSafeZGap(), 3.0);
    EXPECT_EQ(pos.GetStartZGap(), 3.0); // cut to the safe gap
    pos.SetStartZGap(-10.0);
    EXPECT_EQ(pos.GetStartZGap(), 3.0);
    pos.SetStartZGap(-1.0);
    EXPECT_EQ(pos.GetStartZGap(), 1.0);

    // Validate on a record whose safe gap is -3 (read from a damaged or older file).
    mcToolpathPosData bad;
    LoadRecord(bad, PosRecord(true, -3.0, 6.0, 0, 0, 20, 0).data);
    bad.Validate();
    EXPECT_EQ(bad.GetSafeZGap(), 5.0);
    EXPECT_EQ(bad.GetStartZGap(), 5.0);

    // A home below the safe height is raised to it, measured in the job's Z frame.
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 100, 100, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZBottom));
    testsupport::ScopedJobHooks hooks({{}, [&] { return &block; }, {}});
    mcToolpathPosData low;
    low.SetHome(0, 0, 12.0f);
    low.Validate();
    EXPECT_EQ(low.GetHomeZ(), 16.0f); // 6 above a surface at Z 10
    EXPECT_EQ(low.GetSafeZ(), 16.0);
    EXPECT_EQ(low.GetStartZ(0.0), 16.0);
    EXPECT_EQ(low.GetStartZ(4.0), 12.0);
}

TEST(ToolpathPosData, EqualsComparesUnitsGapsHomeAndAngle)
{
    testsupport::ScopedUnits units(true);
    const mcToolpathPosData base;
    struct Case {
        const char* what;
        void (*change)(mcToolpathPosData&);
        bool equal;
    } cases[] = {
        {"same", [](mcToolpathPosData&) {}, true},
        {"safe gap within", [](mcToolpathPosData& p) { p.SetSafeZGap(6.0005); }, true},
        {"safe gap beyond", [](mcToolpathPosData& p) { p.SetSafeZGap(6.01); }, false},
        {"home within", [](mcToolpathPosData& p) { p.SetHome(0.0005f, 0, 20); }, true},
        {"home beyond", [](mcToolpathPosData& p) { p.SetHome(0, 0.002f, 20); }, false},
        {"angle within", [](mcToolpathPosData& p) { p.SetHome(0, 0, 20, 0.0009f); }, true},
        {"angle beyond", [](mcToolpathPosData& p) { p.SetHome(0, 0, 20, 0.002f); }, false},
        {"units", [](mcToolpathPosData& p) { p.SetUnits(false); }, false},
    };
    for (const Case& c : cases) {
        mcToolpathPosData other = base;
        c.change(other);
        EXPECT_EQ(base.Equals(other, 0.001), c.equal) << c.what;
    }
}

TEST(ToolpathPosData, SettingsAndTheProgramDefault)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units(true);
    mcToolpathPosData pos;
    pos.SetSafeZGap(12.7);
    pos.SetHome(25.4f, 0, 50.8f, 30);
    pos.WriteSettings("Material");
    EXPECT_TRUE(ProfileGetBool("Material", "InMM", false));
    EXPECT_EQ(ProfileGetString("Material", "SafeZGap", ""), "12.7000000000");

    testsupport::ScopedUnits inches(false);
    mcToolpathPosData read;
    read.ReadSettings("Material");
    EXPECT_FALSE(read.IsInMM());
    EXPECT_NEAR(read.GetSafeZGap(), 0.5, 1e-7);
    EXPECT_NEAR(read.GetHomeX(), 1.0f, 1e-6);
    EXPECT_EQ(read.GetHomeA(), 30.0f);

    mcToolpathPosData::FreeDefault();
    mcToolpathPosData target;
    target.SetSafeZGap(1.0);
    mcToolpathPosData::GetDefault(target);
    EXPECT_FALSE(target.IsInMM());
    EXPECT_EQ(target.GetSafeZGap(), 0.2);
    EXPECT_EQ(mcToolpathPosData::GetDefaultInstance(), mcToolpathPosData::GetDefaultInstance());
    mcToolpathPosData::FreeDefault();
}
