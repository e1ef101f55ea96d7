/*
 * Works out the depths a cut is made in and carries them through two stored forms. BuildPasses
 * empties the list and refills it through Calculate, which spreads the total over the passes.
 * WriteKeys and ReadKeys pass the list through ToText and FromText as job-unit text with a unit
 * flag beside it, while Serialize stores the raw doubles. The start depth stays outside the list:
 * clearing or rebuilding leaves it alone, and it is added only when a depth is asked for.
 */
#include "toolpaths/mcToolpathDepths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/ge/geUnits.h"
#include "foundation/params/utParameterObject.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"

CALVORA_IMPLEMENT_SERIAL(mcToolpathDepths, SerialObject, 1)

namespace {
constexpr int32_t kDepthsVersion = 2;
constexpr int32_t kDepthKeysVersion = 1;
} // namespace

// The last depth in list order, which is the deepest only while the list is ascending.
double mcToolpathDepths::GetFinalDepth() const { return m_depths.empty() ? 0.0 : m_depths.back() + m_startDepth; }

bool mcToolpathDepths::HasDepth(double x, double tolerance) const
{
    return std::any_of(m_depths.begin(), m_depths.end(), [&](double d) { return std::fabs(d - x) < tolerance; });
}

bool mcToolpathDepths::AddDepth(double x)
{
    if (HasDepth(x, kSameDepth))
        return false;
    m_depths.push_back(x);
    return true;
}

bool mcToolpathDepths::SetDepth(size_t i, double x)
{
    if (i >= m_depths.size() || x < 0.0)
        return false;
    for (size_t j = 0; j < m_depths.size(); ++j)
        if (j != i && std::fabs(m_depths[j] - x) < kSameDepth)
            return false;
    m_depths[i] = x;
    return true;
}

// Compares x with the stored depths, so x must be measured from the start depth, as for HasDepth
// and SetDepth.
int mcToolpathDepths::NearestIndex(double x) const
{
    int best = -1;
    double bestDistance = 0.0;
    for (size_t i = 0; i < m_depths.size(); ++i) {
        const double distance = std::fabs(m_depths[i] - x);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void mcToolpathDepths::Sort() { std::sort(m_depths.begin(), m_depths.end()); }

bool mcToolpathDepths::Calculate(double totalDepth, double stepdown, bool keepStepdown)
{
    if (stepdown <= 0.0)
        return false;
    m_depths.clear();
    if (totalDepth <= 0.0) {
        AddDepth(0.0);
        return true;
    }
    // A total up to 1% over the stepdown is cut in one pass. Beyond this test the quotient below
    // is at least 1, so count cannot be 0 when it divides.
    if (totalDepth <= 1.01 * stepdown) {
        AddDepth(totalDepth);
        return true;
    }
    const double whole = std::trunc(totalDepth / stepdown);
    const double rest = totalDepth - stepdown * whole;
    // With total 10 and stepdown 3 the rest is 1, giving 3, 6, 9 and 10. A rest of 1% of the
    // stepdown or less would make a sliver of a last pass, so it goes to the equal passes below.
    if (keepStepdown && rest > 0.01 * stepdown) {
        for (double k = 1.0; stepdown * k < totalDepth; k += 1.0)
            AddDepth(stepdown * k);
        AddDepth(totalDepth);
        return true;
    }
    // A rest over a tenth of the stepdown earns another pass: 10 by 3 gives four of 2.5. A smaller
    // one is spread out: 9.2 by 3 gives three of about 3.067, slightly over the stepdown.
    const double count = whole + (rest > 0.1 * stepdown ? 1.0 : 0.0);
    const double step = totalDepth / count;
    for (double i = 1.0; i <= count; i += 1.0)
        AddDepth(step * i);
    return true;
}

std::string mcToolpathDepths::ToText() const
{
    std::string text;
    for (double d : m_depths) {
        text += FormatDouble(d, 4, 4, 4);
        text += ';';
    }
    return text;
}

bool mcToolpathDepths::FromText(int count, std::string_view text, double factor)
{
    m_depths.clear();
    int read = 0;
    while (!text.empty()) {
        const size_t end = text.find(';');
        if (end == std::string_view::npos)
            break;
        const std::string number(text.substr(0, end));
        text.remove_prefix(end + 1);
        char* stop = nullptr;
        const double value = std::strtod(number.c_str(), &stop);
        // An entry without a number is skipped and not counted, so "1.5;;3.0;" matches a count of
        // 2. Text after the last semicolon is ignored.
        if (stop == number.c_str())
            continue;
        m_depths.push_back(value * factor);
        ++read;
    }
    return read == count;
}

void mcToolpathDepths::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kDepthsVersion << static_cast<int32_t>(m_depths.size());
        for (double d : m_depths)
            ar << d;
        ar << m_startDepth;
        return;
    }
    int32_t version = 0, count = 0;
    ar >> version;
    CheckVersion(version, 1, kDepthsVersion, "mcToolpathDepths");
    ar >> count;
    // Read one by one, so a damaged count ends at the stream's end, not in a huge allocation.
    std::vector<double> depths;
    for (int32_t i = 0; i < count; ++i) {
        double d = 0.0;
        ar >> d;
        depths.push_back(d);
    }
    double start = 0.0;
    // Version 1 records hold no start depth, so it becomes 0.
    if (version >= 2)
        ar >> start;
    // The members change only once the whole record is read, so a throw on the way leaves the old
    // list and start depth intact.
    m_depths = std::move(depths);
    m_startDepth = start;
}

