#pragma once
// The smoothing behind the emboss and smooth forms: three passes of a 7 x 7 mean, each over the
// last, and the slider's blend by thirds between the source and the third smoothing. The rows
// of a pass are shared among the threads; each cell is the sum of the same terms in the same
// order on any number of them.

#include <array>
#include <memory>

class cmMeshModel;
class utProgressBar;

namespace ReliefSmoothing {

// Half the kernel's side: 7 x 7 cells.
constexpr int kRadius = 3;

// Where the smoothing may give a cell a value.
enum class Spread {
    // Only where level 0 holds one (emboss, and smooth preserving transparency).
    KeepEmpty,
    // Anywhere, except that a cell left within 0.00001 of 0 where level 0 holds none stays empty.
    IntoEmpty,
};

// Level 0 is the source; levels 1 to 3 the three smoothings, grids of its size.
using Levels = std::array<std::unique_ptr<cmMeshModel>, 4>;

// One pass: every target cell the mean of the source inside the 7 x 7 square on it, cells off
// the grid left out, cells without value counted as 0; then the spread rule against level0.
// False when the grids differ in size or the progress was cancelled (the rows not done then
// left as they were). rowsBefore and rowsTotal place the pass's rows within the whole progress.
bool SmoothPass(const cmMeshModel& source, cmMeshModel& target, const cmMeshModel& level0, Spread spread,
                utProgressBar* progress, int rowsBefore, int rowsTotal);
// The three passes into levels 1 to 3 with progress over all three; false on cancel or when a
// level is missing or of another size.
bool SmoothThreeTimes(Levels& levels, Spread spread, utProgressBar* progress);

// The segment (0 to 2) and the fraction within it of a slider position p in [0, 1]: the result
// lies between level segment and level segment + 1 at the fraction.
void ThirdsOf(double p, int& segment, double& fraction);

// The smooth form's result: target := the blend of the two levels around p (BlendBetweenReliefs);
// false when a grid is missing or of another size.
bool BlendThirds(const Levels& levels, double p, cmMeshModel& target);

// The emboss form's result: where both levels around p hold a value, strength x (their blend) x
// range; elsewhere no value. False when a grid is missing or of another size.
bool EmbossThirds(const Levels& levels, double p, double strength, double range, cmMeshModel& target);

// Empty grids (every cell without value) of level 0's size into levels 1 to 3; false when
// memory runs out.
bool PrepareLevels(Levels& levels);

} // namespace ReliefSmoothing
