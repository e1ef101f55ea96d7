/*
 * Runs one nesting job at a time on an exchangeable kit: it hands over parameters, parts and
 * sheets, then gathers the placements and errors the kit reports. The kit calls back through plain
 * functions that carry no object, so they find the job through a global pointer, and a second job
 * opened meanwhile fails at once. The calls go in order: choose the kit, construct the job, set
 * parameters and parts, add sheets, run. The kit names parts by id text and sheets by name when it
 * asks for their contours. A failure sticks, and later steps then refuse to work.
 */
#include "view2d/nestJob.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

// Not owned. A job copies this pointer when it is constructed, so a change of kit does not reach a
// job already open.
INestKit* g_kit = nullptr;
// Set by the job that finds it null and cleared by that same job's destructor.
nestJob* g_currentJob = nullptr;
int g_partSerial = 1;

constexpr double kShortSpan = 0.0001;

// Gives the serial number, a space and the address in hexadecimal, such as "12 1A2B40". GetNumber
// relies on the number standing first, and the address tells apart parts that got the same number
// after a reset.
std::string IdText(int serial, const void* identity)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %llX", serial,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(identity)));
    return buffer;
}

// The null test has to come first. Contours that fail this are left out when a group is sent,
// without an error.
bool IsSendable(const kdContour* contour) { return contour && !contour->IsEmpty() && contour->IsClosed(); }

} // namespace

// Hands back the former kit so that the caller can restore it; ownership of both stays outside.
INestKit* nestJob::UseKit(INestKit* kit)
{
    INestKit* before = g_kit;
    g_kit = kit;
    return before;
}

INestKit* nestJob::Kit() { return g_kit; }

void nestParameters::ReadResolution()
{
    Resolution = ProfileGetDouble("Nesting", "ResolutionMM", 0.5);
    // The setting is held in millimetres, so in inch units it is converted: 0.5 becomes about
    // 0.0197.
    if (!IsMetric())
        Resolution *= kInchesPerMillimetre;
}

// -- nestPartData

nestPartData::nestPartData(std::unique_ptr<kdContour> contour, int quantity, int maximumQuantity, int callerValue)
    : Quantity(quantity), MaximumQuantity(maximumQuantity), CallerValue(callerValue)
{
    // The number is taken before the checks, so a refused part uses one up too and still has an id
    // to be known by.
    m_idText = IdText(g_partSerial++, this);
    if (!IsSendable(contour.get()) || contour->IsPoint() ||
        (contour->GetSpanCount() == 1 && contour->FirstSpan()->GetType() == kdSpan::TypePoint) || quantity < 1 ||
        maximumQuantity < quantity)
        return;
    contour->RemoveShortSpans(kShortSpan);
    // Wrapped in a group so that both constructors end in the same form and the sending code has
    // one case to handle.
    auto group = std::make_unique<kdContourGroup>();
    group->AddContour(std::move(contour));
    TakeOutline(std::move(group));
    // Keeps the number and swaps in the address of the outline, which exists in m_outline only
    // after TakeOutline.
    m_idText = IdText(GetNumber(), m_outline.get());
}

nestPartData::nestPartData(std::unique_ptr<kdContourGroup> group, int sourceKind, int quantity, int maximumQuantity,
                           bool useOwnGuid, int callerValue)
    : SourceKind(sourceKind), Quantity(quantity), MaximumQuantity(maximumQuantity), CallerValue(callerValue),
      UseOwnGuid(useOwnGuid)
{
    m_idText = IdText(g_partSerial++, this);
    // A refused group leaves the part without an outline, and the job fails if the kit asks for
    // that part's geometry. Open contours are not refused here; they are passed over when the
    // group is sent.
    if (!group || group->IsEmpty() || quantity < 1 || maximumQuantity < quantity)
        return;
    for (kdContour* contour : group->GetContourList())
        if (contour)
            contour->RemoveShortSpans(kShortSpan);
    // Has to be read before the group is moved away below.
    if (!useOwnGuid)
        SourceGuid = group->GetGuid();
    TakeOutline(std::move(group));
    m_idText = IdText(GetNumber(), m_outline.get());
}

nestPartData::~nestPartData() = default;

// Width and Height come from the bounds of the outline as it is now, so short spans must be
// removed beforehand. SetParts passes both on to the kit.
void nestPartData::TakeOutline(std::unique_ptr<kdContourGroup> group)
{
    m_outline = std::move(group);
    geBox2 box;
    m_outline->GetBounds(box);
    Width = box.width();
    Height = box.height();
}

