#pragma once
// utRandomValue: a setting with a controlled random spread. A base value and two ratios give, at
// every draw, a value between value x minimum ratio and value x maximum ratio, from the calling
// thread's run-time generator (platform/RunTimeRandom.h), which is never reseeded here. Kept in an
// archive (schema 1), or in the profile or a parameter object under name + "_Value", "_MinRatio"
// and "_MaxRatio".

#include <string_view>

#include "platform/Archive.h"

class utParameterObject;

class utRandomValue : public SerialObject {
    CALVORA_DECLARE_SERIAL(utRandomValue)
public:
    utRandomValue() = default; // value 0, ratios 1 and 1
    utRandomValue(const utRandomValue&) = default;
    utRandomValue& operator=(const utRandomValue&) = default;

    void SetValue(double value) { m_value = value; }
    // The smaller of a and b becomes the minimum ratio and the larger the maximum.
    void SetRatios(double a, double b);
    // The value, and the ratios as SetRatios takes them.
    void Set(double value, double a, double b);

    double GetBaseValue() const { return m_value; }
    double GetMinRatio() const { return m_minRatio; }
    double GetMaxRatio() const { return m_maxRatio; }

    // 0 for a value of 0; value x minimum ratio when the maximum does not exceed the minimum
    // (no draw); otherwise a draw r of the run-time generator gives
    // low + (r / 32767) x (high - low).
    double GetValue() const;

    // Nothing when the section or the name is empty. Loading takes the current values as the
    // defaults of missing keys and keeps the ratios as stored.
    void SaveToProfile(std::string_view section, std::string_view name) const;
    void LoadFromProfile(std::string_view section, std::string_view name);
    // The same keys as double parameters; nothing for no object or an empty name. Loading takes
    // the current values as defaults and adds the keys that are missing.
    void SaveToParameters(utParameterObject* object, std::string_view name) const;
    void LoadFromParameters(utParameterObject* object, std::string_view name);

    // Version 1: value, minimum and maximum ratio as doubles. A newer version throws
    // "utRandomValue::Serialize - wrong version".
    void Serialize(Archive& ar) override;

private:
    double m_value = 0.0;
    double m_minRatio = 1.0;
    double m_maxRatio = 1.0;
};
