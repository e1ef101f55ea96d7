#pragma once
// uiPasteAlongVectors: the drawing-toolbox form that places copies of one object at regular steps
// along vectors (the document's command 33144). The object is the first selected object or a new
// circle of a given diameter; the vectors are the other selected objects (vectors, or groups made
// only of vectors). Copies are spaced by a distance (optionally evened out over the vector) or by
// a number per vector, optionally turned to follow the vector and put on a new layer, and the run
// can start from each vector's end. The object is copied once to the clipboard and pasted for
// every copy, so it keeps everything it carries. One Apply is one undo step (510); applying again
// while that step is still the newest replaces it.
//
// Settings, section "uiPasteAlongVectors": "CopyObject", "CircleDiaMM" or "CircleDiaInch",
// "UseDistance", "DistanceMM" or "DistanceInch", "EvenSpacing", "NumCopies", "AlignCopies",
// "CreateOnNewLayer". The lengths are kept per unit; the bare "CircleDia" and "Distance" of
// older settings are read only while the key of the job's unit is missing.

#include <cstdint>
#include <vector>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

class KorvaneCadDoc;
class kcCadContour;
class kcCadObject;
class kcPasteCopyRun;
struct utDialogTemplate;

class uiPasteAlongVectors : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        ApplyButton = 1,
        CloseButton = 2,
        AlignCheck = 1000,
        Distance = 1014,
        NumCopies = 1015,
        CircleDia = 1016,
        DistanceUnits = 1123,
        CircleUnits = 1124,
        Caption = 1330,
        DistanceRadio = 1486,
        CountRadio = 1487,
        CountSpin = 1523,
        EvenCheck = 1525,
        NewLayerCheck = 1526,
        ObjectRadio = 1527,
        CircleRadio = 1528,
        CircleLabel = 1529,
        ObjectLabel = 1530,
        ReverseCheck = 1531,
    };
    static constexpr int kTemplateId = 458;
    static constexpr int kUndoName = 510;
    static constexpr const char* kSection = "uiPasteAlongVectors";
    static utDialogTemplate Template();

    explicit uiPasteAlongVectors(KorvaneCadDoc* document);
    ~uiPasteAlongVectors() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void Apply();
    // The selection fits the mode: an object to copy (in object mode) and vectors.
    bool IsSelectionValid() const;

    bool IsBusy() const { return m_busy != 0; }
    double GetDistance() const { return m_distance; }
    double GetCircleDiameter() const { return m_circleDia; }
    int GetNumCopies() const { return m_numCopies; }

protected:
    void Changed() override;

private:
    // The copies along one vector; false when a paste gave nothing (every vector stops then).
    bool CopiesAlong(kcPasteCopyRun& run, kcCadContour& vector, const gePoint2& reference);
    bool CopiesAlongObject(kcPasteCopyRun& run, kcCadObject& object, const gePoint2& reference);
    // The copies the settings make along the vector or the group's vectors.
    int64_t CountCopies(kcCadObject& object) const;
    void OnSpin(int delta);
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);

    KorvaneCadDoc* m_document;
    bool m_copyObject = true;
    double m_circleDia;
    bool m_useDistance = true;
    double m_distance;
    bool m_evenSpacing = true;
    int m_numCopies = 6;
    bool m_alignCopies = true;
    bool m_newLayer = true;
    bool m_reverse = false;
    bool m_fieldsValid = true;
    GUID m_lastUndo{};
    uint8_t m_busy = 0;
};
