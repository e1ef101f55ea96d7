#pragma once
// kcSnapGrid: the job's snap grid, a square grid of points spaced in job units that the cursor
// snaps to and that the 2D view draws as small grey crosses. Its three values (visible, snap on,
// spacing) belong to the program, not to one grid: every grid object shows the same values, a
// job read from a file overwrites them with its stored grid, and the snapping options change them.
// The first grid made while the spacing is still 0 sets it to 5 mm or 0.25 inch by the job's
// units; every new grid then reads the saved settings (section "kcSnapGrid").
//
// Job-file record (version 1): int32 version, byte visible, byte snap, double spacing. A newer
// version throws "kcSnapGrid::Serialize - wrong version".

#include "document/kcDrawingAids.h"
#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class kcSnapGrid : public SerialObject, public kcISnapGrid {
    CALVORA_DECLARE_SERIAL(kcSnapGrid)

public:
    kcSnapGrid();

    static bool IsVisible();
    static void SetVisible(bool visible);
    static bool IsSnapping();
    static void SetSnapping(bool snap);
    static double GetSpacing();
    static void SetSpacing(double spacing);

    // Reads and writes the three values in section "kcSnapGrid", the spacing under the key of the
    // job's units; the current values are the defaults of a read.
    static void LoadSettings();
    static void SaveSettings();

    // |value| rounded to a multiple of spacing x n (n below 1 counts as 1; a remainder of half a
    // step or more rounds up), with value's sign; value itself while the step is 0.
    double RoundToGrid(double value, int n) const;
    // The grid point nearest the point when snapping is on, the spacing positive and that point
    // strictly nearer than tolerance; false otherwise (out untouched).
    bool SnapPoint(const gePoint2& point, double tolerance, gePoint2& out) const;
    // Crosses one pixel in half-size, thinned so that they stand about 25 pixels apart or more, in
    // grey 200; nothing while hidden, without a positive spacing or without a visible area, and
    // nothing when more than a million crosses would be drawn.
    void Draw(IKorvaneGraphicsView* view) override;

    void Serialize(Archive& ar) override;
};
