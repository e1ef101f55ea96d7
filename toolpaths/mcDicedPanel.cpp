// The tile's borders, its stored form and the filter that cuts moves down to the tile.
#include "toolpaths/mcDicedPanel.h"

#include <cmath>

#include "foundation/ge/geArchive.h"

CALVORA_IMPLEMENT_SERIAL(mcDicedBorders, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(mcDicedPanel, mcToolpathOutput, 1)

// ---- borders --------------------------------------------------------------------------------

mcDicedBorders::mcDicedBorders(double left, double right, double top, double bottom, double columnOverlap,
                               double rowOverlap)
    : Left(left), Right(right), Top(top), Bottom(bottom), ColumnOverlap(columnOverlap), RowOverlap(rowOverlap),
      UseLeft(true), UseRight(true), UseTop(true), UseBottom(true), UseColumnOverlap(true), UseRowOverlap(true)
{
}

bool mcDicedBorders::operator==(const mcDicedBorders& o) const
{
    return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom &&
           ColumnOverlap == o.ColumnOverlap && RowOverlap == o.RowOverlap && UseLeft == o.UseLeft &&
           UseRight == o.UseRight && UseTop == o.UseTop && UseBottom == o.UseBottom &&
           UseColumnOverlap == o.UseColumnOverlap && UseRowOverlap == o.UseRowOverlap;
}

void mcDicedBorders::Serialize(Archive& ar)
{
    bool* flags[] = {&UseLeft, &UseRight, &UseTop, &UseBottom, &UseColumnOverlap, &UseRowOverlap};
    if (ar.IsStoring()) {
        ar << ArchiveVersion << Left << Right << Top << Bottom << ColumnOverlap << RowOverlap;
        for (bool* flag : flags)
            ar << static_cast<uint8_t>(*flag ? 1 : 0);
        return;
    }
    uint32_t version = 0;
    ar >> version;
    if (version > static_cast<uint32_t>(ArchiveVersion))
        ThrowWrongVersion("mcDicedBorders::Serialize");
    ar >> Left >> Right >> Top >> Bottom >> ColumnOverlap >> RowOverlap;
    if (version < 2)
        return;
    for (bool* flag : flags) {
        uint8_t byte = 0;
        ar >> byte;
        *flag = byte != 0;
    }
}

// ---- panel ----------------------------------------------------------------------------------

mcDicedPanel::mcDicedPanel() { ResetClipping(); }

mcDicedPanel::mcDicedPanel(const std::string& name, const geBox2& box, const mcDicedBorders* borders)
    : Name(name), Box(box)
{
    if (borders)
        Borders = *borders;
    if (!Box.isUnset()) {
        Offset = gePoint2(-Box.min.x, -Box.min.y);
        ExtendedBox = Box;
        if (Borders.UseLeft)
            ExtendedBox.min.x -= Borders.Left;
        if (Borders.UseBottom)
            ExtendedBox.min.y -= Borders.Bottom;
        if (Borders.UseRight)
            ExtendedBox.max.x += Borders.Right;
        if (Borders.UseTop)
            ExtendedBox.max.y += Borders.Top;
    }
    ResetClipping();
}

void mcDicedPanel::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << Name;
    } else {
        int32_t version = 0;
        ar >> version;
        if (version != ArchiveVersion)
            ThrowWrongVersion("mcDicedPanel::Serialize");
        ar >> Name;
    }
    SerializeGeBox2(ar, Box);
    Borders.Serialize(ar);
    SerializeGePoint2(ar, Offset);
    SerializeGeBox2(ar, ExtendedBox);
}

void mcDicedPanel::SetOutput(int mode, mcToolpathOutput* output)
{
    OutputMode = mode;
    m_inner = output;
    if (mode == PreviewInPlace || mode == SimulationInPlace)
        ShiftMoves = false;
    else if (mode >= Detached && mode <= Saving)
        ShiftMoves = true;
}

void mcDicedPanel::SetCountOnly(bool countOnly)
{
    CountOnly = countOnly;
    m_feeds = m_plunges = m_retracts = m_rapids = 0;
}

bool mcDicedPanel::Supports(int32_t feature)
{
    if (feature == ofArcs || !m_inner)
        return false;
    return m_inner->Supports(feature);
}

