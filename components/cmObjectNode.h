#pragma once
// cmObjectNode: the base of every component of the 3D side (groups, models, instances, the
// active component, textures). It carries the property block, the parent link (not owned; the
// parent group owns the node) and a selected flag, and answers heights: GetHeight takes a point
// in the parent's frame and the height so far, and returns the height after this node, through
// GetLocalHeight in the node's own frame. Evaluation only reads the node, so several threads may
// evaluate one tree at once between BeginEvaluation and EndEvaluation; placement, properties and
// the tree must not change meanwhile.
//
// Setters report their changes up the parent chain to the tree (cmNodeReports.h). Walks up the
// chain stop after 100 ancestors; SetTransform and GetRealWorldBounds then show the program's
// message "ObjectNode::... - Internal Tree Error".

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "components/cmNodeReports.h"
#include "components/cmObjectNodeProperties.h"
#include "components/cmRunLattice.h"
#include "foundation/params/luaParameterList.h"
#include "platform/Archive.h"

class KorvaneImage;
class cmMeshModel;
class k3dColourSetterMap;
class k3dTextureImage;
class kdContourGroup;
class utProgressBar;

// A run of up to MaxCells cells of one grid row, evaluated together so that a node is asked once
// a run rather than once a cell. Position p of the run is the grid cell (firstColumn + p, row);
// points[p] is its sample point in the frame the call expects. Only the positions listed (in
// ascending order) are evaluated; the other entries of points and of the height and colour
// arrays are neither read nor written. A lattice, when given, holds for every listed position
// (points stay filled in all the same).
struct cmCellRun {
    static constexpr int MaxCells = 256;
    const gePoint2* points = nullptr;
    const int* positions = nullptr;
    int count = 0;
    int firstColumn = 0;
    int row = 0;
    const cmRunLattice* lattice = nullptr;

    // With a lattice the listed points lie on one row, in order along it, so a box that holds the
    // first and the last holds them all.
    bool LatticeInside(const geBox2& box) const
    {
        return lattice && count > 0 && box.isInsideOrOn(points[positions[0]], 0.0) &&
               box.isInsideOrOn(points[positions[count - 1]], 0.0);
    }
    // With a lattice, whether the box holds none of the listed points: the row misses its Y range,
    // or both ends lie beyond one side of it.
    bool LatticeOutside(const geBox2& box) const
    {
        if (!lattice || count <= 0)
            return false;
        const gePoint2& a = points[positions[0]];
        const gePoint2& b = points[positions[count - 1]];
        return !(box.min.y <= a.y && a.y <= box.max.y) || (a.x < box.min.x && b.x < box.min.x) ||
               (a.x > box.max.x && b.x > box.max.x);
    }
};

// The tree writes its root group in place, so the first top-level child's parent link writes the
// root a second time, as a group object of its own that carries the children. While the tree reads
// its root it holds this scope, which takes that one extra group for the tree to dissolve; outside
// it a node that brings its own new parent group is refused.
class cmTreeReadScope {
public:
    cmTreeReadScope();
    cmTreeReadScope(const cmTreeReadScope&) = delete;
    cmTreeReadScope& operator=(const cmTreeReadScope&) = delete;
    ~cmTreeReadScope();
    // The extra group, when one was read.
    std::unique_ptr<cmGroupNode> TakeGroup();

private:
    friend class cmObjectNode;
    cmTreeReadScope* m_outer;
    std::unique_ptr<cmGroupNode> m_group;
};

class cmObjectNode : public SerialObject, public cmObjectNodeProperties, public luaParameterList {
    CALVORA_DECLARE_SERIAL(cmObjectNode)
public:
    // Walks up the parent chain stop after this many steps: a deeper tree is damaged.
    static constexpr int MaxTreeDepth = 100;

    cmObjectNode();
    cmObjectNode(cmCombineMode mode, std::string_view name);
    ~cmObjectNode() override;

    // -- Virtual operations, in the order the kinds override them.

