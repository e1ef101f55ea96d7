#pragma once
// The rules of the pass depth dialog as plain code: the dialog edits a copy of the caller's
// pass-depth record, measured from depth 0 (the caller's start depth is kept apart and given back
// only by Commit), so that nothing reaches the profile form before OK.
//
// The total cut depth and the tool's top of the last pass are fixed: a pass may be edited or
// deleted only below the last index and, while a last pass is used, below the last two. Numbers
// outside their limits, duplicates within mcToolpathDepths::kSameDepth and not-finite values are
// refused without a message (the calls answer false and change nothing).

#include "toolpaths/mcToolpathDepths.h"

class uiPassDepthEdit {
public:
    // stepdown is the tool's, in job units.
    uiPassDepthEdit(double total, double stepdown, const mcToolpathDepthData& caller);

    const mcToolpathDepthData& Working() const { return m_working; }
    const mcToolpathDepths& Passes() const { return m_working.m_depths; }
    double Total() const { return m_total; }
    double Stepdown() const { return m_stepdown; }
    int Selected() const { return m_selected; }
    int OpeningCount() const { return m_openingCount; }

    bool Select(int index);
    bool MayEditPass(int index) const;
    // Whether the single-pass button does anything: more than one pass, or two with a last pass.
    bool MayMakeSinglePass() const;

    // The tool's stepdown passes (selection back to 0).
    void BuildStepdownPasses();
    // n from 1 to 999 even passes; KeepToolStepdown is cleared.
    bool ApplyEvenPasses(int n);
    // The even list for n passes (below 1 counts as 1) with the record's last pass.
    mcToolpathDepths EvenList(int n) const;

    bool SetUseLastPass(bool use);
    // Whether a last pass of thickness a could be applied now (the apply button's state).
    bool CanApplyLastPass(double a) const;
    // A thickness strictly between 0 and the total: the pass at the old boundary moves, the list
    // is rebuilt below the new boundary.
    bool ApplyLastPass(double a);
    void ToggleKeepStepdown() { m_working.m_keepToolStepdown = !m_working.m_keepToolStepdown; }

    // The deepest depth a single pass may take: the total, or the top of an active last pass.
    double PassLimit() const;
    bool SetSelectedDepth(double depth);
    bool DeleteSelected();
    // A double click in the diagram: on no pass (hit -1) adds one at depth; on a pass deletes it,
    // unless it is the bottom one.
    bool DoubleClick(int hit, double depth);

    // A summary line's figures: n passes of thickness each, and the differing last one.
    struct Summary {
        int count = 0;
        double thickness = 0.0;
        bool lastDiffers = false;
        double lastThickness = 0.0;
    };
    // The stepdown passes as the record would build them (keeping the stepdown is ignored while a
    // last pass is active).
    Summary StepdownSummary() const;
    // None (count 0) outside 1 to 1000.
    Summary EvenSummary(int n) const;
    // Whether the keep-stepdown box may be used: not while a last pass is active.
    bool KeepStepdownEnabled() const { return ActiveLastPass() == 0.0; }

    // OK: the working record into the caller's, with the caller's start depth.
    void Commit(mcToolpathDepthData& caller) const;

private:
    // The last pass thickness when used and strictly between 0 and the total; else 0.
    double ActiveLastPass() const;
    Summary Describe(const mcToolpathDepths& list) const;
    void ClampSelection();

    double m_total;
    double m_stepdown;
    mcToolpathDepthData m_working;
    int m_selected = 0;
    int m_openingCount = 0;
    double m_appliedLastPass = 0.0;
};

// The diagram's geometry over a drawing area of `height` pixels (bottom minus top): the depth at y
// (from the area's top), and the first pass whose line lies less than 3 pixels from y (-1: none,
// also without passes or a total not above 0).
double PassDepthAtY(double total, int y, int height);
int PassDepthLineY(double total, double depth, int height);
int PassHitTest(const mcToolpathDepths& passes, double total, int y, int height);