void nestPartData::ResetSerial(int first) { g_partSerial = first; }

// The conversion stops at the space after the number, so "12 1A2B40" gives 12.
int nestPartData::GetNumber() const { return std::atoi(m_idText.c_str()); }

// -- nestSheetData

nestSheetData::nestSheetData(const std::string& name, int id, double width, double height)
    : Name(name), Id(id), Width(width), Height(height)
{
}

nestSheetData::nestSheetData(const std::string& name, int id, std::unique_ptr<kdContourGroup> outline)
    : Name(name), Id(id), m_outline(std::move(outline))
{
    if (!m_outline)
        return;
    geBox2 box;
    m_outline->GetBounds(box);
    Width = box.width();
    Height = box.height();
}

nestSheetData::~nestSheetData() = default;

// The product works from right to left: mirror in x, turn about the origin, then move. With
// mirroring, 180 degrees and a move of (10, 5), the point (2, 1) goes to (-2, 1), then (2, -1),
// then (12, 4). In another order the angle and the move would mean something else.
geMatrix3 NestPlacementTransform(bool mirrored, double angleDegrees, double x, double y)
{
    const geMatrix3 mirror = mirrored ? geMatrix3::scaling({-1.0, 1.0}) : geMatrix3::identity();
    return geMatrix3::translation({x, y}) * geMatrix3::rotation(angleDegrees, {0.0, 0.0}) * mirror;
}

// -- the kit's callbacks

struct nestJobCallbacks {
    static int PartGeometry(const char* id) { return g_currentJob ? g_currentJob->OnPartGeometry(id) : 0; }
    static int SheetGeometry(const char* name) { return g_currentJob ? g_currentJob->OnSheetGeometry(name) : 0; }
    static int Progress(int kind, const char* text) { return g_currentJob ? g_currentJob->OnProgress(kind, text) : 0; }
    static int SheetResult(int copies) { return g_currentJob ? g_currentJob->OnSheetResult(copies) : 0; }
    // Nothing to do here, since the placements are gathered sheet by sheet in OnSheetResult.
    static int OrderResult() { return 0; }
    static int Error(int code, int kind, int number, const char* text)
    {
        return g_currentJob ? g_currentJob->OnError(code, kind, number, text) : 1;
    }
};

// -- nestJob

nestJob* nestJob::Current() { return g_currentJob; }

nestJob::nestJob(const std::string& name, utProgressBar* progress)
{
    // The refused job leaves m_current unset, so its destructor neither closes the kit nor clears
    // the pointer of the job that is running.
    if (g_currentJob) {
        m_failed = true;
        return;
    }
    // Registered before Open, because the kit receives the error callback with its first call and
    // an error raised there must find this job.
    g_currentJob = this;
    m_current = true;
    m_kit = g_kit;
    const bool metric = IsMetric();
    // Both pairs are about the same length in either unit: 0.002 inch is 0.0508 mm and 0.0004 inch
    // is 0.01016 mm.
    m_tolerance = metric ? 0.05 : 0.002;
    m_minimumStep = metric ? 0.01 : 0.0004;
    m_name = name;
    m_progress = progress;
    Open();
}

nestJob::~nestJob()
{
    if (!m_current)
        return;
    // The kit is closed while the job is still registered, so a callback made during the closing
    // still reaches it.
    if (m_kit)
        m_kit->NCloseNestLib();
    g_currentJob = nullptr;
}

// Returns false so that a caller can fail and leave in one statement.
bool nestJob::Fail()
{
    m_failed = true;
    return false;
}

bool nestJob::Open()
{
    m_sheetCounter = 0;
    if (m_failed)
        return false;
    if (!m_kit)
        return Fail();
    // With the error code the lookup does not throw; if it fails, the folder is an empty text.
    std::error_code error;
    const std::string folder = std::filesystem::temp_directory_path(error).string();
    // The chain stops at the first call that fails, and the callbacks have to be set between the
    // start and end calls.
    return Call(m_kit->NOpenNestLib(folder.c_str(), 1, &nestJobCallbacks::Error)) &&
           Call(m_kit->NStartSettingCallBacks()) && Call(m_kit->NSetProgressFunctionCB(&nestJobCallbacks::Progress)) &&
           Call(m_kit->NSetNewPartGeomHandleCB(&nestJobCallbacks::PartGeometry)) &&
           Call(m_kit->NSetNewSheetGeomHandleCB(&nestJobCallbacks::SheetGeometry)) &&
           Call(m_kit->NSetNestedSheetResultCB(&nestJobCallbacks::SheetResult)) &&
           Call(m_kit->NSetNestedOrderResultCB(&nestJobCallbacks::OrderResult)) && Call(m_kit->NEndSettingCallBacks());
}

