#pragma once
// A form's remembered settings as one list of rows, walked by loading and by saving alike, so that
// each key is spelled once. The form writes its rows once, as a template over the walk:
//
//     template <class Self, class Walk> void uiArcForm::WalkSettings(Self& self, Walk& walk)
//     {
//         walk.Double("Radius", self.m_radius, 10.0);
//         walk.Bool("UseAngles", self.m_useAngles);
//     }
//
// and runs it with a utSettingsLoad (Self is the form) or a utSettingsSave (Self is the const form).
// A row names the key, the field and, where it differs from the field's own value, the default;
// the kind of the field is the kind of the stored value (a bool as the integer 1 or 0, a double as
// text, as utProfile.h keeps them). Saving writes the rows in the order they are walked, which is
// the order of the values in the profile. A missing value, one of another kind, or one the row's
// check refuses reads as the default.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Which way a key goes: most are read and written; some are only written (a value kept for other
// programs, or one the form resets each time), some only read.
enum class utKeyUse { ReadWrite, ReadOnly, WriteOnly };

// A row's options beyond the key and the field: the default (the field's value when none), the
// use, and a check of the value read (a value it refuses reads as the default).
template <class T> struct utKey {
    std::optional<T> def = std::nullopt;
    utKeyUse use = utKeyUse::ReadWrite;
    bool (*valid)(T) = nullptr;
};

// Common checks.
inline bool utPositive(double value) { return value > 0.0; }
inline bool utNotNegative(double value) { return value >= 0.0; }
inline bool utFinite(double value) { return std::isfinite(value); }

// Reads each row into its field.
class utSettingsLoad {
public:
    static constexpr bool kLoading = true;
    static constexpr bool kSaving = false;

    explicit utSettingsLoad(std::string_view section) : m_section(section) {}
    std::string_view Section() const { return m_section; }

    void Bool(std::string_view key, bool& field, utKey<bool> options = {});
    void Bool(std::string_view key, bool& field, bool def) { Bool(key, field, utKey<bool>{def}); }
    void Int(std::string_view key, int& field, utKey<int> options = {});
    void Int(std::string_view key, int& field, int def) { Int(key, field, utKey<int>{def}); }
    void Double(std::string_view key, double& field, utKey<double> options = {});
    void Double(std::string_view key, double& field, double def) { Double(key, field, utKey<double>{def}); }
    // A float field, stored as a double.
    void Float(std::string_view key, float& field, utKey<double> options = {})
    {
        double value = field;
        Double(key, value, std::move(options));
        field = static_cast<float>(value);
    }
    void String(std::string_view key, std::string& field, utKey<std::string> options = {});
    void String(std::string_view key, std::string& field, std::string_view def)
    {
        String(key, field, utKey<std::string>{std::string(def)});
    }

    // A part with settings of its own under the same section (ReadFromProfile / WriteToProfile).
    template <class Part> void Settings(Part& part) { part.ReadFromProfile(m_section); }

private:
    std::string m_section;
};

// Writes each row's field, in order.
class utSettingsSave {
public:
    static constexpr bool kLoading = false;
    static constexpr bool kSaving = true;

    explicit utSettingsSave(std::string_view section) : m_section(section) {}
    std::string_view Section() const { return m_section; }

    void Bool(std::string_view key, const bool& field, utKey<bool> options = {});
    void Bool(std::string_view key, const bool& field, bool) { Bool(key, field, utKey<bool>{}); }
    void Int(std::string_view key, const int& field, utKey<int> options = {});
    void Int(std::string_view key, const int& field, int) { Int(key, field, utKey<int>{}); }
    void Double(std::string_view key, const double& field, utKey<double> options = {});
    void Double(std::string_view key, const double& field, double) { Double(key, field, utKey<double>{}); }
    void Float(std::string_view key, const float& field, utKey<double> options = {})
    {
        Double(key, double(field), std::move(options));
    }
    void String(std::string_view key, const std::string& field, utKey<std::string> options = {});
    void String(std::string_view key, const std::string& field, std::string_view)
    {
        String(key, field, utKey<std::string>{});
    }

    template <class Part> void Settings(const Part& part) { part.WriteToProfile(m_section); }

    // False when some value could not be written to the profile file.
    bool Written() const { return m_written; }

private:
    std::string m_section;
    bool m_written = true;
};
