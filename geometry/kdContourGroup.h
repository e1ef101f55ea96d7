#pragma once
// An ordered set of contours that the program treats as one shape: the selection handed to a
// toolpath calculation, the input and output of offsets, Boolean operations, curve fitting,
// nesting and rejoining. Operations on the group act on every contour in list order.
//
// Ownership. An owning group deletes its contours when it discards them and when it is
// destroyed; a group that does not own its contours only ever unlinks them, and their owner
// deletes them. The surface says which is which:
// - an owning group takes contours as std::unique_ptr&& and hands them back as unique_ptr; the
//   caller's pointer is moved from only when the group accepts the contour;
// - a group that does not own its contours takes plain pointers and lends them;
// - a group refuses (false, nothing done) the form that does not fit its ownership.
// Discarding (RemoveAt and the clean-ups) deletes in an owning group and unlinks otherwise.
// Neither way of adding one contour stores an empty contour: an owning group deletes it, a
// borrowing one leaves it with its owner; the call still succeeds. A null contour is ignored
// with success.
//
// Positions are list positions that stay valid while other contours are inserted or removed.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class geMatrix3;
class kdContour;

class kdContourGroup : public SerialObject {
    CALVORA_DECLARE_SERIAL(kdContourGroup)

public:
    // Curve fitting: the contours replaced by lines, arcs or cubic curves within a band of the
    // left and right tolerance on either side (kdContourGroupCurveFit.cpp).
    struct CurveFitOptions {
        int mode = 0; // 1 cubic splines, 2 line segments, anything else biarcs
        double leftTolerance = 0, rightTolerance = 0;
        bool smoothJoins = true;
        bool jointBand = false;       // fit all contours against one band of the whole group
        bool keepOrientation = false; // do not orient the group before a joint-band fit
        bool piecewise = false;       // each contour on its own, split at corners and self-crossings
        double cornerAngle = 0;       // degrees; 0 or less: no splitting at corners
        double cornerMinLength = 0;
    };
    // A new owning group of the fitted contours; none for an empty group. The group may be
    // oriented in place for a joint-band fit. A failed fit leaves the result empty.
    std::unique_ptr<kdContourGroup> CreateCurveFitted(const CurveFitOptions& options);
    // The contour's polygon at the tolerance split at its self-crossings, each stretch fitted as
    // an open curve and the stretches joined; none when the polygon cannot be formed.
    static std::unique_ptr<kdContour> FitContourSplittingCrossings(const kdContour& contour, double tolerance);
    // The contour cut at its corners and each stretch fitted; none for an angle of 0 or less.
    static std::unique_ptr<kdContour> FitBetweenCorners(const kdContour& contour, double tolerance, double angle,
                                                        double minLength);

    using ContourList = std::list<kdContour*>;
    using Position = ContourList::const_iterator;

    // A group made by class (as reading an archive does) owns its contours.
    kdContourGroup() : kdContourGroup(true) {}
    explicit kdContourGroup(bool ownsContours);
    ~kdContourGroup() override;
    kdContourGroup(const kdContourGroup&) = delete;
    kdContourGroup& operator=(const kdContourGroup&) = delete;

    // A new owning group of clones of the non-empty contours in order, with this group's GUID;
    // none when a clone fails.
    std::unique_ptr<kdContourGroup> Clone() const;

    // Archive form: version 3 written (count, class-tagged contours, attribute byte, GUID);
    // versions 1 to 3 read, any other throws "kdContourGroup::Serialize - wrong version".
    // Contours read are appended as they come. Version 1 sets the attribute true, versions 1
    // and 2 leave the GUID as it was. Only an owning group reads contours: reading into one that
    // does not own them throws, as do a negative count and a contour stored twice.
    void Serialize(Archive& ar) override;

    // --- Fields -------------------------------------------------------------------------------
    bool OwnsContours() const { return m_ownsContours; }
    // Carried and stored, never interpreted here.
    bool GetAttribute() const { return m_attribute; }
    void SetAttribute(bool attribute) { m_attribute = attribute; }
    const GUID& GetGuid() const { return m_guid; }
    void SetGuid(const GUID& guid) { m_guid = guid; }

    // --- The list -----------------------------------------------------------------------------
    bool IsEmpty() const { return m_contours.empty(); }
    int GetCount() const { return static_cast<int>(m_contours.size()); }
    const ContourList& GetContourList() const { return m_contours; }
    Position HeadPosition() const { return m_contours.begin(); } // NoPosition() when empty
    Position NoPosition() const { return m_contours.end(); }
    // The head and tail contour; none for an empty group.
    kdContour* FirstContour() const { return m_contours.empty() ? nullptr : m_contours.front(); }
    kdContour* LastContour() const { return m_contours.empty() ? nullptr : m_contours.back(); }