bool nestJob::SetParameters(const nestParameters& parameters)
{
    if (m_failed)
        return false;
    if (!Call(m_kit->NStartSetParams()))
        return false;
    // A resolution of zero or less is not sent, which leaves the kit with its own.
    if (parameters.Resolution > 0 && !Call(m_kit->NSetResolution(parameters.Resolution)))
        return false;
    m_kit->NSetPartDistType(0);
    return Call(m_kit->NSetCutterDiameter(parameters.ToolDiameter * 0.5)) &&
           Call(m_kit->NSetClearance(parameters.ClearanceGap)) &&
           Call(m_kit->NSetFitPartInPart(parameters.PartInPart ? 1 : 0, parameters.SecondPartInPart ? 1 : 0)) &&
           Call(m_kit->NEndSetParam());
}

bool nestJob::SetParts(std::unique_ptr<PartList> parts)
{
    m_total = 0;
    m_placed = 0;
    if (!parts)
        return false;
    if (m_failed || parts->empty())
        return false; // the list goes with the argument
    // Stored before the kit hears of any id, because FindPart searches this list when the kit
    // calls back.
    m_parts = std::move(parts);
    if (!Call(m_kit->NStartNewPartList()))
        return false;
    for (const std::unique_ptr<nestPartData>& part : *m_parts) {
        if (!Call(m_kit->NAddPartInfo(part->GetIdText().c_str(), part->Quantity, part->MaximumQuantity,
                                      part->Flag ? 1 : 0, part->Width, part->Height, part->RotationStep, part->Kind,
                                      part->CallerValue, part->Two, 0, part->MirrorAllowed)))
            return false;
        // Counts the wanted quantities, not the maximum ones; OnProgress divides by this sum.
        m_total += part->Quantity;
    }
    return Call(m_kit->NEndNewPartList());
}

// Takes the pointer by reference so that a refused sheet stays with the caller; after success the
// caller's pointer is null.
bool nestJob::AddSheet(std::unique_ptr<nestSheetData>& sheet)
{
    if (m_failed || !sheet)
        return false;
    m_sheets.push_back(std::move(sheet));
    return true;
}

const nestJob::Results* nestJob::Run()
{
    m_sheetCounter = 0;
    m_placed = 0;
    m_titleShown = false;
    // Results from an earlier run make this return null without marking a failure, so a job gives
    // its placements once.
    if (m_failed || m_sheets.empty() || !m_results.empty())
        return nullptr;
    if (!Call(m_kit->NStartNestOrder()))
        return nullptr;
    // An outlined sheet is announced with 0 in place of 1, and its contours are fetched by name
    // through OnSheetGeometry. FindSheet returns the first match, so outlined sheets need
    // different names.
    for (const std::unique_ptr<nestSheetData>& sheet : m_sheets)
        if (!Call(m_kit->NAddSheetInfo(sheet->Name.c_str(), sheet->Id, 1, sheet->GetOutline() ? 0 : 1, sheet->Width,
                                       sheet->Height, 0, 0.0, 0.0, 0.0, 0.0, sheet->Corner, sheet->Direction,
                                       sheet->Passed, 1, sheet->BorderGap, 0, 0)))
            return nullptr;
    // Errors reported before the kit names a part are thereby booked as general ones.
    m_currentPart = nullptr;
    // A run that places nothing counts as failed even if the kit reports success. The collected
    // errors can still be read, and the returned list belongs to the job.
    if (!Call(m_kit->NNestOrder()) || m_failed || m_results.empty()) {
        Fail();
        return nullptr;
    }
    return &m_results;
}

// Gives null once the job has failed, so callbacks arriving after a failure no longer find a part.
nestPartData* nestJob::FindPart(const std::string& id) const
{
    if (m_failed || id.empty() || !m_parts)
        return nullptr;
    for (const std::unique_ptr<nestPartData>& part : *m_parts)
        if (part->GetIdText() == id)
            return part.get();
    return nullptr;
}

nestSheetData* nestJob::FindSheet(const std::string& name) const
{
    if (m_failed || name.empty())
        return nullptr;
    for (const std::unique_ptr<nestSheetData>& sheet : m_sheets)
        if (sheet->Name == name)
            return sheet.get();
    return nullptr;
}

