#pragma once
// uiVectorBoundaryForm: new vectors around the selection (the document's command 33691): the
// outline of the union of the selected vectors or their convex hull, optionally offset outwards.
// Shown in a toolbox other than the drawing one (the modelling toolbox) it outlines the selected
// components instead, from the heights they give. With Ctrl held on Calculate, gaps narrower than
// twice ten times the first vector's tolerance are bridged.
//
// One Calculate that made vectors is one undo step (1003) which also brings back the selection;
// the new vectors are the selection after it. Settings, section "VectorBoundary":
// "OffsetBoundary", "OffsetDistance" (its absolute value, in the job's units), "ConvexBoundary";
// read by the constructor, written after every Calculate that made vectors and when the form goes.

#include <memory>

#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
class kdContourGroup;
struct utDialogTemplate;

class uiVectorBoundaryForm : public uiDrawingPanelDialog {
public:
    enum Control : int {
        CalculateButton = 1,
        CloseButton = 2,
        ConvexCheck = 1448,
        Distance = 1014,
        Units = 1061,
        OffsetCheck = 2383,
    };
    static constexpr int kTemplateId = 2380;
    static constexpr int kUndoName = 1003;
    static constexpr int kVectorUndoName = 804;
    static constexpr const char* kSection = "VectorBoundary";
    static utDialogTemplate Template();

    // componentMode: the form shows in a toolbox other than the drawing one.
    uiVectorBoundaryForm(KorvaneCadDoc* document, bool componentMode);
    ~uiVectorBoundaryForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void Calculate();

    bool IsComponentMode() const { return m_componentMode; }
    bool GetOffsetBoundary() const { return m_offsetBoundary; }
    double GetOffsetDistance() const { return m_offsetDistance; }
    bool GetConvexBoundary() const { return m_convexBoundary; }

    // The boundary of the group: with convex clear, the outlines of the union (gaps narrower than
    // twice the gap distance closed when it is above 0), else, or when the union gives nothing,
    // the one convex hull. None for an empty group or when nothing results.
    static std::unique_ptr<kdContourGroup> BoundaryOf(const kdContourGroup& group, bool convex, double gap);
    // Each contour offset outwards by the distance on its own, the outermost contours of each
    // result kept; none when any offset fails.
    static std::unique_ptr<kdContourGroup> OffsetOutwards(const kdContourGroup& boundary, double distance);

private:
    std::unique_ptr<kdContourGroup> SourceContours();
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);

    KorvaneCadDoc* m_document;
    bool m_componentMode;
    bool m_offsetBoundary = true;
    double m_offsetDistance = 0.0;
    bool m_convexBoundary = false;
};
