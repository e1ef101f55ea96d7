#pragma once
// Private to toolpaths/ and fuzz/: the buffer half of the toolpath's own edits, which callers
// reach through mcToolpath.
// In-place edits of a whole move buffer, the buffer half of the toolpath's transform, scaling,
// depth limit and position-data change. Each takes a buffer that passes IsValidMoveBuffer (or
// null with length 0, which they leave alone) and answers whether it changed a byte.
//
// Every edit reaches the feeds that approximate an arc and keeps the arc's header in step with
// them (start, end, centre, mid point, radius, and the Z values), so an output that takes arcs
// whole sees the same arc as one that takes its feeds. Transform, scale and depth limit also reach
// the records of drill-bank groups with all three of their points, so that a moved drill-bank
// toolpath drills where it is drawn. A buffer an edit does not touch keeps its bytes.

#include <cstdint>

class geMatrix3;

// Maps the X and Y of every start, end, arc centre and mid point and drill-bank third point
// through the 2D matrix (Z and A unchanged); an arc's radius becomes the distance from its mapped
// centre to its mapped mid point.
bool TransformMoveBuffer(uint8_t* buffer, int32_t length, const geMatrix3& matrix);
// Multiplies every X, Y and Z (float32) by factor, and arc radii by it; nothing for a factor of
// 0 or less.
bool ScaleMoveBuffer(uint8_t* buffer, int32_t length, float factor);
// Raises every Z below z to z.
bool LimitMoveBufferDepth(uint8_t* buffer, int32_t length, float z);

// The two buffer steps of a position-data change, over a plain walk (arcs entered, mrReserved5
// and drill-bank groups stepped over). Heights count as at the safe height within 0.00001.
// Shifts the Z values that are not at the safe height by offset, move kind by move kind: run
// markers and retracts their end Z not at safe height (and the run marker's start Z not at it, a
// retract's start Z always); feeds their start Z not at safe height or after a feed, their end Z
// not at safe height or before a feed; plunges their start Z not at safe height and their end Z
// always.
bool OffsetMoveBufferDepths(uint8_t* buffer, int32_t length, float offset, float safeZ);
// Moves the heights that sit at the old safe height to the new one: run markers and rapids both
// ends, retracts their end, plunges their start, feeds their start after a record that is not a
// feed and their end before one.
bool MoveMoveBufferSafeHeight(uint8_t* buffer, int32_t length, float oldSafeZ, float newSafeZ);
