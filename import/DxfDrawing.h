#pragma once
// A DXF drawing held in memory as the vectoriser needs it: the layer table, the blocks and the
// entities of model space, each entity with its layer and extrusion direction. ReadDxfDrawing
// fills one from a stream through dxflib; the DWG route hands the same reader the DXF text its
// node script writes.
//
// Two reads: the strict one fails at the first entity holding a value that is not a finite
// number, a value beyond 1e12 or a radius of 0 or less; the lenient one drops each such entity
// with one audit report. Both fail on a stream that ends before the file's end marker and on a
// binary DXF file (which dxflib would read as an empty drawing). Texts arrive as UTF-8: those of
// files up to R2004 are converted from the code page the header names.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct DxfPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct DxfVertex {
    DxfPoint point;
    double bulge = 0.0;
};

struct DxfHatchEdge {
    int type = 1; // 1 line, 2 circular arc
    DxfPoint start, end;
    DxfPoint centre;
    double radius = 0.0, startAngle = 0.0, endAngle = 0.0; // degrees
    bool anticlockwise = true;
};

struct DxfEntity {
    enum Kind {
        Line,
        Circle,
        Arc,
        LwPolyline, // and 2D POLYLINE: vertices with bulges
        Polyline3d,
        Face, // 3DFACE, SOLID, TRACE: the corners in drawing order
        Ellipse,
        Spline,
        Text,
        MText,
        Hatch,
        Insert,
    };
    Kind kind = Line;
    std::string layer;
    DxfPoint normal{0.0, 0.0, 1.0};

    // Line: a, b. Circle, Arc: a centre (object coordinates), radius, angles in degrees.
    // Ellipse: a centre, b major axis end (relative), ratio, parameters start and end (radians).
    // Text, MText, Insert: a insertion point; angle degrees; radius the text height.
    DxfPoint a, b;
    double radius = 0.0;
    double startAngle = 0.0, endAngle = 0.0;
    double ratio = 1.0;
    double elevation = 0.0;
    bool closed = false;
    std::vector<DxfVertex> vertices; // polylines, face corners, spline control points
    std::vector<double> knots, weights;
    int degree = 3;
    // Spline: the points a spline without control points passes through, and its end tangents
    // (a zero tangent is none given).
    std::vector<DxfPoint> fitPoints;
    DxfPoint startTangent, endTangent;
    std::string text, style;
    // Texts: where the point lies on the text's box. Column 0 left, 1 centre, 2 right; row 0 the
    // first baseline, 1 bottom, 2 middle, 3 top.
    int alignColumn = 0, alignRow = 0;
    std::vector<DxfHatchEdge> edges;
    // Insert: the block, scale, columns and rows with their spacing.
    std::string block;
    DxfPoint scale{1.0, 1.0, 1.0};
    int columns = 1, rows = 1;
    double columnSpacing = 0.0, rowSpacing = 0.0;
};

struct DxfBlock {
    std::string name;
    DxfPoint base;
    std::vector<DxfEntity> entities;
};

struct DxfLayer {
    std::string name;
    int colourIndex = 7;     // the standard table's index (its sign only says whether the layer is off)
    int32_t trueColour = -1; // 0xRRGGBB when the file gives one
};

// One entity a lenient read left out, or one fact worth telling the user, as the audit dialog
// lists them.
struct odaAuditReport {
    bool error = true; // false: an information
    std::string name, value, validation, defaultValue;
};

struct DxfDrawing {
    std::vector<DxfLayer> layers;
    std::vector<DxfBlock> blocks;
    std::vector<DxfEntity> entities; // model space
    // Text styles: name and font file.
    std::vector<std::pair<std::string, std::string>> styles;
    std::string version;  // $ACADVER
    std::string codePage; // $DWGCODEPAGE
    int units = 0;        // $INSUNITS: 0 none named, 1 inches, 4 millimetres, ...

    const DxfBlock* FindBlock(const std::string& name) const;
};

struct DxfReadResult {
    enum Status { Read, Failed, Binary };
    Status status = Failed;
    std::string why; // what made a strict read fail, or the stream unreadable
};

// Reads the stream (the whole of a DXF file) into the drawing. lenient: drop damaged entities,
// each with one report, in place of failing.
DxfReadResult ReadDxfDrawing(std::istream& in, bool lenient, DxfDrawing& drawing, std::vector<odaAuditReport>& reports);

// The first pass of ReadDxfDrawing alone, before dxflib sees the text: false, with why, when the
// read must fail (a damaged group code, a line longer than dxflib reads, no end marker, or a strict
// read's damaged entity); else kept holds the text dxflib is to read, every line of it within what
// dxflib reads and every count it sizes a buffer from within the groups of its entity.
bool CheckDxfText(const std::string& text, bool lenient, std::string& kept, std::vector<odaAuditReport>& reports,
                  std::string& why);

// Whether a group of an entity of that type is a count dxflib sizes a buffer from: vertices,
// knots, control and fit points, loops and edges.
bool IsDxfSizingCount(std::string_view type, int code);

// True when the bytes open as a binary DXF file ("AutoCAD Binary DXF", CR, LF, SUB, NUL).
bool IsBinaryDxf(const char* bytes, size_t size);

// The length of one drawing unit of $INSUNITS in millimetres; 0 for none named or a code DXF does
// not define.
double DxfUnitMillimetres(int units);
// The name of a drawing unit of $INSUNITS ("inches", "millimetres", ...); empty for none.
std::string DxfUnitName(int units);

// The colour of a layer as the job keeps it: red + 256 x green + 65536 x blue of the true colour,
// else of the standard 256-colour table's entry; white is 0.
int32_t DxfLayerColour(const DxfLayer& layer);
