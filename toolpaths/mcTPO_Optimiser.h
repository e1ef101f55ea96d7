#pragma once
// The toolpath-order optimiser: reorders independent pieces of machining (segments: a start, an
// end and a 2D box each) to shorten the travel between them. The pieces are the cutting runs of a
// toolpath's move buffer, the children of a composite toolpath, or the contours the vector
// geometry orders through kdOrderOptimiser (geometry/kdOrderOptimiser.h).
//
// Strategies by sequencing value: 0, 2 and 6 a grid of cells visited column by column, row by row
// or nearest cell first, nearest neighbour inside each cell; 8 a chained Lin-Kernighan tour over
// the segment midpoints; 10 the present order. Any other value fails. An empty option list tries
// 0, 2 and 6. Every strategy tried is costed (the 3D travel from the start point through the
// segments and back to it) and the first of the cheapest is kept.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/ge/geBox.h"
#include "geometry/kdOrderOptimiser.h"
#include "toolpaths/mcSequencingData.h"

class mcToolpath;

// A cutting run of a toolpath's move buffer, from its run start through its run end.
class mcTPO_SegmentMcToolpath : public mcTPO_Segment {
public:
    // Start and end from the two records (A when they carry it, else 0); bounds from the start and
    // end XY of every record a plain walk visits from the run start up to the run end.
    mcTPO_SegmentMcToolpath(const uint8_t* runStart, const uint8_t* runEnd);
    const uint8_t* first;
    const uint8_t* last;
};

// A child toolpath of a composite.
class mcTPO_SegmentMcCompositeToolpath : public mcTPO_Segment {
public:
    explicit mcTPO_SegmentMcCompositeToolpath(mcToolpath* child);
    mcToolpath* child;
};

// The cost of a strategy, 9.999e102 until measured.
struct mcTPO_OptimiseResult {
    int32_t strategy = 0;
    double cost = 9.999e102;
};

// The travel of an order: from start to the first segment's start, from each end to the next
// start and from the last end back to start, in 3D (A ignored).
double mcTPO_OrderCost(const std::vector<mcTPO_Segment*>& order, const mcTPO_Point& start);

// One ordering strategy over segments it does not own.
class mcTPO_Base {
public:
    virtual ~mcTPO_Base() = default;
    virtual bool HasFailed() const = 0;
    virtual bool AddSegment(mcTPO_Segment* segment) = 0;
    virtual bool Solve(const mcTPO_Point& start) = 0;
    virtual bool GetOrder(std::vector<mcTPO_Segment*>& order) const = 0;
    virtual mcTPO_Point GetFirstStart() const = 0;
    virtual mcTPO_Point GetLastEnd() const = 0;
    virtual double GetCost(const mcTPO_Point& start) const = 0;
};

// Cells over the box; modes 0 (columns in a serpentine), 1 (rows in a serpentine), 2 (nearest cell
// first). Segments go to the first cell in visiting order that holds their start.
class mcTPO_Grid : public mcTPO_Base {
public:
    mcTPO_Grid(const geBox2& box, int columns, int rows, int mode);
    bool HasFailed() const override { return m_failed; }
    bool AddSegment(mcTPO_Segment* segment) override;
    bool Solve(const mcTPO_Point& start) override;
    bool GetOrder(std::vector<mcTPO_Segment*>& order) const override;
    mcTPO_Point GetFirstStart() const override;
    mcTPO_Point GetLastEnd() const override;
    double GetCost(const mcTPO_Point& start) const override;

    int GetCellCount() const { return static_cast<int>(m_cells.size()); }

private:
    struct Cell {
        geBox2 box;
        std::vector<mcTPO_Segment*> segments;
    };
    // Orders the cell's segments by nearest start from the point, which moves to the last end.
    static void NearestNeighbour(Cell& cell, mcTPO_Point& at);

    std::vector<Cell> m_cells;     // storage, by column and row
    std::vector<Cell*> m_visiting; // the visiting order
    std::vector<int> m_visitIndex; // position in the visiting order of each stored cell
    int m_columns = 0, m_rows = 0, m_mode = 0;
    geBox2 m_box;
    bool m_failed = false;
};

