// The exactness a run's lattice claims, checked against the arithmetic it stands for, done in
// double as the per-cell path does it: whenever a step answers true, every point must be what the
// lattice says, and every sampled coordinate must be exactly the cell it names.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "components/cmRunLattice.h"

namespace {

double LatticeX(const cmRunLattice& lattice, int p)
{
    return std::ldexp(static_cast<double>(lattice.x0 + p * lattice.step), lattice.exponent);
}

// What a grid's CellToWorld gives for column k.
double CellX(float origin, float size, int k) { return static_cast<double>(origin) + k * static_cast<double>(size); }

} // namespace

TEST(cmRunLattice, EveryClaimHoldsInTheArithmeticItReplaces)
{
    // Origins and cell sizes as grids hold them (floats), a few of them awkward, and
    // translations that are whole cells, fractions, and values no float holds.
    const float origins[] = {0.0f, -4.0f, 0.3f, 1e6f, -0.0f, 123.456f, 1e-30f};
    const float sizes[] = {1.0f, 0.1f, 0.25f, 0.3f, 1.0000001f, 3e5f, 7e-4f};
    const double moves[] = {0.0, 2.0, -7.0, 0.5, 0.1, 1e-12, 2.0 + 1e-12, 1e15, -3.0 * 0.1f, 0.30000000000000004};
    std::mt19937 random(3);
    int lattices = 0, onCells = 0;
    for (const float origin : origins)
        for (const float size : sizes)
            for (int trial = 0; trial < 6; ++trial) {
                const int first = trial == 5 ? 2147483000 : int(random() % 5000);
                const int count = 1 + int(random() % 256);
                const double y = CellX(origin, size, int(random() % 100));
                cmRunLattice cells;
                if (!cmRunLattice::OfCells(origin, size, first, count, y, cells))
                    continue;
                ++lattices;
                for (int p = 0; p < count; ++p)
                    ASSERT_EQ(LatticeX(cells, p), CellX(origin, size, first + p)) << origin << " " << size << " " << p;
                for (const double dx : moves) {
                    cmRunLattice moved;
                    if (!cells.Translated(dx, y, count, moved))
                        continue;
                    for (int p = 0; p < count; ++p)
                        ASSERT_EQ(LatticeX(moved, p), CellX(origin, size, first + p) + dx) << dx << " " << p;
                    // Sampled on a grid of the same cell size, at the origin moved by whole cells
                    // and by less than a cell.
                    for (const float other : {origin, origin + 2 * size, origin + size / 3, float(origin - dx)}) {
                        int64_t c0 = 0;
                        if (!moved.OnCells(other, size, count, c0))
                            continue;
                        ++onCells;
                        for (int p = 0; p < count; ++p) {
                            const double fx = (LatticeX(moved, p) - other) / size;
                            ASSERT_EQ(fx, static_cast<double>(c0 + p)) << origin << " " << size << " " << dx;
                        }
                    }
                }
            }
    // The common layouts do form lattices and meet cells, so the claims above were tested.
    EXPECT_GT(lattices, 100);
    EXPECT_GT(onCells, 100);
}

TEST(cmRunLattice, NearMissesAreRefused)
{
    cmRunLattice cells;
    ASSERT_TRUE(cmRunLattice::OfCells(-4.0, 1.0, 10, 256, 3.0, cells));
    int64_t c0 = 0;
    ASSERT_TRUE(cells.OnCells(-2.0, 1.0, 256, c0));
    EXPECT_EQ(c0, 8);
    // Less than a cell off, a cell size one bit larger, and a step in other units.
    EXPECT_FALSE(cells.OnCells(-2.5, 1.0, 256, c0));
    EXPECT_FALSE(cells.OnCells(-2.0, std::nextafter(1.0f, 2.0f), 256, c0));
    EXPECT_FALSE(cells.OnCells(-2.0, 2.0, 256, c0));
    cmRunLattice moved;
    ASSERT_TRUE(cells.Translated(std::ldexp(1.0, -30), 3.0, 256, moved));
    EXPECT_FALSE(moved.OnCells(-2.0, 1.0, 256, c0));
    EXPECT_FALSE(cells.Translated(1e-12, 3.0, 256, moved));
    // A move whose sums would round has no lattice.
    EXPECT_FALSE(cells.Translated(0.1, 3.0, 256, moved));
    EXPECT_FALSE(cells.Translated(1e300, 3.0, 256, moved));
    EXPECT_FALSE(cells.Translated(INFINITY, 3.0, 256, moved));
    // Cells beyond exact reach, and grids without a usable size.
    EXPECT_FALSE(cmRunLattice::OfCells(1e17, 0.5, 0, 256, 0.0, cells));
    EXPECT_FALSE(cmRunLattice::OfCells(0.0, 0.0, 0, 256, 0.0, cells));
    EXPECT_FALSE(cmRunLattice::OfCells(0.0, NAN, 0, 256, 0.0, cells));
    EXPECT_FALSE(cmRunLattice::OfCells(0.0, 1.0, 0, 256, NAN, cells));
}
