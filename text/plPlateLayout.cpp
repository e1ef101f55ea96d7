/*
 * Stores and loads the margins and sizes of a plate sheet, in a parameter object or in a profile
 * section. Each record walks a table of names and member pointers, so that saving and loading
 * treat the same lengths. Saving writes the job's units flag beside the unconverted values;
 * loading reads the flag, gets a factor from plUnitsFactor and multiplies the lengths by it.
 * plPlateLayout passes the same object or section on to its margins, whose keys have a prefix of
 * their own, so the two sets stay apart.
 */
#include "text/plPlateLayout.h"

#include <string>

#include "foundation/ge/geUnits.h"
#include "foundation/params/utParameterObject.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utProfile.h"

namespace {

// The prefixes are part of the stored keys: "plm" with "MarginLeft" gives the parameter
// "_plmMarginLeft" and the profile key "plmMarginLeft". Values already saved would not be found
// under a changed prefix.
constexpr std::string_view kMarginsPrefix = "plm";
constexpr std::string_view kLayoutPrefix = "plpld";

// A parameter key is "_" + the profile key.
std::string Key(std::string_view prefix, std::string_view name) { return "_" + std::string(prefix).append(name); }
std::string ProfileKey(std::string_view prefix, std::string_view name) { return std::string(prefix).append(name); }

// The lengths of the margins, by field name, so that every store walks the same list.
struct Length {
    const char* name;
    double plMargins::*field;
};
// A length added to plMargins needs a row here, or it is neither saved, loaded nor scaled.
constexpr Length kMarginLengths[] = {
    {"MarginLeft", &plMargins::left},         {"MarginRight", &plMargins::right},
    {"MarginTop", &plMargins::top},           {"MarginBottom", &plMargins::bottom},
    {"MarginXSpacing", &plMargins::xSpacing}, {"MarginYSpacing", &plMargins::ySpacing},
};

struct LayoutLength {
    const char* name;
    double plPlateLayout::*field;
};
// The plate counts are kept out of this table: they are whole numbers without units and must not
// be converted.
constexpr LayoutLength kLayoutLengths[] = {
    {"SheetWidth", &plPlateLayout::sheetWidth},
    {"SheetHeight", &plPlateLayout::sheetHeight},
    {"PlateWidth", &plPlateLayout::plateWidth},
    {"PlateHeight", &plPlateLayout::plateHeight},
};

} // namespace

// Asks for the job's units at the time of the call, so these must be settled before a record is
// loaded. A stored 25.4 mm becomes 1 in an inch job, and a stored 1 inch becomes 25.4 in a metric
// one.
double plUnitsFactor(bool storedInMM)
{
    const bool metric = IsMetric();
    if (storedInMM == metric)
        return 1.0;
    return storedInMM ? kInchesPerMillimetre : kMillimetresPerInch;
}

void plMargins::Scale(double factor)
{
    for (const Length& length : kMarginLengths)
        this->*length.field *= factor;
}

bool plMargins::SaveParameters(utParameterObject* object) const
{
    if (!object)
        return false;
    object->SetInt(Key(kMarginsPrefix, "Version"), KeysVersion);
    object->SetBool(Key(kMarginsPrefix, "InMM"), IsMetric());
    for (const Length& length : kMarginLengths)
        object->SetDouble(Key(kMarginsPrefix, length.name), this->*length.field);
    return true;
}

bool plMargins::LoadParameters(utParameterObject* object)
{
    if (!object || !object->HasParameter(Key(kMarginsPrefix, "Version"), utParameter::Int))
        return false;
    object->GetInt(Key(kMarginsPrefix, "Version"), KeysVersion, false);
    // A record without the flag is taken to be in the job's own units, which makes the factor 1.
    const bool inMM = object->GetBool(Key(kMarginsPrefix, "InMM"), IsMetric(), false);
    for (const Length& length : kMarginLengths)
        this->*length.field = object->GetDouble(Key(kMarginsPrefix, length.name), this->*length.field, false);
    Scale(plUnitsFactor(inMM));
    return true;
}

void plMargins::SaveProfile(std::string_view section) const
{
    if (section.empty())
        return;
    ProfileSetInt(section, ProfileKey(kMarginsPrefix, "Version"), KeysVersion);
    ProfileSetBool(section, ProfileKey(kMarginsPrefix, "InMM"), IsMetric());
    for (const Length& length : kMarginLengths)
        ProfileSetDouble(section, ProfileKey(kMarginsPrefix, length.name), this->*length.field);
}