    // --- Adding and removing ------------------------------------------------------------------
    // Owning groups: at the tail or the head. False, the contour left with the caller, for a
    // group that does not own its contours.
    bool AddContour(std::unique_ptr<kdContour>&& contour) { return Adopt(contour, false); }
    bool AddContourAtHead(std::unique_ptr<kdContour>&& contour) { return Adopt(contour, true); }
    // Groups that do not own their contours: links the caller's contour. False for an owning
    // group.
    bool AddContour(kdContour* contour) { return Borrow(contour, false); }
    bool AddContourAtHead(kdContour* contour) { return Borrow(contour, true); }
    // Moves every contour of the other group, in order, to the tail (empty ones discarded, as
    // adding does), then deletes the other group. False, the other left with the caller, for a
    // null group or one whose ownership differs from this one's.
    bool AbsorbGroup(std::unique_ptr<kdContourGroup>&& other);
    // Owning groups: unlink the head contour (or the one at the position) and hand it over; none
    // when there is none or the group does not own its contours.
    std::unique_ptr<kdContour> RemoveFirstContour();
    std::unique_ptr<kdContour> DetachAt(Position position);
    // Unlinks the contour at the position and discards it (deleted when owned); the position
    // after it, NoPosition() for none.
    Position RemoveAt(Position position);
    // Empties the list without deleting: an owning group hands its contours over in order, one
    // that does not own them unlinks them and hands over nothing.
    std::vector<std::unique_ptr<kdContour>> RemoveAll();

    // --- Queries ------------------------------------------------------------------------------
    int GetClosedContourCount() const;
    int GetOpenContourCount() const;
    // Over the contours' cached bounds; GetBounds resets the box first, ExtendBounds does not.
    void GetBounds(geBox2& box) const;
    void ExtendBounds(geBox2& box) const;
    void GetBounds3D(geBox3& box) const;
    // Lowest and highest z of the contours that have any. An empty group gives 0, 0 and false;
    // a group none of whose contours has a z range leaves the outputs and gives false.
    bool GetZRange(double& lowest, double& highest) const;
    double GetTotalLength() const; // of the polylines at each contour's tolerance
    bool HasBezierSpans() const;
    // max + (max - min) of the 2D bounds, beyond their top right corner; unset for unset bounds.
    gePoint2 GetOuterReferencePoint() const;

    // --- Operations on every contour ----------------------------------------------------------
    void JoinAllEnds(); // each at its own tolerance
    void OffsetZ(double dz);
    void SetZ(double z);
    void ReverseAll();
    // Stops at the first contour that refuses the map (false); the earlier ones stay mapped.
    bool Transform2D(const geMatrix3& matrix);
    void SetTolerance(double tolerance); // ignored when not positive
    void RemoveZeroLengthSpans();
    // Contours holding Beziers are flattened, and those holding arcs too unless arcs are kept;
    // false for a tolerance <= 0.
    bool FlattenBeziers(double tolerance, bool keepArcs);
    bool SharpenArcCorners(double radius, bool convex, double maxDistance);
    void NumberContours(); // order index = list position from 0
    // By ascending order index (equal indices in no particular order).
    void SortByOrderIndex();
    // The contours in the order the toolpath-order optimiser finds from the start. Sorting: true
    // for fewer than two contours or when reordered; false, nothing changed, when a contour is
    // empty or the optimiser fails. Ordering leaves empty contours out (discarding them) instead.
    bool SortForMachining(const class kdSequencingOptions& options, const gePoint3& start);
    bool OrderForMachining(const class kdSequencingOptions& options, const gePoint3& start);

    // --- Clean-ups (each discards what it removes) --------------------------------------------
    int RemoveDegenerateContours();
    // Every open contour and every closed one of absolute area below 1e-9.
    int RemoveOpenAndZeroAreaContours();
    int RemovePointContours();
    // Contours with nothing but connectors left are discarded.
    void TidyConnectors(double distance);
    // Flat loops out of closed contours, then flat runs lifted to the height; contours left
    // empty are discarded.
    bool StripFlatSpans(double height);
    // Contours that repeat an earlier one within the tolerance (see the source for the tests);
    // with byDepth, of two repeated closed contours the one reaching higher goes.
    int RemoveDuplicateContours(double tolerance, bool byDepth);
    // The same search over contours held elsewhere (a drawing's objects), in the given order:
    // one flag each, true for a contour RemoveDuplicateContours would discard. The contours
    // must not be empty, as a group holds none.
    static std::vector<bool> FindDuplicateContours(const std::vector<const kdContour*>& contours, double tolerance,
                                                   bool byDepth);

