#pragma once
// The vectoriser of the DXF and DWG imports: walks the entities of a drawing's model space and
// hands the geometry receiver (OdGiConveyorGeometryDumper.h) its primitives, in world coordinates
// of the drawing:
//   LWPOLYLINE and 2D POLYLINE: a polyline with bulges; CIRCLE and ARC: by centre, radius and
//   normal; LINE and 3D POLYLINE: simplified polylines; 3DFACE, SOLID and TRACE: shells;
//   ELLIPSE, SPLINE, TEXT and MTEXT: simplified polylines within the deviation (a spline of fit
//   points alone as the cubic through them that CAD programs build; texts in the
//   style's font, else DejaVu Sans); HATCH: skipped while "IgnoreHatching" is set, else its edges;
//   INSERT: its block with the insert's transform (scale, rotation, columns and rows), nested to
//   a depth of 16, entities on layer "0" taking the insert's layer. A scale that is not uniform
//   turns circles, arcs and bulges into polylines within the deviation.
//
// A walk that would hand on more than its budget of entities and points fails (arrays of nested
// inserts multiply). A strict walk fails at an insert of a missing block, of a block that inserts
// itself, or one nested deeper than 16; a lenient walk leaves each such insert out with one audit report, and a
// missing block also asks the user whether to go on (the "Warning!" box; No fails the walk).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/DxfDrawing.h"

class OdGiConveyorGeometryDumper;
class txtTtfFont;

// The process-wide flag of the setting "IgnoreHatching" (section "DxfDwgReader"), read at every
// import; true at program start.
inline bool odaIgnoreHatching = true;

class ExSimpleView {
public:
    // deviation: the largest distance of a simplified polyline from its curve.
    // workBudget: the most entities and curve points the walk hands on; beyond it the walk fails.
    ExSimpleView(const DxfDrawing& drawing, OdGiConveyorGeometryDumper& dumper, double deviation, bool lenient,
                 std::vector<odaAuditReport>& reports, size_t workBudget = kWorkBudget);

    // Vectorises every entity of model space; false when a strict walk met a faulty insert, the
    // budget ran out, or the user answered No to a warning.
    bool Update();
    ~ExSimpleView();
    ExSimpleView(const ExSimpleView&) = delete;
    ExSimpleView& operator=(const ExSimpleView&) = delete;
    const std::string& Failure() const { return m_failure; }
    // The length of a drawing unit in the job's units: the whole drawing is scaled by it.
    void SetDrawingScale(double scale) { m_scale = scale; }

    static constexpr int kMaxInsertDepth = 16;
    // Five million: far beyond a real drawing, within what a job can hold.
    static constexpr size_t kWorkBudget = 5000000;

private:
    struct Context;
    // False when the walk must end.
    bool Draw(const DxfEntity& entity, const Context& context);
    bool DrawInsert(const DxfEntity& entity, const Context& context);
    void DrawText(const DxfEntity& entity, const Context& context);
    // Counts work against the budget: false, with the failure, when it is spent.
    bool Spend(size_t work);
    // A refused insert: false when the walk must end.
    bool Refuse(const DxfEntity& entity, const std::string& value, const std::string& validation, bool warn);

    const DxfDrawing& m_drawing;
    OdGiConveyorGeometryDumper& m_dumper;
    double m_deviation;
    bool m_lenient;
    std::vector<odaAuditReport>& m_reports;
    std::string m_failure;
    std::vector<std::string> m_blockStack;
    size_t m_work = 0;
    // The text fonts by face name, made on first use.
    std::map<std::string, std::unique_ptr<txtTtfFont>> m_fonts;
    size_t m_budget;
    double m_scale = 1.0;
};
