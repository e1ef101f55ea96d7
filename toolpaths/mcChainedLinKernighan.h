#pragma once
// Private to toolpaths/ and bench/: the tour behind the toolpath-order optimiser (mcTPO_Optimiser).
// A chained Lin-Kernighan tour of points in the plane, used by the toolpath-order optimiser to
// order many pieces. Distances are Euclidean, taken to the nearest whole unit. The candidate
// edges are the nearest points of each node in each of its four quadrants; the tour starts from a
// greedy matching over them and is improved by Lin-Kernighan moves (chains of 2-opt steps with
// neighbour lists and don't-look bits), then by a number of kicks (two short neighbouring tour
// segments swapped), each kept only when the tour does not get longer. The tour is an array, so a
// flip costs its length: a step whose flip is long (over 10 sqrt(n) and at least 1,000 entries)
// is only taken when it closes into a better tour than found so far, which keeps big tours fast.
//
// The result depends on the seed and only on it; the optimiser seeds it from the clock.

#include <cstdint>
#include <utility>
#include <vector>

// Coordinates beyond this (and those that are not numbers) are refused: their rounded distances
// would not fit the tour's sums.
inline constexpr double kLargestCoordinate = 1e11;

// Euclidean distance rounded to the nearest whole unit.
int64_t mcLKDistance(double ax, double ay, double bx, double by);

// The candidate edges (i < j, each once) joining every point to its perQuadrant nearest points in
// each quadrant about it (coincident points count in the first quadrant); none when a coordinate
// is refused.
std::vector<std::pair<int32_t, int32_t>> mcQuadrantNeighbourEdges(const std::vector<double>& xs,
                                                                  const std::vector<double>& ys, int perQuadrant);

class mcChainedLinKernighan {
public:
    // Finds a tour through all points over the candidate edges with the given number of kicks.
    // tour receives every index once; false for mismatched or empty coordinate arrays and for
    // refused coordinates.
    bool Solve(const std::vector<double>& xs, const std::vector<double>& ys,
               const std::vector<std::pair<int32_t, int32_t>>& edges, int kicks, uint32_t seed,
               std::vector<int32_t>& tour);

    // Length of a closed tour in rounded units.
    static int64_t TourLength(const std::vector<double>& xs, const std::vector<double>& ys,
                              const std::vector<int32_t>& tour);
};