bool mcToolpathDepthData::BuildPasses(double cutDepth, double stepdown)
{
    m_depths.Clear();
    if (!(stepdown > 0.0)) {
        m_depths.AddDepth(cutDepth);
        return false;
    }
    if (m_useLastPassThickness && m_lastPassThickness > 0.0) {
        if (cutDepth - m_lastPassThickness < 0.0) {
            m_depths.AddDepth(cutDepth);
            return false;
        }
        // The last pass takes exactly its thickness: cut 10, last pass 1 and stepdown 3 give 3, 6,
        // 9, then 10. The keep-stepdown option has no effect on this branch.
        m_depths.Calculate(cutDepth - m_lastPassThickness, stepdown, false);
        m_depths.AddDepth(cutDepth);
    } else {
        m_depths.Calculate(cutDepth, stepdown, m_keepToolStepdown);
    }
    m_valid = true;
    return true;
}

void mcToolpathDepthData::WriteKeys(utParameterObject* target) const
{
    if (!target)
        return;
    target->SetInt("_mctddVersion", kDepthKeysVersion);
    // Lengths are written unconverted in the job's units; ReadKeys needs this flag to choose its
    // factor.
    target->SetBool("_mctddInMM", IsMetric());
    target->SetBool("_mctddUseLastPassThickness", m_useLastPassThickness);
    target->SetDouble("_mctddLastPassThickness", m_lastPassThickness);
    target->SetBool("_mctddKeepToolStepdown", m_keepToolStepdown);
    target->SetDouble("_mctddStartDepth", m_depths.GetStartDepth());
    target->SetInt("_mctddNumPasses", static_cast<int32_t>(m_depths.GetCount()));
    target->SetString("_mctddDepthValues", m_depths.ToText());
}

bool mcToolpathDepthData::ReadKeys(utParameterObject* source)
{
    if (!source || !HasDepthKeys(source)) {
        m_invalid = true;
        return false;
    }
    const bool storedInMM = source->GetBool("_mctddInMM", IsMetric(), false);
    // A length of 0.25 stored in inches is read into a metric job as 6.35.
    const double factor = storedInMM == IsMetric() ? 1.0 : (storedInMM ? kInchesPerMillimetre : kMillimetresPerInch);
    m_useLastPassThickness = source->GetBool("_mctddUseLastPassThickness", m_useLastPassThickness, false);
    m_lastPassThickness = source->GetDouble("_mctddLastPassThickness", m_lastPassThickness, false) * factor;
    m_keepToolStepdown = source->GetBool("_mctddKeepToolStepdown", m_keepToolStepdown, false);
    m_depths.SetStartDepth(source->GetDouble("_mctddStartDepth", m_depths.GetStartDepth(), false) * factor);
    const int32_t count = source->GetInt("_mctddNumPasses", 0, false);
    const std::string text(source->GetString("_mctddDepthValues", "", false));
    const bool matched = m_depths.FromText(count, text, factor);
    m_valid = matched;
    m_invalid = !matched;
    return !m_invalid;
}

bool mcToolpathDepthData::HasDepthKeys(const utParameterObject* list)
{
    return list && list->HasParameter("_mctddVersion", utParameter::Int);
}
