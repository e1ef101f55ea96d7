#pragma once
// kcCadObject: the base of every object of the 2D drawing. It gives each object its identity (a
// GUID), its place (the GUID of the layer holding it and the index of its material sheet), its
// attributes (colour, flag and state words, a stored user value), a revision counter, a list of
// named parameters made on first use, and a rotation anchor. Its virtual operations are the
// contract by which layers, the selection, the views, the undo records and the toolpath code
// handle any object without knowing its kind; the base answers neutrally to all of them.
//
// Ownership: the layer holding an object owns it, groups own their children, other lists only
// refer to it. The object owns its parameter list.
//
// Archive form (version 6; versions 1 to 5 are read): version, id, layerId, colour, userValue,
// flags, state (never with Selected), revision, numericId (2+), the parameter list as an object
// reference (3+), sheetIndex (5+), the rotation anchor's own form (6+). Objects of versions below
// 4 read as colour-by-layer and always drawn. A newer version throws
// "kcCadObject::Serialize - wrong version"; archive errors pass through.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cad/kcCadRotationAnchor.h"
#include "foundation/ge/geBox.h"
#include "foundation/params/luaParameterList.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class IKorvaneGraphicsView;
class geMatrix3;
class kcCadLayer;
class kcHandleList;
class kdContour;
class kdContourGroup;
class kdSpan;
struct kcHitTestQuery;
struct kdSnapPoint;

// An object's cached box. A change of a box that was known (reset, grown, replaced by another)
// moves one generation shared by all objects, so that what a layer's spatial index holds of its
// objects' boxes is known to stand while the generation stays. A box that follows the view (a
// marker's, kept in pixels) never moves it: indexes treat such objects as lying everywhere.
class kcObjectBox : public geBox2 {
public:
    kcObjectBox() = default;
    kcObjectBox(const kcObjectBox& other) : geBox2(other), m_followsView(other.m_followsView) {}
    kcObjectBox& operator=(const kcObjectBox& other) { return *this = static_cast<const geBox2&>(other); }
    kcObjectBox& operator=(const geBox2& box)
    {
        if (!isUnset() && (box.min.x != min.x || box.min.y != min.y || box.max.x != max.x || box.max.y != max.y))
            Changed();
        geBox2::operator=(box);
        return *this;
    }
    void reset()
    {
        if (!isUnset())
            Changed();
        geBox2::reset();
    }
    void extend(double x, double y)
    {
        if (Grows(x, y, x, y))
            Changed();
        geBox2::extend(x, y);
    }
    void extend(const gePoint2& p) { extend(p.x, p.y); }
    void extend(const geBox2& b)
    {
        if (!b.isUnset() && Grows(b.min.x, b.min.y, b.max.x, b.max.y))
            Changed();
        geBox2::extend(b);
    }

    void SetFollowsView() { m_followsView = true; }
    bool FollowsView() const { return m_followsView; }
    // Moves with every change of a known box of any object that does not follow the view.
    static uint64_t Generation();

private:
    bool Grows(double x0, double y0, double x1, double y1) const
    {
        return !isUnset() && (x0 < min.x || y0 < min.y || x1 > max.x || y1 > max.y);
    }
    void Changed()
    {
        if (!m_followsView)
            MoveGeneration();
    }
    static void MoveGeneration();

    bool m_followsView = false;
};

class kcCadObject : public SerialObject, public luaParameterList {
    CALVORA_DECLARE_SERIAL(kcCadObject)
public:
    // Bits of the flag word; the others are stored and copied but not read.
    enum Flag : uint32_t {
        AlwaysDrawn = 0x02,   // drawn whatever Shown says
        ColourByLayer = 0x80, // drawn in the layer's colour instead of its own
    };
    // Bits of the state word.
    enum StateFlag : uint32_t {
        Shown = 0x02,       // pickable, and drawn unless AlwaysDrawn draws it anyway
        NodesLocked = 0x04, // node editing refused
        SnapTarget = 0x08,  // with Shown: a candidate for snapping and filleting
        Selected = 0x10,    // in the document's selection; never stored
        MarkA = 0x20,
        MarkB = 0x40, // clear at construction; set only on objects read with it
    };
    static constexpr uint32_t DefaultFlags = AlwaysDrawn | ColourByLayer; // 0x82
    static constexpr uint32_t DefaultState = Shown | SnapTarget | MarkA;  // 0x2a
    static constexpr int32_t ArchiveVersion = 6;

