/*
 * Carries import settings between a skpImportSettings object and its profile section. Tables pair
 * a key with a pointer to the member it fills, and Load and Save walk the same rows, so a setting
 * added as a row is both read and written. The name, the material block and the unnamed flags have
 * no row and stay out of the profile.
 */
#include "document/skpImportSettings.h"

#include "foundation/settings/utProfile.h"

namespace {

// The stored settings, one row a key.
struct BoolKey {
    const char* key;
    bool skpImportSettings::*member;
};
struct DoubleKey {
    const char* key;
    double skpImportSettings::*member;
};

// The key text is what stored profiles hold, so renaming one drops the user's saved value back to
// the default.
constexpr BoolKey kBoolKeys[] = {
    {"ImportAlongZ", &skpImportSettings::importAlongZ},
    {"ImportAlongY", &skpImportSettings::importAlongY},
    {"ImportAlongX", &skpImportSettings::importAlongX},
    {"ImportFlat", &skpImportSettings::importFlat},
    {"ImportSelectedLayersOnly", &skpImportSettings::importSelectedLayersOnly},
    {"GroupImportedObjects", &skpImportSettings::groupImportedObjects},
    {"OrientColouredFaces", &skpImportSettings::orientColouredFaces},
    {"MakePolygonsCircles", &skpImportSettings::makePolygonsCircles},
    {"RefitArcs", &skpImportSettings::refitArcs},
    {"GroupWithUnderScores", &skpImportSettings::groupWithUnderscores},
    {"WeldOuterBoundary", &skpImportSettings::weldOuterBoundary},
};
constexpr DoubleKey kDoubleKeys[] = {
    {"PartGapMM", &skpImportSettings::partGapMM},           {"PartGapINCH", &skpImportSettings::partGapInch},
    {"CircleTol", &skpImportSettings::circleTolerance},     {"WeldTolMM", &skpImportSettings::weldToleranceMM},
    {"WeldTolInch", &skpImportSettings::weldToleranceInch},
};
constexpr const char* kTopMaterialKey = "TopMaterialName";

} // namespace

void skpImportSettings::Load()
{
    // The member's present value goes in as the fallback, which is how a missing key leaves it
    // unchanged.
    for (const BoolKey& row : kBoolKeys)
        this->*row.member = ProfileGetBool(kSection, row.key, this->*row.member);
    for (const DoubleKey& row : kDoubleKeys)
        this->*row.member = ProfileGetDouble(kSection, row.key, this->*row.member);
    topMaterialName = ProfileGetString(kSection, kTopMaterialKey, topMaterialName);
}

bool skpImportSettings::Save() const
{
    // Opened before the first set and ended after the last, so End's result covers them all.
    utProfileBatch batch;
    for (const BoolKey& row : kBoolKeys)
        ProfileSetBool(kSection, row.key, this->*row.member);
    for (const DoubleKey& row : kDoubleKeys)
        ProfileSetDouble(kSection, row.key, this->*row.member);
    ProfileSetString(kSection, kTopMaterialKey, topMaterialName);
    return batch.End();
}
