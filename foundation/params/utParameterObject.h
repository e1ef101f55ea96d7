#pragma once
// utParameterObject: the base of every object whose settings are named parameters (the job
// document, toolpaths and their parameter records, machine and tool data). It owns one parameter
// list, forwards the list's operations and stores it in job files.
//
// Parameter records keep each field under a key made of a prefix and the field name, prefix
// first ("_dpd" and "CutDepth" give "_dpdCutDepth"); because such keys start with "_", merging
// leaves them out unless asked.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/params/utParameterList.h"

class utParameterObject {
public:
    utParameterObject() = default;
    utParameterObject(const utParameterObject&) = default;
    utParameterObject& operator=(const utParameterObject&) = default;
    virtual ~utParameterObject();

    // The other object's parameters in place of this one's.
    virtual void CopyParameters(const utParameterObject& other);
    // Parameter records merge with replace set and withUnderscore clear; a toolpath taking
    // another toolpath's parameters sets both.
    void MergeParameters(const utParameterObject& other, bool replace, bool withUnderscore);

    void SetDouble(std::string_view name, double value) { m_parameters.SetDouble(name, value); }
    void SetInt(std::string_view name, int32_t value) { m_parameters.SetInt(name, value); }
    void SetBool(std::string_view name, bool value) { m_parameters.SetBool(name, value); }
    void SetString(std::string_view name, std::string_view value) { m_parameters.SetString(name, value); }
    void SetGuid(std::string_view name, const GUID& value) { m_parameters.SetGuid(name, value); }
    double GetDouble(std::string_view name, double def, bool add) { return m_parameters.GetDouble(name, def, add); }
    int32_t GetInt(std::string_view name, int32_t def, bool add) { return m_parameters.GetInt(name, def, add); }
    bool GetBool(std::string_view name, bool def, bool add) { return m_parameters.GetBool(name, def, add); }
    std::string_view GetString(std::string_view name, std::string_view def, bool add)
    {
        return m_parameters.GetString(name, def, add);
    }
    GUID GetGuid(std::string_view name, const GUID& def, bool add) { return m_parameters.GetGuid(name, def, add); }
    bool HasParameter(std::string_view name, int32_t type) const { return m_parameters.Exists(name, type); }
    void RemoveParameter(std::string_view name, int32_t type) { m_parameters.Remove(name, type); }

    // The plain operations on object's list under prefix + name; nothing (or the default) for no
    // object.
    static void SetBoolWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                  bool value);
    static void SetIntWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                 int32_t value);
    static void SetDoubleWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                    double value);
    static void SetStringWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                    std::string_view value);
    static bool HasParameterWithPrefix(std::string_view name, std::string_view prefix, const utParameterObject* object,
                                       int32_t type);
    static bool GetBoolWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object, bool def,
                                  bool add);
    static int32_t GetIntWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                    int32_t def, bool add);
    static double GetDoubleWithPrefix(std::string_view name, std::string_view prefix, utParameterObject* object,
                                      double def, bool add);
    // The stored text, or def itself.
    static std::string_view GetStringWithPrefix(std::string_view name, std::string_view prefix,
                                                utParameterObject* object, std::string_view def, bool add);

    // Version 1, then the list's own record; reading appends to the list. A newer version throws
    // "utParameterObject::ParametersSerialize - wrong version".
    void ParametersSerialize(Archive& ar);

    utParameterList& GetParameters() { return m_parameters; }
    const utParameterList& GetParameters() const { return m_parameters; }

private:
    utParameterList m_parameters;
};
