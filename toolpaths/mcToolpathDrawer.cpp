#include "toolpaths/mcToolpathDrawer.h"

#include <cmath>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDicedPanel.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

mcMoveDisplayFlags& GetMoveDisplayFlags()
{
    static mcMoveDisplayFlags flags;
    return flags;
}

namespace {

gePoint3 Flat(const mcMovePoint4& p) { return {p.x, p.y, p.z}; }

void DrawLine(IKorvaneGraphicsView& view, int32_t colour, const gePoint3& a, const gePoint3& b)
{
    const gePoint3 points[2] = {a, b};
    view.SetColour(colour);
    view.DrawPolyline3(points, 2);
}

// The moves' painter: a feed polyline kept open across feeds, every other kind drawn at once,
// flat or wrapped round the rotary axis.
class MovePainter {
public:
    MovePainter(IKorvaneGraphicsView& view, std::vector<gePoint3>& feeds)
        : m_view(view), m_feeds(feeds), m_wrapped(GetRotaryWrapState().IsActive())
    {
        m_feeds.clear();
    }

    void FlushFeeds()
    {
        if (m_feeds.size() >= 2) {
            m_view.SetColour(kFeedColour);
            m_view.DrawPolyline3(m_feeds.data(), static_cast<int>(m_feeds.size()));
        }
        m_feeds.clear();
    }
    size_t FeedCount() const { return m_feeds.size(); }

    void Line(int32_t colour, const mcMovePoint4& a, const mcMovePoint4& b)
    {
        if (!m_wrapped) {
            DrawLine(m_view, colour, Flat(a), Flat(b));
            return;
        }
        m_line.clear();
        AppendWrappedMove(a, b, m_line);
        m_view.SetColour(colour);
        m_view.DrawPolyline3(m_line.data(), static_cast<int>(m_line.size()));
    }

    void Feed(const mcMovePoint4& a, const mcMovePoint4& b)
    {
        if (!m_wrapped) {
            if (m_feeds.empty())
                m_feeds.push_back(Flat(a));
            m_feeds.push_back(Flat(b));
            return;
        }
        m_line.clear();
        AppendWrappedMove(a, b, m_line);
        // The polyline already ends where this feed starts.
        const size_t from = m_feeds.empty() ? 0 : 1;
        m_feeds.insert(m_feeds.end(), m_line.begin() + static_cast<std::ptrdiff_t>(from), m_line.end());
        if (m_feeds.size() > kWrappedPolylineLimit) {
            const gePoint3 last = m_feeds.back();
            FlushFeeds();
            m_feeds.push_back(last);
        }
    }

private:
    IKorvaneGraphicsView& m_view;
    std::vector<gePoint3>& m_feeds;
    std::vector<gePoint3> m_line;
    bool m_wrapped;
};

bool DrawThroughTile(mcToolpath& toolpath, IKorvaneGraphicsView* view, mcDicedPanelManager& tiles, mcDicedPanel& panel,
                     gePoint3* carry)
{
    mcToolpathDrawer drawer(view);
    panel.SetOutput(tiles.IsPreviewInPlace() ? mcDicedPanel::PreviewInPlace : mcDicedPanel::PreviewMoved, &drawer);
    mcToolpathInfo info;
    bool ok = toolpath.SetOutputInfo(info) && panel.Begin(&info, &toolpath, nullptr);
    // The tool comes from where the toolpath before it left the tile, not from home.
    if (ok && carry && !carry->isUnset()) {
        gePoint3 from = *carry;
        if (panel.GetShiftMoves()) {
            from.x += panel.GetOffset().x;
            from.y += panel.GetOffset().y;
        }
        drawer.SetPen(from);
    }
    if (ok)
        ok = toolpath.Output(&panel, true, nullptr);
    // The pen is where the tile left the tool, in the tile's own frame while it is shifted.
    const gePoint3 pen = drawer.GetPen();
    panel.End();
    if (carry && carry->x != geUnset && panel.GetEmittedCount() > 0 && pen.x != geUnset) {
        gePoint3 last = pen;
        if (panel.GetShiftMoves()) {
            last.x -= panel.GetOffset().x;
            last.y -= panel.GetOffset().y;
        }
        last.z = std::max(last.z, toolpath.GetPosData().GetSafeZ());
        *carry = last;
    }
    panel.SetOutput(mcDicedPanel::Detached, nullptr);
    return ok;
}

} // namespace

void AppendWrappedMove(const mcMovePoint4& a, const mcMovePoint4& b, std::vector<gePoint3>& out)
{
    const RotaryWrapState& state = GetRotaryWrapState();
    float s[4] = {a.x, a.y, a.z, a.a};
    float e[4] = {b.x, b.y, b.z, b.a};
    WrapToRotary(s);
    WrapToRotary(e);
    // Along the axis: Y when X is wrapped, X when Y is.
    const int along = state.axis == 1 ? 1 : 0;
    const int steps = static_cast<int>(std::trunc(2.0 * std::fabs(double(e[3]) - s[3]) + 0.5)) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double axial = s[along] + (e[along] - s[along]) * t;
        const double angle = (s[3] + (e[3] - s[3]) * t) * geDegToRad;
        const double r = s[2] + (e[2] - s[2]) * t;
        if (state.axis == 1)
            out.emplace_back(r * std::sin(angle), axial, r * std::cos(angle));
        else
            out.emplace_back(axial, -r * std::cos(angle), r * std::sin(angle));
    }
}

