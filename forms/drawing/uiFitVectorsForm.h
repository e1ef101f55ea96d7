#pragma once
// uiFitVectorsForm: the drawing-toolbox form that traces the selected bitmap into vectors (the
// document's command 33126). In colour mode the bitmap is shown reduced to 2 .. 16 colours and the
// checked colours, painted in the link colour, are traced together as one region; in threshold
// mode the dark part is traced (the bitmap shown grey and white). The corner limit, the smallest
// region and the bitmap's fade are set with sliders. A trace is one undo step; a new trace takes
// the last one back first, until OK or a selection change accepts it, and Close takes an
// unaccepted one back. The values shown are stored with each bitmap traced, and selecting a
// bitmap again brings them back (a second after the selection changed). A selected toolpath
// outline with a picture traces its opaque pixels.
//
// The values live once for the program run. Settings: section "uiFitVectorsForm" ("fvfUseColours",
// "fvfNumColours", "fvfThresholdValue", "fvfLinkColours", "fvfLinkColourRed", "...Green",
// "...Blue", "fvfMinBoundaryArea") and the tracer's own "TraceBitmap" section; the bitmap
// parameters use the same keys with "fvfCornerLimit", "fvfTolerance" and "fvfCheckedColours".
//
// The preview changes only the shown palette of the bitmap; its base palette and its stored bytes
// stay as they were.

#include <array>
#include <cstdint>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "forms/drawing/TraceRules.h"
#include "platform/Guid.h"

class KorvaneCadDoc;
class kcCadBitmap;
class kcCadToolpathOutline;
struct utDialogTemplate;

class uiFitVectorsForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        OkButton = 1,
        CloseButton = 2,
        FirstCheck = 1000, // box 0; boxes 1 .. 15 are 1003 .. 1017
        ColoursRadio = 1001,
        ThresholdRadio = 1002,
        LinkColour = 1018,
        ModeSlider = 1255,
        ModeValue = 1256,
        ColoursHeading = 1257,
        FirstSwatch = 1258, // swatches 0 .. 15: 1258 .. 1273
        Message = 1274,
        ModeLabel = 1275,
        ModeLow = 1276,
        LinkCheck = 1277,
        LinkHeading = 1278,
        ClearAll = 1279,
        CornerHeading = 1280,
        CornerSlider = 1281,
        CornerValue = 1282,
        CornerLabel = 1284,
        CornerReset = 1285,
        OptionsHeading = 1286,
        AreaLabel = 1287,
        AreaSlider = 1288,
        AreaValue = 1289,
        AreaReset = 1291,
        Group = 1987,
        TraceButton = 2168,
        FadeSlider = 2179,
        FadeReset = 2180,
        FadeLabel = 2181,
        FadeValue = 2182,
    };
    static constexpr int kTemplateId = 347;
    static constexpr const char* kSection = "uiFitVectorsForm";
    static constexpr unsigned kNoImageText = 418, kUndoName = 419, kProgressText = 420;
    static constexpr int kSelectionTimer = 124421, kSelectionDelayMs = 1000;
    static constexpr int kDefaultFade = 120;
    static constexpr std::uint8_t kThresholdGrey = 100;
    static utDialogTemplate Template();

    // The values kept for the program run.
    struct Values {
        bool useColours = true;
        int numColours = 16;
        double threshold = 0.5;
        bool linkColours = true;
        utPaletteEntry link{0, 0, 200, 0}; // RGB(200, 0, 0)
        double minimumArea = 2.0;
        int fade = kDefaultFade;
    };
    static Values& Program();

    static constexpr int CheckId(int box) { return box == 0 ? FirstCheck : 1002 + box; }
    static constexpr int SwatchId(int box) { return FirstSwatch + box; }

    explicit uiFitVectorsForm(KorvaneCadDoc* document);
    ~uiFitVectorsForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // The trace (the trace button).
    void Trace();

    // The bitmap or the outline the form traces now; none when the selection holds neither.
    kcCadBitmap* SelectedBitmap() const;
    kcCadToolpathOutline* SelectedOutline() const;
    int GetColourCount() const { return m_colourCount; }
    const trace::ColourTable& GetColourTable() const { return m_table; }
    bool HasTraceToTakeBack() const { return m_takeBack; }
    // The checked boxes of the window, bit i box i.
    std::uint32_t CheckedBoxes() const;

    // A bitmap's stored values into the program-wide ones and the boxes, and back.
    void LoadBitmapValues(kcCadBitmap& bitmap);
    void StoreBitmapValues(kcCadBitmap& bitmap) const;

protected:
    void Changed() override;

private:
    void ReadSettings();
    void WriteSettings() const;
    void SetUpModeSlider();
    void ReadModeSlider();
    void RefreshSliders();
    void ResetColourState();
    void OnSelectionTimer();
    void OnClose();
    // The preview of colour mode; the reduced palette copied, the checked colours painted.
    void PreviewColours(kcCadBitmap& bitmap);
    void HideColourControls();
    void SetButtons(bool enabled);
    void Redraw(bool erase);
    // The last bitmap previewed, when no longer selected, shown with its own faded palette again.
    void RestorePreviewed();

    KorvaneCadDoc* m_document;
    int m_colourCount = 0;
    trace::ColourTable m_table;
    trace::Palette m_palette{};       // the image's palette after the reduction
    trace::Palette m_linkedPalette{}; // the same with the checked colours in the link colour
    GUID m_shownBitmap{};
    GUID m_previewed{}; // the bitmap whose shown palette the form last changed
    bool m_takeBack = false;
    GUID m_traceUndo{}; // the newest undo record after the last trace

    bool m_initialised = false;
    bool m_tracing = false;
    int m_timer = 0;
};
