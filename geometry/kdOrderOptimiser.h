#pragma once
// What the vector geometry asks of the toolpath-order optimiser. Contours, groups and nodes of the
// nesting tree become segment records (start, end, bounds, the item); the optimiser returns the
// records in the order that shortens the rapid moves between them, and the caller rebuilds its
// list in that order. The toolpath subsystem installs the real optimiser through
// InstallOrderOptimiserFactory; until it does, every request keeps the given order.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class kdContour;
class kdContourGroup;
class kdContourTreeNode;
class mcCompositeToolpath;

// A point as the optimiser keeps it: X, Y, Z and the rotary angle A in single precision, every
// value at the largest float while unset.
struct mcTPO_Point {
    static constexpr float Unset = 3.4028235e38f;
    float x = Unset;
    float y = Unset;
    float z = Unset;
    float a = Unset;

    mcTPO_Point() = default;
    mcTPO_Point(float px, float py, float pz, float pa) : x(px), y(py), z(pz), a(pa) {}
    explicit mcTPO_Point(const gePoint3& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)), a(0.0f)
    {
    }
    bool IsUnset() const { return x == Unset; }
    // The same place: A within 0.001 and X, Y, Z closer than 0.0001.
    bool Coincides(const mcTPO_Point& other) const;
};

// Where the ordering starts, with the composite toolpath it belongs to (none from geometry).
struct mcTPO_StartPoint {
    mcTPO_Point point;
    const mcCompositeToolpath* composite = nullptr;
};

// One ordered item. The kinds below are the geometry's; the optimiser reads only the base.
class mcTPO_Segment {
public:
    virtual ~mcTPO_Segment() = default;
    mcTPO_Point start;
    mcTPO_Point end;
    geBox2 bounds;
};

// A contour of a group being sorted (every contour must be non-empty).
class mcTPO_SegmentContourSort : public mcTPO_Segment {
public:
    explicit mcTPO_SegmentContourSort(kdContour* contour);
    kdContour* item;
};

// A contour of a group being ordered.
class mcTPO_SegmentContour : public mcTPO_Segment {
public:
    explicit mcTPO_SegmentContour(kdContour* contour);
    kdContour* item;
};

// A group of a list: from its first contour's start to its last contour's end.
class mcTPO_SegmentContourGroup : public mcTPO_Segment {
public:
    explicit mcTPO_SegmentContourGroup(kdContourGroup* group);
    kdContourGroup* item;
};

// A child of a tree node, with the position of its contour in the tree's group (-1 when unused).
class mcTPO_SegmentContourTreeNode : public mcTPO_Segment {
public:
    mcTPO_SegmentContourTreeNode(kdContourTreeNode* node, int position);
    kdContourTreeNode* item;
    int position;
};

// The machining-order options of a toolpath as the ordering reads them: a list of strategy values.
class kdSequencingOptions {
public:
    static constexpr int32_t LinKernighan = 8;
    static constexpr int32_t KeepOrder = 10;

    kdSequencingOptions() = default;
    kdSequencingOptions(std::initializer_list<int32_t> options) : m_options(options) {}
    bool HasOption(int32_t type) const;
    int GetCount() const { return static_cast<int>(m_options.size()); }
    const std::vector<int32_t>& GetOptions() const { return m_options; }
    void AddOption(int32_t type) { m_options.push_back(type); }

private:
    std::vector<int32_t> m_options;
};

// The optimiser's calls. One object serves one request: made for a segment array that the
// caller owns, asked to optimise it once, asked for the ordered copy, then destroyed (the records
// stay the caller's).
class kdOrderOptimiser {
public:
    virtual ~kdOrderOptimiser() = default;
    // Runs one ordering strategy per option (an empty list runs the default strategies) from the
    // start and keeps the cheapest result; true on success.
    virtual bool Optimise(const std::vector<mcTPO_Segment*>& segments, const kdSequencingOptions& options,
                          const mcTPO_StartPoint& start) = 0;
    // The same records in the order found; none on failure.
    virtual std::unique_ptr<std::vector<mcTPO_Segment*>> CreateSegmentArray() = 0;
};

using kdOrderOptimiserFactory = std::unique_ptr<kdOrderOptimiser> (*)();

// Installs the factory the orderings use; null brings back the one that keeps the given order.
// Returns the factory that was installed.
kdOrderOptimiserFactory InstallOrderOptimiserFactory(kdOrderOptimiserFactory factory);
// A new optimiser from the installed factory (the order-keeping one when the factory gives none).
std::unique_ptr<kdOrderOptimiser> CreateOrderOptimiser();