bool mcDicedPanel::Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters)
{
    ResetClipping();
    if (!m_inner)
        return false;
    if (info)
        m_info = *info;
    if (CountOnly)
        return true;
    return m_inner->Begin(info, toolpath, parameters);
}

int mcDicedPanel::StartToolpath(mcToolpathInfo* info)
{
    ResetClipping();
    if (!m_inner)
        return 0;
    if (info)
        m_info = *info;
    return m_inner->StartToolpath(info);
}

bool mcDicedPanel::End()
{
    if (!m_inner)
        return false;
    if (CountOnly)
        return true;
    return m_inner->End();
}

void mcDicedPanel::ResetClipping()
{
    ClipState = Reset;
    mcOutputMove cleared;
    cleared.x2 = cleared.y2 = cleared.z2 = geUnset;
    PendingMove = cleared;
    LastMove = cleared;
    m_emitted = 0;
}

bool mcDicedPanel::IsInside(const mcOutputMove& m) const { return ExtendedBox.isInsideOrOn({m.x, m.y}, 0.0); }

// Both ends lie beyond the same side of the box, by more than the clip's tolerances and its
// rounding: the segment cannot meet the box, and the division of the clip is spared.
bool mcDicedPanel::BesideTheBox(const mcOutputMove& a, const mcOutputMove& b) const
{
    constexpr double kMargin = 1e-6;
    const geBox2& box = ExtendedBox;
    return (a.x > box.max.x + kMargin && b.x > box.max.x + kMargin) ||
           (a.x < box.min.x - kMargin && b.x < box.min.x - kMargin) ||
           (a.y > box.max.y + kMargin && b.y > box.max.y + kMargin) ||
           (a.y < box.min.y - kMargin && b.y < box.min.y - kMargin);
}

// Where the segment from a's end to b's end meets the box, Z interpolated along it.
bool mcDicedPanel::ClipSegment(const mcOutputMove& a, const mcOutputMove& b, Crossing& c) const
{
    const gePoint2 pa(a.x, a.y), pb(b.x, b.y);
    c = Crossing{};
    if (ExtendedBox.isInsideOrOn(pa, 1e-8) && ExtendedBox.isInsideOrOn(pb, 1e-8)) {
        c.entry = gePoint3(a.x, a.y, a.z);
        c.exit = gePoint3(b.x, b.y, b.z);
        return true;
    }
    gePoint2 in, out;
    if (!ExtendedBox.clipSegment(pa, pb, in, out))
        return false;
    const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
    c.entry = gePoint3(in.x, in.y, a.z);
    c.exit = gePoint3(out.x, out.y, b.z);
    if (length > 1e-10) {
        const double tIn = std::hypot(in.x - pa.x, in.y - pa.y) / length;
        const double tOut = std::hypot(out.x - pa.x, out.y - pa.y) / length;
        c.entry.z = a.z + tIn * (b.z - a.z);
        c.exit.z = a.z + tOut * (b.z - a.z);
        c.enters = tIn > 1e-7;
        c.leaves = tOut < 0.9999999;
    }
    return true;
}

bool mcDicedPanel::Move(const mcOutputMove& move, bool /*firstRapid*/, const mcTool* /*tool*/)
{
    if (!m_inner)
        return false;
    bool result = true;
    Crossing c;
    if (ClipState == Reset)
        result = FirstMove(move);
    else if (ClipState == Inside && IsInside(move))
        result = PassInside(move);
    else if (!BesideTheBox(LastMove, move) && ClipSegment(LastMove, move, c))
        result = Cross(move, c);
    else {
        if (ClipState == Inside && !RetractFrom(PendingMove))
            result = false;
        else
            ClipState = Outside;
    }
    // Only the position and kind of the last move are ever read: copying just those keeps the
    // filter near the speed of the walk.
    LastMove.kind = move.kind;
    LastMove.x = move.x;
    LastMove.y = move.y;
    LastMove.z = move.z;
    LastMove.a = move.a;
    return result;
}

