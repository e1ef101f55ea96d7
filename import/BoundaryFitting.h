#pragma once
// Fitting the traced boundaries of one palette index on every processor: a parallel loop over the
// boundaries (dynamic schedule), each fitted contour mapped by the transform and kept under a
// critical section; after each boundary the progress object is stepped, and a false answer stops
// the loop taking further boundaries. The contours come in the order of their boundaries, so a
// run on many threads gives the group a run on one does.

#include <memory>

class ImageBoundaryList;
class geMatrix3;
class imgIBoundaryCurveFitter;
class kdContourGroup;
class utProgressBar;

// The fitted contours (all four steps of the fitter on); none when the progress cancelled. A
// threads count of 0 or less leaves the count to OpenMP (one thread per processor).
std::unique_ptr<kdContourGroup> FitBoundaries(const ImageBoundaryList& boundaries, imgIBoundaryCurveFitter& fitter,
                                              const geMatrix3* toJob, utProgressBar* progress, int threads = 0);
