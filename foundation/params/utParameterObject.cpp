/*
 * Forwards named-parameter operations to the single list each object owns, where all the state is
 * kept. The static functions join a prefix and a name into one key and then call the ordinary
 * member of the object they are given, so they hold no state and accept a null object. Copying,
 * merging and serializing go straight to the list, with serializing putting a version number in
 * front.
 */
#include "foundation/params/utParameterObject.h"

namespace {

// Joins without a separator, so different pairs can meet in one key: "_a" with "bc" and "_ab" with
// "c" both give "_abc".
std::string Key(std::string_view prefix, std::string_view name)
{
    std::string key(prefix);
    key += name;
    return key;
}

} // namespace

utParameterObject::~utParameterObject() = default;

// Virtual, unlike MergeParameters; an override that still wants the list copied has to call this
// one.
void utParameterObject::CopyParameters(const utParameterObject& other) { m_parameters.Copy(&other.m_parameters); }

void utParameterObject::MergeParameters(const utParameterObject& other, bool replace, bool withUnderscore)
{
    m_parameters.Merge(&other.m_parameters, replace, withUnderscore);
}

void utParameterObject::SetBoolWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                          bool value)
{
    if (object)
        object->SetBool(Key(prefix, name), value);
}

void utParameterObject::SetIntWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                         int32_t value)
{
    if (object)
        object->SetInt(Key(prefix, name), value);
}

void utParameterObject::SetDoubleWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                            double value)
{
    if (object)
        object->SetDouble(Key(prefix, name), value);
}

void utParameterObject::SetStringWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                            std::string_view value)
{
    if (object)
        object->SetString(Key(prefix, name), value);
}

bool utParameterObject::HasParameterWithPrefix(std::string_view name, std::string_view prefix,
                                               const utParameterObject* object, int32_t type)
{
    return object && object->HasParameter(Key(prefix, name), type);
}

bool utParameterObject::GetBoolWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                          bool def, bool add)
{
    // With no object, add has no effect, since there is no list to add the default to.
    return object ? object->GetBool(Key(prefix, name), def, add) : def;
}

int32_t utParameterObject::GetIntWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                            int32_t def, bool add)
{
    return object ? object->GetInt(Key(prefix, name), def, add) : def;
}

double utParameterObject::GetDoubleWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                              double def, bool add)
{
    return object ? object->GetDouble(Key(prefix, name), def, add) : def;
}

std::string_view utParameterObject::GetStringWithPrefix(std::string_view name, std::string_view prefix,
                                                        utParameterObject* object, std::string_view def, bool add)
{
    // The result may be def itself, so the text behind def must outlive every use of it. The
    // joined key is gone once this statement ends.
    return object ? object->GetString(Key(prefix, name), def, add) : def;
}

void utParameterObject::ParametersSerialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The cast fixes the width of the number, which must match the int32_t read back below.
        ar << int32_t(1);
    } else {
        int32_t version = 0;
        ar >> version;
        // Checked before the list is read, so a refused version leaves m_parameters untouched: 2
        // throws, while 1 and anything lower pass.
        if (version > 1)
            ThrowWrongVersion("utParameterObject::ParametersSerialize");
    }
    m_parameters.Serialize(ar);
}