bool mcDicedPanel::FirstMove(const mcOutputMove& move)
{
    const auto fromHome = [&] {
        LastMove.x = m_info.m_posData.GetHomeX();
        LastMove.y = m_info.m_posData.GetHomeY();
        LastMove.z = m_info.m_posData.GetHomeZ();
        return RetractFrom(LastMove);
    };
    switch (move.kind) {
    case omFeed: {
        Crossing c;
        if (!ClipSegment(LastMove, move, c))
            return true;
        if (!fromHome())
            return false;
        if (!c.enters && !c.leaves)
            return EnterAt(gePoint3(move.x, move.y, move.z));
        return Cross(move, c);
    }
    case omPlunge:
        if (!IsInside(move))
            return true;
        return fromHome() && EnterAt(gePoint3(move.x, move.y, move.z));
    case omRapid:
    case omRetract: return true;
    default: return false;
    }
}

bool mcDicedPanel::RetractFrom(const mcOutputMove& m)
{
    if (!m_inner)
        return false;
    if (m.z >= SafeZ()) {
        PendingMove = m;
        return true;
    }
    mcOutputMove retract = m;
    retract.kind = omRetract;
    retract.z = SafeZ();
    if (!Send(retract))
        return false;
    ClipState = Retracted;
    return true;
}

bool mcDicedPanel::EnterAt(const gePoint3& t)
{
    if (!m_inner)
        return false;
    const double safeZ = SafeZ();
    const bool moved = std::fabs(PendingMove.x - t.x) > 1e-7 || std::fabs(PendingMove.y - t.y) > 1e-7;
    bool rapid = moved;
    if (PendingMove.z < safeZ - 1e-6 && moved && !RetractFrom(PendingMove))
        return false;
    if (rapid) {
        mcOutputMove above = PendingMove;
        above.kind = omRapid;
        above.x = t.x;
        above.y = t.y;
        above.z = safeZ;
        if (!Send(above))
            return false;
    }
    if (t.z < safeZ) {
        mcOutputMove plunge = PendingMove;
        plunge.kind = omPlunge;
        plunge.x = t.x;
        plunge.y = t.y;
        plunge.z = t.z;
        if (!Send(plunge))
            return false;
    }
    ClipState = Inside;
    return true;
}

bool mcDicedPanel::PassInside(const mcOutputMove& move)
{
    ClipState = Inside;
    if (PendingMove.kind != omRetract)
        return Send(move); // which makes it the pending move
    const bool ok = EnterAt(gePoint3(move.x, move.y, move.z));
    PendingMove = move;
    ClipState = Inside;
    return ok;
}

bool mcDicedPanel::Cross(const mcOutputMove& move, const Crossing& c)
{
    const double safeZ = SafeZ();
    if (c.enters) {
        if (PendingMove.z < safeZ - 1e-7 && !RetractFrom(PendingMove))
            return false;
        if (move.kind != omRapid && !EnterAt(c.entry))
            return false;
    }
    mcOutputMove sent = move;
    if (c.leaves) {
        if (c.exit.z >= safeZ - 1e-7)
            return true;
        sent.x = c.exit.x;
        sent.y = c.exit.y;
        sent.z = c.exit.z;
    }
    if (!Send(sent))
        return false;
    ClipState = Inside;
    if (c.leaves)
        return RetractFrom(sent);
    return true;
}

bool mcDicedPanel::Send(const mcOutputMove& move)
{
    // The position is taken from the caller's move, not read back from the copy just written.
    const double x = move.x, y = move.y;
    PendingMove = move;
    ++m_emitted;
    if (CountOnly) {
        switch (move.kind) {
        case omFeed: ++m_feeds; break;
        case omPlunge: ++m_plunges; break;
        case omRetract: ++m_retracts; break;
        case omRapid: ++m_rapids; break;
        default: break;
        }
        return true;
    }
    if (!ShiftMoves)
        return m_inner->Move(PendingMove, true, nullptr);
    // The pending move is handed over shifted and then given back its own position, which spares
    // a second copy of the whole move.
    PendingMove.x = x + Offset.x;
    PendingMove.y = y + Offset.y;
    const bool ok = m_inner->Move(PendingMove, true, nullptr);
    PendingMove.x = x;
    PendingMove.y = y;
    return ok;
}
