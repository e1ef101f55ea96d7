#pragma once
// uiKinectWizardDialog: the depth-camera wizard (template 674), one for the program, shown in a
// floating tool window. Loading a capture makes up to three components: "Kinect Data" from the
// first depth frame, "Kinect Texture" from the colour image and, with Shift held, an invisible
// "Kinect Single Frame" from the second depth frame. The user then draws measuring lines from a
// feature of the depth component to the same feature of the texture; each gives an alignment
// point for the vertical direction, the horizontal one or both. Apply resamples the texture's rows
// and columns through the curves these points define and adds the result as "Mapped Texture",
// over the depth component. Further buttons hand the components to sculpting, smoothing and the
// inside/outside trimming.
//
// The arithmetic (the alignment fractions, the curve's points, the row and column passes and the
// arrangement) is free functions here, tested by table. A texture grid of one row or column is
// copied as it is: the passes divide by the rows less one and the columns less one.

#include <string>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "platform/Guid.h"
#include "view2d/kcMeasureTool.h"

class KorvaneCadDoc;
class cmMeshModel;
class cmObjectNode;
class utCurveInterpolator;
struct utDialogTemplate;

struct KinectAlignmentPoint {
    double startX = 0, startY = 0; // on the depth component
    double endX = 0, endY = 0;     // on the texture component
    double depthFraction = 0, textureFraction = 0;
};

// The points a direction's curve runs through, x the depth fraction and y the texture fraction:
// (0, 0), the points sorted by texture fraction (the first left out when its texture fraction is
// 0 or less), then (1, 1).
std::vector<gePoint2> AlignmentCurvePoints(std::vector<KinectAlignmentPoint> points);
// That polyline sampled at the step 0.001; its value at t is the texture fraction for the depth
// fraction t.
utCurveInterpolator AlignmentCurve(const std::vector<KinectAlignmentPoint>& points, double tolerance);

// A line from start to end, between the depth component's extent D and the texture's T, as the
// alignment points of the mode (1 vertical, 2 horizontal, 3 both) appended to the lists. A start
// outside D with the end inside D and the start inside T is taken with its ends swapped. False,
// nothing appended, for a line that does not join them or a mode out of range.
bool AddAlignmentPoints(gePoint2 start, gePoint2 end, const geBox2& depth, const geBox2& texture, int mode,
                        std::vector<KinectAlignmentPoint>& vertical, std::vector<KinectAlignmentPoint>& horizontal);

// The row pass: row r of target becomes row trunc(value(r / (H - 1)) x (H - 1)) of source, kept
// within the rows; the column pass likewise over columns. A grid of one row (column) is copied.
// False for grids of different sizes.
bool MapTextureRows(const cmMeshModel& source, const utCurveInterpolator& curve, cmMeshModel& target);
bool MapTextureColumns(const cmMeshModel& source, const utCurveInterpolator& curve, cmMeshModel& target);

// Where the texture's and the depth component's previews go on the material block of M: the
// vertical margin and the gap between and beside the two.
struct KinectArrangement {
    gePoint2 textureOffset;
    gePoint2 depthOffset;
};
KinectArrangement ArrangeKinectComponents(double materialWidth, double materialHeight, double textureWidth,
                                          double textureHeight);

class uiKinectWizardDialog : public utTaskPanelDlg, public kcMeasureToolMonitor {
public:
    enum Control : int {
        Cancel = 2,
        MeasureVertical = 1026,
        MeasureHorizontal = 1027,
        MeasureBoth = 1028,
        Load = 2014,
        NoAction = 2015,
        VerticalCount = 2016,
        HorizontalCount = 2017,
        ApplyMap = 2018,
        Heading1 = 2019,
        Heading2 = 2020,
        Heading3 = 2021,
        SculptDepth = 2022,
        SmoothDepth = 2023,
        Heading4 = 2024,
        SculptTexture = 2025,
        TrimTexture = 2026,
        ClearPoints = 2028,
    };
    static constexpr int kImage = 680;
    static constexpr int kMeasureCursor = 679;
    static constexpr unsigned kTextCannotMake = 376;
    static constexpr unsigned kInformationStyle = 128;
    static constexpr float kSamplesPerInch = 15.0f;
    static constexpr int kFade = 23;
    static constexpr const char* kLoadFailed = "Failed to load Kinect data from file\n\n";
    static constexpr const char* kDepthName = "Kinect Data";
    static constexpr const char* kTextureName = "Kinect Texture";
    static constexpr const char* kSingleFrameName = "Kinect Single Frame";
    static constexpr const char* kMappedName = "Mapped Texture";
    static constexpr int kTemplateId = 674;
    static utDialogTemplate Template();

    explicit uiKinectWizardDialog(KorvaneCadDoc* document);
    ~uiKinectWizardDialog() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;

    bool LoadCapture(const std::string& path);
    bool AddAlignment(const gePoint2& start, const gePoint2& end, int mode);
    cmObjectNode* ApplyMapping(cmObjectNode* depth, cmObjectNode* texture,
                               const std::vector<KinectAlignmentPoint>& vertical,
                               const std::vector<KinectAlignmentPoint>& horizontal);
    void ArrangeComponents();
    void ClearMarkers();
    void ClearAlignment();
    void StartMeasuring(int mode);

    // kcMeasureToolMonitor
    void OnMeasureChanged(kcMeasureTool* tool) override;

    const std::vector<KinectAlignmentPoint>& GetVerticalPoints() const { return m_vertical; }
    const std::vector<KinectAlignmentPoint>& GetHorizontalPoints() const { return m_horizontal; }
    const std::vector<GUID>& GetMarkers() const { return m_markers; }
    int GetMeasuringMode() const { return m_mode; }
    cmObjectNode* GetDepthNode() const { return Node(m_depthId); }
    cmObjectNode* GetTextureNode() const { return Node(m_textureId); }
    cmObjectNode* GetSingleFrameNode() const { return Node(m_singleFrameId); }
    cmObjectNode* GetMappedNode() const { return Node(m_mappedId); }

private:
    cmObjectNode* Node(const GUID& id) const;
    void OnLoad();
    void OnApply();
    // The document's selection emptied and the node's preview selected; false without either.
    bool SelectPreview(cmObjectNode* node, bool clear);
    void AddMarker(const gePoint2& point);

    KorvaneCadDoc* m_document;
    GUID m_singleFrameId = GUID::Null();
    GUID m_depthId = GUID::Null();
    GUID m_textureId = GUID::Null();
    GUID m_mappedId = GUID::Null();
    int m_mode = 0;
    std::vector<KinectAlignmentPoint> m_vertical;
    std::vector<KinectAlignmentPoint> m_horizontal;
    std::vector<GUID> m_markers;
};