// Each span's points in turn: a point is sent as a line from the previous one only once it lies
// farther than the smallest step, so that the kit never gets a line of nothing; the walk is closed
// onto its start when it ends elsewhere.
bool nestJob::SendContour(const kdContour& contour)
{
    const kdSpan* first = contour.FirstSpan();
    if (!first)
        return true;
    const gePoint3 start = first->GetStart();
    gePoint2 previous{start.x, start.y};
    // Makes sure that the first position of a later span does not move previous, which would lose
    // a short step that is still waiting to be sent.
    bool reported = false;
    const double step2 = m_minimumStep * m_minimumStep;
    bool ok = m_kit->NDwgClosedProfStart(-1) != 0;
    contour.PolygonizeWith(
        [&](const gePoint3& point, int position, const kdSpan*, int) {
            if (position == kdSpan::PositionFirst) {
                if (!reported)
                    previous = {point.x, point.y};
            } else {
                const double dx = point.x - previous.x, dy = point.y - previous.y;
                // Squares are compared, so no root is needed. With a step of 0.01, a move of 0.006
                // both ways gives 0.000072, below 0.0001, and is held back; previous stays put, so
                // small moves add up until they are long enough.
                if (dx * dx + dy * dy > step2) {
                    // The call stands before the test of ok, so sending goes on after a failure
                    // and the start and end calls stay paired.
                    ok = m_kit->NDwgAddLine(previous.x, previous.y, point.x, point.y) != 0 && ok;
                    previous = {point.x, point.y};
                }
            }
            reported = true;
            return true;
        },
        false, m_tolerance);
    // Also covers a last point that was held back as too near: the closing line then runs from the
    // last point sent and may be shorter than the smallest step.
    if (std::hypot(previous.x - start.x, previous.y - start.y) >= 0.00001)
        ok = m_kit->NDwgAddLine(previous.x, previous.y, start.x, start.y) != 0 && ok;
    return m_kit->NDwgClosedProfEnd() != 0 && ok;
}

bool nestJob::SendGroup(const kdContourGroup& group, bool outerOnly)
{
    bool ok = m_kit->NDwgGeomStart() != 0 && m_kit->NDwgProfsStart(0) != 0;
    // For the outer contour alone the one with the largest area is chosen, whatever its place in
    // the group. The sign of an area depends on direction and is dropped, and starting from -1
    // lets a contour without area be picked if there is nothing better.
    if (outerOnly) {
        const kdContour* largest = nullptr;
        double largestArea = -1;
        for (const kdContour* contour : group.GetContourList())
            if (IsSendable(contour)) {
                const double area = std::fabs(contour->GetArea());
                if (area > largestArea) {
                    largestArea = area;
                    largest = contour;
                }
            }
        if (largest)
            ok = SendContour(*largest) && ok;
    } else {
        for (const kdContour* contour : group.GetContourList())
            if (IsSendable(contour))
                ok = SendContour(*contour) && ok;
    }
    ok = m_kit->NDwgProfsEnd() != 0 && ok;
    return m_kit->NDwgGeomEnd() != 0 && ok;
}

int nestJob::OnPartGeometry(const char* id)
{
    nestPartData* part = id ? FindPart(id) : nullptr;
    if (m_failed || !m_parts || !part || !part->GetOutline()) {
        Fail();
        return 0;
    }
    int value = 0;
    // The kit is asked for its current setting. Holes are sent when it is 1; otherwise the outer
    // contour goes alone and the kit sees a solid part.
    m_kit->NInqFitPartInPart(&value);
    SendGroup(*part->GetOutline(), value != 1);
    return 1;
}

int nestJob::OnSheetGeometry(const char* name)
{
    const nestSheetData* sheet = name ? FindSheet(name) : nullptr;
    // Unlike an unknown part, a sheet that is unknown or has no outline does not fail the job; the
    // kit just gets 0.
    if (!sheet || !sheet->GetOutline())
        return 0;
    SendGroup(*sheet->GetOutline(), false);
    return 1;
}

// Cancelling is read from IsCancelled after the update, not from the update's own return value.
// Callers must have checked that there is a progress bar.
bool nestJob::ReportPercent(int percent)
{
    m_progress->SetPercentProgress(percent);
    return !m_progress->IsCancelled();
}