void plMargins::LoadProfile(std::string_view section)
{
    if (section.empty())
        return;
    // There is no test for a version key here. In a section with none of the keys each length
    // falls back on its present value and the flag on the job's units, so the factor is 1 and
    // nothing changes.
    ProfileGetInt(section, ProfileKey(kMarginsPrefix, "Version"), KeysVersion);
    const bool inMM = ProfileGetBool(section, ProfileKey(kMarginsPrefix, "InMM"), IsMetric());
    for (const Length& length : kMarginLengths)
        this->*length.field = ProfileGetDouble(section, ProfileKey(kMarginsPrefix, length.name), this->*length.field);
    Scale(plUnitsFactor(inMM));
}

bool plPlateLayout::SaveParameters(utParameterObject* object) const
{
    if (!object)
        return false;
    object->SetInt(Key(kLayoutPrefix, "Version"), KeysVersion);
    object->SetBool(Key(kLayoutPrefix, "InMM"), IsMetric());
    for (const LayoutLength& length : kLayoutLengths)
        object->SetDouble(Key(kLayoutPrefix, length.name), this->*length.field);
    margins.SaveParameters(object);
    object->SetInt(Key(kLayoutPrefix, "NumPlatesX"), platesAcross);
    object->SetInt(Key(kLayoutPrefix, "NumPlatesY"), platesDown);
    return true;
}

bool plPlateLayout::LoadParameters(utParameterObject* object)
{
    if (!object || !object->HasParameter(Key(kLayoutPrefix, "Version"), utParameter::Int))
        return false;
    object->GetInt(Key(kLayoutPrefix, "Version"), KeysVersion, false);
    const double factor = plUnitsFactor(object->GetBool(Key(kLayoutPrefix, "InMM"), IsMetric(), false));
    for (const LayoutLength& length : kLayoutLengths)
        this->*length.field = object->GetDouble(Key(kLayoutPrefix, length.name), this->*length.field, false) * factor;
    // The factor is not applied to the margins, which have converted themselves by now; a second
    // conversion would turn 1 inch into 645.16 mm (25.4 * 25.4). The result is not looked at, so a
    // layout without stored margins still loads and keeps the margins it had.
    margins.LoadParameters(object);
    platesAcross = object->GetInt(Key(kLayoutPrefix, "NumPlatesX"), platesAcross, false);
    platesDown = object->GetInt(Key(kLayoutPrefix, "NumPlatesY"), platesDown, false);
    return true;
}

void plPlateLayout::SaveProfile(std::string_view section) const
{
    if (section.empty())
        return;
    // Lives to the end of the function, so it spans all the writes below, those of the margins
    // too.
    utProfileBatch batch;
    ProfileSetInt(section, ProfileKey(kLayoutPrefix, "Version"), KeysVersion);
    ProfileSetBool(section, ProfileKey(kLayoutPrefix, "InMM"), IsMetric());
    for (const LayoutLength& length : kLayoutLengths)
        ProfileSetDouble(section, ProfileKey(kLayoutPrefix, length.name), this->*length.field);
    margins.SaveProfile(section);
    ProfileSetInt(section, ProfileKey(kLayoutPrefix, "NumPlatesX"), platesAcross);
    ProfileSetInt(section, ProfileKey(kLayoutPrefix, "NumPlatesY"), platesDown);
}

void plPlateLayout::LoadProfile(std::string_view section)
{
    if (section.empty())
        return;
    ProfileGetInt(section, ProfileKey(kLayoutPrefix, "Version"), KeysVersion);
    const double factor = plUnitsFactor(ProfileGetBool(section, ProfileKey(kLayoutPrefix, "InMM"), IsMetric()));
    for (const LayoutLength& length : kLayoutLengths)
        this->*length.field =
            ProfileGetDouble(section, ProfileKey(kLayoutPrefix, length.name), this->*length.field) * factor;
    // As in LoadParameters, the margins read their own flag and stay clear of this factor.
    margins.LoadProfile(section);
    platesAcross = ProfileGetInt(section, ProfileKey(kLayoutPrefix, "NumPlatesX"), platesAcross);
    platesDown = ProfileGetInt(section, ProfileKey(kLayoutPrefix, "NumPlatesY"), platesDown);
}
