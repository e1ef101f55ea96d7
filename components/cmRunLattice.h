#pragma once
// What a run of cells may know about its points beyond their values: that every x is a whole
// multiple of one power of two along an even step, each computed without rounding, and that every
// point has the same y. Mapping such a run through a translation, or sampling a grid whose cells
// it meets exactly, then needs no arithmetic per cell. Each step proves exactness in whole
// numbers before it claims it, and answers false (the caller goes the per-cell way) otherwise.

#include <cstdint>

struct cmRunLattice {
    // Position p of the run has x = (x0 + p * step) x 2^exponent, each a double reached without
    // rounding, and y equal to y (as values: a zero may carry either sign).
    int64_t x0 = 0;
    int64_t step = 0;
    int exponent = 0;
    double y = 0.0;

    // The points origin + (first + p) * size at y for p below count, as a grid computes its cells'
    // points (the product and the sum each rounded in double); false when either could round.
    static bool OfCells(double origin, double size, int first, int count, double y, cmRunLattice& out);
    // The points moved by dx (x + dx rounded in double) with y now newY, for positions below
    // count; false when a sum could round.
    bool Translated(double dx, double newY, int count, cmRunLattice& out) const;
    // The column c0 such that (x - origin) / size comes to exactly c0 + p for every position p
    // below count, each step rounded in double; false when that is not certain.
    bool OnCells(double origin, double size, int count, int64_t& c0) const;
};
