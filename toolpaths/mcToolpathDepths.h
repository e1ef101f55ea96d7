#pragma once
// The pass depths of a cut. mcToolpathDepths is the list (each depth measured from the start
// depth, kept in the order added, no two within 0.00001 of each other); mcToolpathDepthData
// builds it from a cut depth and a stepdown and keeps it in a parameter list under "_mctdd" keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Archive.h"

class utParameterObject;

class mcToolpathDepths : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcToolpathDepths)
public:
    // Two depths closer than this are the same pass.
    static constexpr double kSameDepth = 0.00001;

    mcToolpathDepths() = default;
    mcToolpathDepths(const mcToolpathDepths&) = default;
    mcToolpathDepths& operator=(const mcToolpathDepths&) = default;

    size_t GetCount() const { return m_depths.size(); }
    double GetStartDepth() const { return m_startDepth; }
    void SetStartDepth(double depth) { m_startDepth = depth; }
    // Depth i plus the start depth; i must be below GetCount.
    double GetDepth(size_t i) const { return m_depths[i] + m_startDepth; }
    // The last depth plus the start depth; 0 for an empty list.
    double GetFinalDepth() const;
    bool HasDepth(double x, double tolerance) const;
    // Appends x; false, nothing added, when a depth within kSameDepth exists.
    bool AddDepth(double x);
    // False when i is out of range, x negative or another depth within kSameDepth.
    bool SetDepth(size_t i, double x);
    // The index of the depth closest to x (the first of equals); -1 for an empty list.
    int NearestIndex(double x) const;
    void Sort();
    void Clear() { m_depths.clear(); }

    // Fills the list with the passes that reach totalDepth in steps of at most about stepdown:
    // equal passes, or with keepStepdown whole stepdowns and a last pass to the total. False,
    // nothing changed, for a stepdown of 0 or less; a total of 0 or less gives one pass at 0.
    bool Calculate(double totalDepth, double stepdown, bool keepStepdown);

    // Every depth as "%4.4f;", one after another.
    std::string ToText() const;
    // Clears the list and appends each number before a ";" times factor; true when exactly
    // count numbers were read.
    bool FromText(int count, std::string_view text, double factor);

    // Version 2: count, depths, start depth. A newer version throws
    // "mcToolpathDepths::Serialize - wrong version"; a short record throws the archive's error.
    void Serialize(Archive& ar) override;

private:
    double m_startDepth = 0.0;
    std::vector<double> m_depths;
};

class mcToolpathDepthData {
public:
    mcToolpathDepths m_depths;
    bool m_useLastPassThickness = false;
    double m_lastPassThickness = 0.0;
    bool m_keepToolStepdown = false;
    bool m_valid = false;   // the passes were built or read
    bool m_invalid = false; // reading failed

    // The passes of a cut of depth cutDepth. False, with the single pass cutDepth, when the
    // stepdown is not above 0 or a last pass thicker than the cut is asked for; true otherwise
    // (the record becomes valid).
    bool BuildPasses(double cutDepth, double stepdown);
    // "_mctddVersion" (1), "_mctddInMM", the options, start depth, count and depth values.
    void WriteKeys(utParameterObject* target) const;
    // Reads the keys above, converting lengths when "_mctddInMM" differs from the job's units.
    // Without "_mctddVersion" the record is marked invalid; it is valid when the count of values
    // read matches "_mctddNumPasses". Returns not invalid.
    bool ReadKeys(utParameterObject* source);
    static bool HasDepthKeys(const utParameterObject* list);
};