    // --- New groups ---------------------------------------------------------------------------
    // An owning group of the reduced non-empty contours, without the GUID; none for a tolerance
    // <= 0, an empty group, a failed reduction or an empty result.
    std::unique_ptr<kdContourGroup> CreateReduced(double tolerance) const;
    // An owning group of the contours end to end where they meet within the tolerance (closing
    // those whose ends meet); a plain clone for fewer than two open contours; none when rejoining
    // fails. Point contours that meet nothing are dropped.
    std::unique_ptr<kdContourGroup> CreateRejoined(double tolerance, bool allowSameEnds, bool smoothOnly) const;

    // --- Offsets (kdContourGroupOffset.cpp) ----------------------------------------------------
    // Distances are in the job's units: positive outward, negative inward; 0 gives a copy with
    // outer boundaries anticlockwise and holes clockwise. A stepover > 0 gives repeated offsets,
    // each a further stepover inward, passes of them (0: until nothing is left); otherwise one
    // offset. With link a single offset takes the identity of its source contours (linkFailed,
    // when given, is set when some contour found no source); without keepDepth every contour is
    // at z 0; openMode is for a single open contour (CreateOffsetWithOpenContours). The tool, when
    // given, shapes the depth. None for an empty group, a failed diagram or an empty result; no
    // message is shown here.
    std::unique_ptr<kdContourGroup> CreateOffset(double distance, double stepover, int passes, bool arcsAsArcs,
                                                 bool link, bool* linkFailed, bool keepDepth, bool openMode,
                                                 const class mcToolProfile* tool, class kdProgress* progress);
    std::unique_ptr<kdContourGroup> CreateOffsetSimple(double distance, double stepover, int passes, bool arcsAsArcs);
    // Open contours each offset to one side (the right for a distance >= 0, else the left), closed
    // ones together; point contours are left out.
    std::unique_ptr<kdContourGroup> CreateOffsetWithOpenContours(double distance, double stepover, int passes,
                                                                 bool arcsAsArcs, bool link,
                                                                 class kdProgress* progress);
    // Gives the offset contours the GUID, order index and start of the source contours (this
    // group); false for no or empty offsets, a distance of 0, or a nesting tree that fails. The
    // source contours are left as they were.
    bool LinkOffsetToSource(kdContourGroup* offsets, double distance, bool* linkFailed, class kdProgress* progress);
    // Discards the contour of largest absolute area (none when no area is above 0).
    void RemoveLargestContour();
    // Whether two closed contours cross each other (nested or apart ones do not; touching along
    // an edge does not); the tolerance <= 0 is the first contour's.
    bool HasOverlappingContours(double tolerance) const;
    // How many closed contours cross at least one other, each counted once; each contour is
    // polygonised at most once.
    int CountOverlappingContours(double tolerance) const;

    // The sides of an open contour, looking along it.
    enum OffsetSide { OffsetSideRight = 0, OffsetSideLeft = 1 };
    // On the offsets around one open source: cuts them at their end caps, drops closed contours
    // and keeps the pieces on the side, each running from the source's start side to its end
    // side. False for an owning-less group or a missing, empty or closed source; a distance of 0
    // does nothing.
    bool TrimOpenOffset(double distance, int side, const kdContour* source);
    // The contour cut at its arcs centred on the source's start or end (the caps deleted); an
    // owning group of the pieces, none when nothing is left.
    static std::unique_ptr<kdContourGroup> SplitAtEndCaps(std::unique_ptr<kdContour> contour, double distance,
                                                          const kdContour& source);
    void KeepOffsetSide(int side, double distance, const kdContour& source);

private:
    // The adding forms: null is ignored with success; the form that does not fit the ownership
    // is refused.
    bool Adopt(std::unique_ptr<kdContour>& contour, bool atHead);
    bool Borrow(kdContour* contour, bool atHead);
    // Links a contour that is not empty; an empty one is deleted when owned.
    void Link(kdContour* contour, bool atHead);
    // Discards every contour the test picks; returns how many.
    template <class Test> int DiscardWhere(Test test);
    // max + (max - min) of the box; unset for an unset box.
    static gePoint2 OuterReferencePoint(const geBox2& box);

    ContourList m_contours;
    bool m_ownsContours = true;
    bool m_attribute = true;
    GUID m_guid{};
};

// An owning group of one single-span contour (a clone of the span at the contour's tolerance)
// per span, in span order; reversed, the pieces come from the last span to the first and each is
// reversed. None for a null contour or when a span cannot be cloned.
std::unique_ptr<kdContourGroup> SplitContourIntoSpans(const kdContour* contour, bool reversed);