bool mcDrawToolpathMoves(mcToolpath& toolpath, IKorvaneGraphicsView* view, gePoint3* carry)
{
    if (!view)
        return false;
    if (mcDicedPanelManager* tiles = mcToolpathManager::Get().GetDicedPanelManager(false);
        tiles && tiles->IsEnabled()) {
        if (mcDicedPanel* panel = tiles->GetCurrentPanelObject())
            return DrawThroughTile(toolpath, view, *tiles, *panel, carry);
    }

    const uint8_t* record = toolpath.GetMoves();
    if (!record)
        return true;
    const mcMoveDisplayFlags& flags = GetMoveDisplayFlags();
    const mcToolpathPosData& pos = toolpath.GetPosData();
    const double safeZ = pos.GetSafeZ();
    const double startZ = pos.GetStartZ(0.0);
    MovePainter painter(*view, toolpath.DrawingScratch());
    const mcMoveAbilities abilities{false, false, true};

    bool havePrevious = false;
    mcMovePoint4 previous;
    int32_t previousType = -1;
    for (; record && !IsEndRecord(GetRecordType(record)); record = NextMoveRecord(record, abilities)) {
        const int32_t type = GetRecordType(record);
        const int32_t base = type & ~mrRotaryFlag;
        mcMovePoint4 end = GetRecordEnd(record);
        const mcMovePoint4 from = havePrevious ? previous : GetRecordStart(record);
        switch (base) {
        case mrRunStart:
        case mrRunEnd: painter.FlushFeeds(); break;
        case mrRapid:
            if ((previousType & ~mrRotaryFlag) == mrFeed)
                painter.FlushFeeds();
            if (flags.rapids)
                painter.Line(kRapidColour, from, end);
            break;
        case mrFeed: painter.Feed(from, end); break;
        case mrPlunge: {
            painter.FlushFeeds();
            mcMovePoint4 top = from;
            const bool vertical = std::fabs(from.x - end.x) < 0.00001f && std::fabs(from.y - end.y) < 0.00001f;
            if (safeZ > startZ && vertical && startZ < from.z) {
                top.z = static_cast<float>(startZ);
                if (flags.rapids)
                    painter.Line(kRapidColour, from, top);
            }
            if (flags.plunges)
                painter.Line(kPlungeColour, top, end);
            break;
        }
        case mrRetract:
            painter.FlushFeeds();
            if (flags.retracts)
                painter.Line(kRetractColour, from, end);
            break;
        case mrStart:
            if (carry && carry->x != geUnset && carry->y != geUnset && carry->z != geUnset)
                end = {static_cast<float>(carry->x), static_cast<float>(carry->y), static_cast<float>(carry->z), end.a};
            break;
        case mrDrillBankBegin: {
            painter.FlushFeeds();
            const mcMovePoint4 third{ReadMoveField<float>(record, mcMoveField::GroupThird),
                                     ReadMoveField<float>(record, mcMoveField::GroupThird + 4),
                                     ReadMoveField<float>(record, mcMoveField::GroupThird + 8), 0.0f};
            if (flags.plunges)
                painter.Line(kPlungeColour, from, third);
            if (flags.retracts)
                painter.Line(kRetractColour, third, from);
            break;
        }
        default: break;
        }
        previous = end;
        havePrevious = true;
        previousType = type;
    }
    if ((previousType & ~mrRotaryFlag) == mrFeed)
        painter.FlushFeeds();
    return true;
}

bool mcDrawToolpathRuns(mcToolpath& toolpath, IKorvaneGraphicsView* view)
{
    if (!view)
        return false;
    std::vector<gePoint3>& run = toolpath.DrawingScratch();
    run.clear();
    const auto drawRun = [&](size_t fewest) {
        if (run.size() >= fewest) {
            view->SetColour(kFeedColour);
            view->DrawStyledPolyline3(run.data(), kRunLineStyle, static_cast<int>(run.size()));
        }
        run.clear();
    };
    const mcMoveAbilities abilities{false, false, false};
    for (const uint8_t* record = toolpath.GetMoves(); record && !IsEndRecord(GetRecordType(record));
         record = NextMoveRecord(record, abilities)) {
        switch (GetRecordType(record) & ~mrRotaryFlag) {
        case mrFeed:
            if (run.empty())
                run.push_back(Flat(GetRecordStart(record)));
            run.push_back(Flat(GetRecordEnd(record)));
            break;
        case mrPlunge: drawRun(2); break;
        case mrRetract: drawRun(2); break;
        default: break;
        }
    }
    return true;
}

bool mcToolpathDrawer::Begin(mcToolpathInfo* info, mcToolpath*, utParameterList*)
{
    m_info = info;
    m_lastKind = 9;
    if (info)
        m_pen = {info->m_posData.GetHomeX(), info->m_posData.GetHomeY(), info->m_posData.GetHomeZ()};
    return true;
}

int mcToolpathDrawer::StartToolpath(mcToolpathInfo* info)
{
    m_info = info;
    return 0;
}

bool mcToolpathDrawer::Move(const mcOutputMove& move, bool, const mcTool*)
{
    if (!m_view)
        return false;
    int32_t colour;
    switch (move.kind) {
    case omRapid: colour = kRapidColour; break;
    case omFeed: colour = kFeedColour; break;
    case omPlunge: colour = kPlungeColour; break;
    case omRetract: colour = kRetractColour; break;
    case omDwell: colour = -1; break;
    default: return false;
    }
    const gePoint3 end{move.x, move.y, move.z};
    if (colour >= 0 && m_pen.x != geUnset) {
        m_segment[0] = m_pen;
        m_segment[1] = end;
        m_view->SetColour(colour);
        m_view->DrawPolyline3(m_segment, 2);
    }
    m_pen = end;
    m_lastKind = move.kind;
    return true;
}

bool mcToolpathDrawer::End()
{
    m_info = nullptr;
    m_view = nullptr;
    return true;
}

void mcToolpathDrawer::SetPen(const gePoint3& point)
{
    if (point.x != geUnset && point.y != geUnset && point.z != geUnset)
        m_pen = point;
}
