#pragma once
// The span records of a contour's tagged-stream form, and the maker through which a tagged
// file's contour records read real contours.
//
// Span record: kind byte (0 straight or point, 1 arc, 2 Bezier, chosen by the type code), the
// type byte as u16, start and end as three doubles each, then the bulge of an arc or the two
// control points (x, y) of a Bezier. A straight or point span comes back as a line span of its
// stored code; a Bezier comes back with the Bezier code.

#include <memory>

#include "foundation/tagged/tfObjectRecords.h"

class kdSpan;
class tfStreamIO;

// The bytes of the span's record.
uint32_t GetSpanStreamSize(const kdSpan& span);
// tfOK; tfErrNothing without a span; tfErrWrite for a failed write (no stream included).
int WriteSpanToStream(const kdSpan* span, tfStreamIO* stream);
// tfOK with the new span in *out; tfErrNothing without out; tfErrNoStream; tfErrRead for a
// failed read, an unknown kind or a type code the kind's class does not carry; tfErrMemory
// when the span cannot be made.
int ReadSpanFromStream(tfStreamIO* stream, std::unique_ptr<kdSpan>* out);

// A new empty contour as a tagged file's contour record reads it; installed by
// RegisterGeometryClasses for tfTagContour.
std::unique_ptr<tfStreamObject> MakeStreamContour();