    // The archive record of the property block (version 12; versions 1 to 11 are read). A newer
    // version throws "cmObjectNode::Serialize - wrong version".
    void Serialize(Archive& ar) override;
    // A distorted instance without its distortion.
    virtual bool IsInvalid() const { return false; }
    // An instance whose master id is nil.
    virtual bool IsMissingMaster() const { return false; }
    // The evaluation entry: h unchanged for a hidden node (unless visibility is ignored), for a
    // node left out of an included-only evaluation (the root never is) and for a point outside
    // the world bounds; otherwise GetLocalHeight at the point mapped into the local frame.
    // colour is the colour so far, in and out (may be none); owners is the owner map, used only
    // by the root; (column, row) is the cell of the grid being filled.
    virtual float GetHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                            bool includedOnly, k3dColourSetterMap* owners, int column, int row) const;
    // Unsets the world bounds and computes them again.
    virtual void UpdateWorldBounds();
    // Moves the node by m in its parent's frame, reporting the transformation.
    virtual void Transform(const geMatrix3& m, bool notify);
    // A scale of 0 is ignored; the cached height range is forgotten in any case.
    virtual void SetZScale(float scale);
    // Sets the link and copies the parent's id (nil for none); does not add the node to the group.
    virtual void SetParent(cmGroupNode* parent);
    virtual bool UsesMaster(const GUID&) const { return false; }
    // A copy of the node with a new id; none for the base (the kinds clone themselves).
    virtual std::unique_ptr<cmObjectNode> Clone() const { return nullptr; }
    // Colour, Z scale and offset, placement, colour mode, tilt, fade, combine mode and name of
    // source; no report.
    virtual void CopyFrom(const cmObjectNode* source);
    virtual int64_t GetMemorySize() const { return 448; }
    // 0 and 1 always; 2 with a texture image; 3 for groups. A refused 2 or 3 sets 0 and answers
    // false; any other value answers false and changes nothing.
    virtual bool SetColourMode(int32_t mode);
    virtual bool CanTakeTexture() const { return false; }
    virtual bool IsTextured() const { return false; }
    virtual bool HasTextureImage() const { return false; }
    virtual bool SetTextureImage(const std::string&, const std::string&) { return false; }
    virtual void RemoveTextureImage() {}
    virtual void GetTextureFile(std::string& file) const { file.clear(); }
    virtual void GetTextureName(std::string& name) const { name.clear(); }
    // The node's extent in its parent's frame into box; the base has none.
    virtual void ComputeWorldBounds(geBox2&) {}
    virtual void BeginEvaluation() {}
    virtual void EndEvaluation() {}
    // The bounds in job coordinates: the local bounds mapped through every ancestor's placement
    // and this node's, with the ancestors' transform (parent frame to job) in ancestors. False,
    // box unset, when the local or world bounds are unset or the chain is too deep.
    virtual bool GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const;
    // The outline of where the node has height, sampled at resolution over its real-world bounds
    // (visibility respected), in job coordinates; none for a resolution of 0 or less, unset
    // bounds or no height (cmObjectNodeRender.cpp).
    virtual std::unique_ptr<kdContourGroup> CreateOutline(double resolution, utProgressBar* progress);
    virtual cmMeshModel* GetMeshModel() { return nullptr; }
    virtual const cmMeshModel* GetMeshModel() const { return nullptr; }
    // The height after this node at a point of its local frame; the base passes h on.
    virtual float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                                 bool includedOnly, k3dColourSetterMap* owners, int column, int row) const;
    // Sets the placement and its inverse, recomputes the XY scale (scaling the tilt angle with
    // it), rebuilds the tilt and fade planes and, with notify, the bounds of the topmost
    // ancestor's subtree.
    virtual void SetTransform(const geMatrix3& m, bool notify);
    // GetHeight over a run: heights[p], and colours[p] when colours is given, become what
    // GetHeight(points[p], heights[p], colours ? &colours[p] : nullptr, ..., firstColumn + p, row)
    // gives, bit for bit, for every listed position. depth counts the runs above this one; deep
    // trees go cell by cell, keeping the run buffers off the stack.
    virtual void GetRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                               bool includedOnly, k3dColourSetterMap* owners, int depth) const;
    // GetLocalHeight over a run of local points, in the same way; the base asks GetLocalHeight
    // cell by cell, so a kind without a run form of its own is evaluated as before.
    virtual void GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                                    bool includedOnly, k3dColourSetterMap* owners, int depth) const;
    // Whether the node leaves the height and colour of every point outside its world bounds as
    // they are, so that a render may pass such points by (GetHeight and GetRunHeights check them).
    virtual bool StaysInWorldBounds() const { return true; }

    // -- The property block's setters, reporting to the tree.

    void SetName(std::string_view name) override;
    void SetId(const GUID& id) override;
    void SetCombineMode(cmCombineMode mode) override;
    void SetZOffset(float value) override;
    void SetVisible(bool visible) override;
    void SetUseTilt(bool use) override;
    bool SetTiltData(const gePoint2& point1, const gePoint2& point2, double angle) override;
    void SetUseFade(bool use) override;
    bool SetFadeData(const gePoint2& point1, const gePoint2& point2, double amount) override;

    // -- The node in its tree.

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected != 0; }
    // The tree of the root above this node; none outside a tree.
    cmNodeReportSink* GetTree() const;
    // The ancestor just below the root (the node itself for a top-level component); none without
    // a parent.
    cmObjectNode* GetTopLevelNode();
    bool IsInsideGroup() const;
    // The cached height range less the Z offset, stretched to reach the base level.
    void GetHeightRange(float& minimum, float& maximum) const;

    // -- The node on its own, sampled on a regular grid over its real-world bounds between
    // BeginEvaluation and EndEvaluation (cmObjectNodeRender.cpp). A node of its own combine mode
    // Multiply is sampled as Add (and set back after), since over no height it would show
    // nothing. The node must not be evaluated elsewhere meanwhile.

    // A grid of just this node (visibility ignored) over its data, cells of about cellSize,
    // marginCells more on every side; cells without data keep no height. None for a cell size of
    // 0 or less, a negative margin, bounds narrower or lower than 0.001, or no data.
    std::unique_ptr<cmMeshModel> CreateRelief(double cellSize, int marginCells);
    // The cached height range from the cells of the reference grid over the world bounds, one
    // cell wider on each side (visibility ignored); both 9999999 when nothing is found.
    void ComputeHeightRange(const cmMeshModel* reference);
    // An 8-bit preview of about pixelCount pixels plus marginCells on every side: index 0 (pure
    // green, transparent) where there is no data, greys rising with the height from index 5
    // (index 100 for a flat node); area is the real-world box the image covers. Visibility is
    // respected. None when nothing has data.
    std::unique_ptr<KorvaneImage> CreateGreyscaleImage(int pixelCount, geBox2& area, int marginCells);
    // The preview's index of each of count heights: 0 for no height, else base plus the whole
    // grey steps above minimum (the quotient truncated, a NaN to INT_MIN), at most 255, its low
    // byte kept.
    static void GreyIndices(const float* heights, int count, float minimum, float greyStep, int base, uint8_t* indices);
    // A lit 32-bit picture size pixels across the longer side (marginPixels of it on each side)
    // over area when given and set, else over the real-world bounds. Colours come from the
    // texture image at the texture grid's cells for a node of colour mode 0 and for the root,
    // when both are given. None when nothing has data or the box is under 0.001.
    std::unique_ptr<KorvaneImage> CreateShadedImage(int size, int marginPixels, const geBox2* area,
                                                    const cmMeshModel* textureGrid,
                                                    const k3dTextureImage* textureImage);

    // Evaluates the cells of one row of grid by GetHeight at the cells' points (CellToWorld),
    // each cell's height being the height so far and rowColours, when given, the row's colours
    // in and out (one a column); a run at a time, with the cells of GetHeight cell by cell. Only
    // the columns from firstColumn up to endColumn (clipped to the grid) are evaluated.
    void RenderGridRow(cmMeshModel& grid, int row, uint32_t* rowColours, bool includedOnly, k3dColourSetterMap* owners,
                       int firstColumn = 0, int endColumn = INT_MAX) const;

    // Runs nested deeper than this go cell by cell.
    static constexpr int MaxRunDepth = 24;

protected:
    // GetHeight cell by cell over the listed positions of a run.
    void GetRunHeightsCellByCell(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                                 bool includedOnly, k3dColourSetterMap* owners) const;
    // Hands a report up the parent chain to the tree; nothing without a parent.
    void Report(cmNodeReport::Kind kind);
    void Report(const cmNodeReport& report);

private:
    uint8_t m_selected = 0;
};