    // A new GUID, nil layer, sheet 0, unset extents, colour 0, the default flags and state.
    kcCadObject();
    ~kcCadObject() override;
    kcCadObject(const kcCadObject&) = delete;
    kcCadObject& operator=(const kcCadObject&) = delete;

    // -- Virtual operations, in slot order. Subclasses add theirs behind these.

    void Serialize(Archive& ar) override;
    virtual void SetId(const GUID& id);
    virtual void CreateNewId();
    virtual void InvalidateExtents();
    // A new object of the same kind and content with a new GUID; none for the base.
    virtual std::unique_ptr<kcCadObject> Clone() const;
    // The cached box, computed by CalculateExtents while unset (an object that leaves it unset
    // is computed again on every call).
    virtual const geBox2& GetExtents();
    // Whether the object accepts the transform kinds of the mask (bits 0x01 to 0x10).
    virtual bool CanTransform(uint32_t kinds) const;
    virtual void Transform(const geMatrix3& m);
    virtual void DrawPolyline(IKorvaneGraphicsView* view, const geMatrix3& m, bool xorMode);
    virtual void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode);
    // The layer drawing the object (none outside a layer) and the group it is drawn in (none at
    // the top), which has selected the pen already.
    virtual void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent);
    virtual bool HitTest(kcHitTestQuery& query);
    // True when the box holds the whole of GetExtents, borders included (crossing is not used here).
    virtual bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view);
    // The object's own contour (not handed over), or none.
    virtual kdContour* GetContour();
    // Appends a clone of GetContour, carrying this object's GUID, to the group; allMarked (when
    // given) is cleared unless both marks are set. False, touching nothing, without a contour.
    virtual bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked);
    // A descendant with that GUID (groups); none here.
    virtual kcCadObject* FindById(const GUID& id);
    virtual bool HasPropertiesDialog() const;
    virtual void ShowPropertiesDialog();
    virtual void ReservedViewHook(IKorvaneGraphicsView* view);
    // Drops what the object keeps for drawing in the view (bitmaps: their display image).
    virtual void ReleaseDisplayCache(IKorvaneGraphicsView* view);
    virtual bool CanEditNodes() const;
    virtual bool BeginNodeEdit();
    // The node-editing handles of the object (the caller owns them), or none.
    virtual std::unique_ptr<kcHandleList> CreateHandleList();
    virtual void DrawHandles(IKorvaneGraphicsView* view, kcHandleList* handles, uint32_t colour);
    virtual bool ApplyHandleEdit(kcHandleList* handles);
    virtual void EndNodeEdit();
    virtual bool CanInsertNode(kdSpan* span, double parameter);
    virtual void OnNodesChanged();
    virtual bool CanDeleteNode(kdSpan* span, kdSpan* following);
    // Whether node editing may run its keyboard commands D and L on the object.
    virtual bool AllowsKeyNodeCommands() const;
    virtual void ReservedHook();
    // Called when an undo or redo has put the object back into the drawing.
    virtual void OnRestored();
    // Layer, colour, user value, flags, state and revision of other, then unselected; nothing
    // for none. The GUID, numeric id, sheet, extents, parameters and anchor stay.
    virtual void CopyAttributes(const kcCadObject* other);
    // Merges other's parameters into this object's list (made when needed); names beginning
    // "_" only with includeHidden; an existing name and type is kept unless replace is set.
    virtual void CopyParameters(const kcCadObject* other, bool includeHidden, bool replace);
    virtual bool IsImageObject() const;
    virtual bool IsNonVectorObject() const;
    virtual void SetSheetIndex(int32_t index);
    virtual void SetSelected(bool on);
    virtual bool IsMarkA() const;
    virtual void SetMarkA(bool on);
    virtual bool IsMarkB() const;
    virtual void SetMarkB(bool on);
    // The geometry snap: point and tolerance, the four snap settings (ends, midpoints, arc
    // centres, centroids); false here.
    virtual bool GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints, uint8_t centres,
                              uint8_t centroids, kdSnapPoint& out);
    // Sets the cached extents; the base leaves them as they are.
    virtual void CalculateExtents();

    // -- Plain operations.

    const GUID& GetId() const { return m_id; }
    const GUID& GetLayerId() const { return m_layerId; }
    // The object is on the layer of that GUID (the layer's AddObject sets it).
    void SetLayer(const GUID& layerId) { m_layerId = layerId; }
    int32_t GetSheetIndex() const { return m_sheetIndex; }
    int32_t GetColour() const { return m_colour; }
    void SetColour(int32_t colour) { m_colour = colour; }
    int32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(int32_t value) { m_userValue = value; }
    int32_t GetRevision() const { return m_revision; }
    void IncrementRevision() { ++m_revision; }
    // For an undo record that edits an object in place and puts back the revision it had.
    void SetRevision(int32_t revision) { m_revision = revision; }
    int32_t GetNumericId() const { return m_numericId; }
    void SetNumericId(int32_t id) { m_numericId = id; }

    uint32_t GetFlags() const { return m_flags; }
    bool HasFlag(uint32_t mask) const { return (m_flags & mask) != 0; }
    void SetFlag(uint32_t mask, bool on);
    uint32_t GetState() const { return m_state; }
    bool HasStateFlag(uint32_t mask) const { return (m_state & mask) != 0; }
    void SetStateFlag(uint32_t mask, bool on);
    bool IsSelected() const { return HasStateFlag(Selected); }
    // How a picture shows the selection: 0 not selected, 1 selected, 2 selected while the select
    // tool is in its selection mode; -1 when a selected object's view has no document to ask.
    int32_t SelectionShowState(IKorvaneGraphicsView* view) const;

    kcCadRotationAnchor& GetRotationAnchor() { return m_rotationAnchor; }
    const kcCadRotationAnchor& GetRotationAnchor() const { return m_rotationAnchor; }
    // The cached box as it stands, without computing it.
    const geBox2& GetCachedExtents() const { return m_extents; }
    // Whether the box is kept in pixels of the view last drawn in (job units change with the zoom).
    bool ExtentsFollowView() const { return m_extents.FollowsView(); }

    // The parameter list, none until a first value is set.
    utParameterList* GetParameters() const { return m_parameters.get(); }
    // Readers answer the default (and make no list) when the object has no list.
    bool HasParameter(std::string_view name, int32_t type) const;
    double GetDoubleParameter(std::string_view name, double def, bool addIfMissing);
    int32_t GetIntParameter(std::string_view name, int32_t def, bool addIfMissing);
    bool GetBoolParameter(std::string_view name, bool def, bool addIfMissing);
    std::string GetStringParameter(std::string_view name, std::string_view def, bool addIfMissing);
    GUID GetGuidParameter(std::string_view name, const GUID& def, bool addIfMissing);
    bool RemoveParameter(std::string_view name, int32_t type);
    // Writers make the list first when there is none.
    void SetDoubleParameter(std::string_view name, double value);
    void SetIntParameter(std::string_view name, int32_t value);
    void SetBoolParameter(std::string_view name, bool value);
    void SetStringParameter(std::string_view name, std::string_view value);
    void SetGuidParameter(std::string_view name, const GUID& value);

    // Selects the pen for this object: the layer's colour (ColourByLayer) or its own, solid; when
    // selected, the view's selection colour (unless the view has none) and line style. Draw
    // passes its layer's colour (0 without a layer).
    void SelectPen(IKorvaneGraphicsView* view, uint32_t layerColour) const;

protected:
    // For subclasses that compute their box.
    kcObjectBox m_extents;

private:
    // Next to the box, so that the walks over a large drawing (drawing, box selection) find what
    // they test of each object in the same cache line.
    int32_t m_sheetIndex = 0;
    uint32_t m_state = DefaultState;
    uint32_t m_flags = DefaultFlags;
    int32_t m_colour = 0;
    GUID m_id;
    GUID m_layerId{};
    int32_t m_userValue = 0;
    int32_t m_revision = 0;
    int32_t m_numericId = -1;
    std::unique_ptr<utParameterList> m_parameters;
    kcCadRotationAnchor m_rotationAnchor;
};