int nestJob::OnProgress(int kind, const char* text)
{
    switch (kind) {
    case 1:
        // Kind 1 comes per placed part: 3 of 7 gives 42.86 and shows as 42. Returning 0 tells the
        // kit that the user cancelled.
        ++m_placed;
        if (m_progress && m_total > 0) {
            if (!m_titleShown) {
                m_titleShown = true;
                if (!m_name.empty())
                    m_progress->SetText(m_name, true);
            }
            if (!ReportPercent(static_cast<int>(std::floor(double(m_placed) / m_total * 100.0))))
                return 0;
        }
        return 1;
    case 19: {
        char buffer[512] = {};
        if (m_kit->NInqNextPartType(buffer, int(sizeof buffer)) == 0)
            return 1;
        const char* id = buffer;
        // A mirrored part is announced with this word before its id; it has to come off, or
        // FindPart would not match.
        if (std::strncmp(id, "Mirror", 6) == 0)
            id += 6;
        // Remembered so that OnError can book what follows against this part. An unknown id gives
        // null, and errors then count as general.
        m_currentPart = FindPart(id);
        return 1;
    }
    case 0:
    case 3: return 1;
    default:
        // Applies until the first placement has set the title, after which the placed count drives
        // the bar. A text that starts with 3, for a list of 8 parts, gives 37 percent; one without
        // a leading number counts as 0 and is ignored.
        if (!m_titleShown && m_progress && m_total > 0 && text && *text && m_parts && !m_parts->empty()) {
            const int count = std::atoi(text);
            if (count > 0 &&
                !ReportPercent(static_cast<int>(std::floor(double(count) / double(m_parts->size()) * 100.0))))
                return 0;
        }
        return 1;
    }
}

int nestJob::OnSheetResult(int copies)
{
    // Now the number of the first copy of this layout. With three copies the parts go on sheets 1,
    // 2 and 3, and the counter moves on by two at the end, so the next layout starts at 4.
    ++m_sheetCounter;
    m_kit->NInqNestedParameters();
    int partTypes = 0;
    m_kit->NInqNestedSheet(&partTypes);
    // The kit counts part types and their instances from 1.
    for (int type = 1; type <= partTypes; ++type) {
        char name[512] = {};
        int count = 0;
        if (m_kit->NInqNestedPartType(type, name, int(sizeof name), &count) == 0) {
            Fail();
            return 0;
        }
        nestPartData* part = FindPart(name);
        if (!part) {
            Fail();
            return 0;
        }
        for (int instance = 1; instance <= count; ++instance)
            for (int copy = 0; copy < copies; ++copy) {
                auto placed = std::make_unique<nestNestedPart>(part);
                // Fills the values that the mirror flag, angle and position below are taken from,
                // so it has to come before the transform.
                m_kit->NInqNestedInstance(type, instance, placed->Values);
                placed->Sheet = m_sheetCounter + copy;
                placed->Transform =
                    NestPlacementTransform(placed->Mirrored(), placed->Angle(), placed->X(), placed->Y());
                m_results.push_back(std::move(placed));
            }
    }
    m_sheetCounter += copies - 1;
    return 1;
}

int nestJob::OnError(int code, int kind, int, const char* text)
{
    const std::string message = text ? text : "";
    // Kinds 3 and 4 are shown to the user, but just kind 3 ends the job.
    if (kind == 3 || kind == 4)
        ShowMessage(message, 128);
    if (kind == 3) {
        Fail();
        return 1;
    }
    if (m_currentPart) {
        const int number = m_currentPart->GetNumber();
        // The first error of a part is kept and later ones are dropped, even if their code
        // differs.
        for (const std::unique_ptr<nestPN_ErrorData>& error : m_errors)
            if (error->Part && error->PartNumber == number)
                return 1;
        auto error = std::make_unique<nestPN_ErrorData>();
        error->Part = m_currentPart;
        error->PartNumber = number;
        error->ErrorKind = code == 651 ? nestPN_ErrorData::PartDoesNotFit : nestPN_ErrorData::PartError;
        error->Code = code;
        error->Message = message;
        m_errors.push_back(std::move(error));
        return 1;
    }
    // General errors have no part to go by, so they are told apart by code and a repeated one is
    // stored once.
    for (const std::unique_ptr<nestPN_ErrorData>& error : m_errors)
        if (!error->Part && error->Code == code)
            return 1;
    auto error = std::make_unique<nestPN_ErrorData>();
    error->ErrorKind = nestPN_ErrorData::General;
    error->Code = code;
    error->Message = message;
    m_errors.push_back(std::move(error));
    return 1;
}
