#pragma once
// The ids of the controls that the toolpath forms' templates share, each set declared once with
// the section of the templates that holds those controls, so that a form's own list names only
// the controls that are its own. The sets are plain ints, so that a list may mix a form's ids with
// the shared ones.

// The tool caption of a form: the label that names the tool (its tooltip the tool's group) and the
// buttons that select and edit it.
struct uiToolControls {
    int text, select, edit;
};

// The end of every toolpath form's template: Calculate and Close, the toolpath's name and the
// labels of its safe Z and home position.
struct uiToolpathEndIds {
    static constexpr int CalculateButton = 1, CloseButton = 2, ToolpathName = 1047, HomePosition = 1054, SafeZ = 1058;
};

// The depths section: its bold title, the start and cut depth fields and their units labels.
struct uiDepthSectionIds {
    static constexpr int StartUnits = 1085, StartDepth = 1182, CutDepth = 1183, CutUnits = 1184, TitleDepths = 1185;
};

// The tool section: its bold title, the tool's label and the buttons that select and edit it.
struct uiToolSectionIds {
    static constexpr int SelectTool = 1177, EditTool = 1178, TitleTool = 1187, ToolText = 1188;
    static constexpr uiToolControls kToolControls{ToolText, SelectTool, EditTool};
};

// The clearance strategy of the pocket and 3D finishing templates: offset or raster passes, the
// raster angle, and the cut direction with its caption.
struct uiClearanceStrategyIds {
    static constexpr int DirectionZero = 1194, DirectionOne = 1195, DirectionCaption = 1196, StrategyOffset = 1454,
                         StrategyRaster = 1455, RasterAngleCaption = 1456, RasterAngle = 1457,
                         RasterUnitsCaption = 1458;
};
