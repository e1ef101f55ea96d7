#pragma once
// The sheet of plate production: the margins round the sheet and the spacing between plates
// (plMargins), and the sheet and plate sizes with the number of plates across and down
// (plPlateLayout). Lengths are in job units; each record stores its units with its values, and a
// record loaded into a job of the other units converts its lengths.
//
// Parameter keys: "_plmVersion" (1), "_plmInMM", "_plmMarginLeft", "_plmMarginRight",
// "_plmMarginTop", "_plmMarginBottom", "_plmMarginXSpacing", "_plmMarginYSpacing"; and
// "_plpldVersion" (1), "_plpldInMM", "_plpldSheetWidth", "_plpldSheetHeight",
// "_plpldPlateWidth", "_plpldPlateHeight", "_plpldNumPlatesX", "_plpldNumPlatesY". The profile
// keys are the same without the leading "_"; doubles are stored as "%1.10f" texts.

#include <cstdint>
#include <string_view>

class utParameterObject;

struct plMargins {
    static constexpr int32_t KeysVersion = 1;

    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    double xSpacing = 0.0; // between plates across
    double ySpacing = 0.0; // between plates down

    // False for no object.
    bool SaveParameters(utParameterObject* object) const;
    // False, nothing changed, for no object or one without "_plmVersion".
    bool LoadParameters(utParameterObject* object);
    // Nothing for an empty section name.
    void SaveProfile(std::string_view section) const;
    void LoadProfile(std::string_view section);

    // Every length times the factor.
    void Scale(double factor);
};

struct plPlateLayout {
    static constexpr int32_t KeysVersion = 1;

    double sheetWidth = 0.0;
    double sheetHeight = 0.0;
    double plateWidth = 0.0;
    double plateHeight = 0.0;
    plMargins margins;
    int32_t platesAcross = 1;
    int32_t platesDown = 1;

    bool SaveParameters(utParameterObject* object) const;
    // False, nothing changed, for no object or one without "_plpldVersion"; the margins load by
    // their own keys and convert by their own units flag.
    bool LoadParameters(utParameterObject* object);
    void SaveProfile(std::string_view section) const;
    void LoadProfile(std::string_view section);
};

// The factor from lengths stored in millimetres (or not) into the job's units: 1 when they agree.
double plUnitsFactor(bool storedInMM);