// One node of the Lin-Kernighan tour; a node without segment stands for the start point.
struct mcTPO_LK_Node {
    mcTPO_Segment* segment = nullptr;
    double x = 0.0, y = 0.0;
};

class mcTPO_LinKernighan : public mcTPO_Base {
public:
    bool HasFailed() const override { return m_failed; }
    bool AddSegment(mcTPO_Segment* segment) override;
    bool Solve(const mcTPO_Point& start) override;
    bool GetOrder(std::vector<mcTPO_Segment*>& order) const override;
    mcTPO_Point GetFirstStart() const override;
    mcTPO_Point GetLastEnd() const override;
    double GetCost(const mcTPO_Point& start) const override;

    // The tour is seeded from the clock (whole seconds); a fixed seed makes runs repeatable.
    // Returns the seed that was fixed before.
    static std::optional<uint32_t> FixSeed(std::optional<uint32_t> seed);

private:
    bool m_failed = false;
    std::vector<mcTPO_LK_Node> m_nodes;
};

// The options of a sequencing record as the vector geometry's ordering reads them.
kdSequencingOptions MakeSequencingOptions(const mcSequencingData& data);

class mcTPO_Optimiser : public kdOrderOptimiser {
public:
    mcTPO_Optimiser();
    // Builds one segment per cutting run of the toolpath and optimises them with the record; a
    // failed build (no runs, a run left open or opened twice, start heights differing by more
    // than 0.001, the last shown as a message) leaves the optimiser without an order.
    mcTPO_Optimiser(mcToolpath* toolpath, const mcSequencingData& sequencing);
    ~mcTPO_Optimiser() override;
    mcTPO_Optimiser(const mcTPO_Optimiser&) = delete;
    mcTPO_Optimiser& operator=(const mcTPO_Optimiser&) = delete;

    bool Optimise(const std::vector<mcTPO_Segment*>& segments, const kdSequencingOptions& options,
                  const mcTPO_StartPoint& start) override;
    bool Optimise(const std::vector<mcTPO_Segment*>& segments, const mcSequencingData& sequencing,
                  const mcTPO_Point& start);
    // Makes, fills and solves one strategy; value 10 keeps the present order with no strategy.
    bool RunStrategy(const std::vector<mcTPO_Segment*>& segments, int32_t strategy, const mcTPO_Point& start);
    double GetCost(const mcTPO_Point& start) const;
    std::unique_ptr<std::vector<mcTPO_Segment*>> CreateSegmentArray() override;
    // Rewrites the toolpath's moves with its runs in the order found: false, the moves unchanged,
    // when there is no order or the new buffer cannot be written.
    bool OptimiseToolpath(mcToolpath* toolpath);
    void Reset();
    void ClearSegments();
    bool ComputeGridSize(int& columns, int& rows) const;
    bool TrimmedSegmentSizes(double lower, double upper, double& width, double& height) const;

    // True when the last optimisation left an order to apply.
    bool HasOrder() const { return m_hasOrder; }

private:
    bool OptimiseOptions(const std::vector<mcTPO_Segment*>& segments, const std::vector<int32_t>& options,
                         const mcTPO_Point& start);
    bool BuildFromToolpath(mcToolpath* toolpath);
    // The new buffer's bytes (a size pass when buffer is null); returns the length.
    int64_t WriteMoves(const uint8_t* old, const std::vector<mcTPO_Segment*>& order, uint8_t* buffer) const;

    std::vector<mcTPO_Segment*> m_segments;
    geBox2 m_box;
    std::unique_ptr<mcTPO_Grid> m_grid;
    std::unique_ptr<mcTPO_LinKernighan> m_lk;
    std::vector<std::unique_ptr<mcTPO_SegmentMcToolpath>> m_ownSegments;
    mcSequencingData m_sequencing;
    bool m_hasOrder = false;
};

// The factory RegisterToolpathClasses installs for the vector geometry's orderings.
std::unique_ptr<kdOrderOptimiser> CreateToolpathOrderOptimiser();
