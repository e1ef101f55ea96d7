#pragma once
// Private to components/: whether the cell loops built for AVX2 as well as for the baseline may
// take their AVX2 build. The program targets baseline x86-64; the wider build of a loop is the same
// arithmetic a cell, so either build gives the same cells bit for bit, and tests run both.

namespace cmCellLanes {

// The processor has AVX2 and nothing has turned the wider builds off.
bool Wide();
// Lets the wider builds run again (where the processor has AVX2), or keeps every loop to its
// baseline build: for tests that compare the two.
void AllowWide(bool allowed);

} // namespace cmCellLanes
