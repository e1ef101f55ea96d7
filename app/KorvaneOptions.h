#pragma once
// The program options (dialog template 602): one copy of each program-wide preference while the
// dialog is open, the property grid's categories and items bound to those copies, reset and
// write-back. Editing an item changes its copy and nothing else; the profile is written only by
// WriteSettings (after OK) and by a reset, which writes the defaults at once.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class KorvaneOptions : public utTaskPanelDlg {
public:
    static constexpr int kTemplate = 602;
    static constexpr int kGridControl = 442;
    static constexpr int kResetButton = 1025;
    static constexpr int kBottomControl = 1890;
    static constexpr unsigned kTextTrue = 716;
    static constexpr unsigned kTextFalse = 717;
    // The grid's own control class (the shell's property grid).
    static constexpr const char* kGridClass = "uiOptionsGrid";
    static utDialogTemplate Template();
    // Registers the template (once).
    static void Register();

    struct Fields {
        bool preserveTabLayout = false;
        bool preserveDialogLayout = false;
        bool preserveViewLayout = false;
        bool showSplashScreen = true;
        bool shadedBackground = true;
        std::uint32_t backgroundTop = 0;
        std::uint32_t backgroundBottom = 0;
        bool drawOrigin = false;
        bool printShadedBackground = false;
        bool swapTo3dAfterCalculating = true;
        bool create2dPreviews = true;
        std::uint32_t previewColour = 0;
        bool operationsVisibleWithPreview = false;
        int fixingTimeout = 60;
        double tolerance3d = 0;
        double tolerance2d = 0;
        double toleranceVBit = 0;
        bool selectSheetsWhenEditing = true;
        bool useTabletDriver = true;
        bool processUserScripts = true;
        bool showAlignmentTools = false;
    };

    // One item of the grid, bound to one field.
    struct Item {
        enum Kind { Check, Colour, Integer, Number };
        Kind kind = Check;
        unsigned caption = 0;
        unsigned description = 0; // 0: none
        bool* flag = nullptr;
        std::uint32_t* colour = nullptr;
        int* integer = nullptr;
        double* number = nullptr;
    };
    struct Category {
        unsigned caption = 0;
        std::vector<Item> items;
    };

    // Reads the settings (ReadSettings); button 1025 resets.
    KorvaneOptions();
    KorvaneOptions(const KorvaneOptions&) = delete;
    KorvaneOptions& operator=(const KorvaneOptions&) = delete;

    // Each field from its setting; the tolerances in the job's units.
    void ReadSettings();
    Fields& GetFields() { return m_fields; }
    const Fields& GetFields() const { return m_fields; }

    // The grid: four categories of 19 items, bound to this object's fields.
    std::vector<Category> BuildGrid();
    // What an item shows: texts 716 and 717 for checks, the number for integers, "%0.4f" for
    // numbers, "R, G, B" for colours.
    static std::string ItemText(const Item& item);
    // Takes an edit of an item's text: a number (blanks around allowed) for integers and numbers;
    // false, with the field kept, for anything else.
    static bool SetItemText(const Item& item, const std::string& text);

    // Button 1025: every program setting to its default, written at once, then read again; the
    // grid then shows the new values (refreshGrid, set by the grid's window).
    void OnResetDefaults();
    std::function<void()> refreshGrid;

    // What writing redraws: the 3D view applies its background settings again and redraws
    // (none without a 3D view), the open job's 2D view redraws (none without a job).
    struct Views {
        std::function<void()> reapply3dBackground;
        std::function<void()> redraw2d;
    };
    // Every field through its setter, in a fixed order, then the views.
    void WriteSettings(const Views& views) const;

private:
    Fields m_fields;
};
