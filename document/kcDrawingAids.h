#pragma once
// The job's guide lines and snap grid as the document sees them: it owns one of each, made by
// class name ("kcGuideLineManager", "kcSnapGrid") through the archive's class registry, and only
// draws them. The 2D view's library registers the classes that implement these; a program
// without it has neither, and the document then draws none.

class IKorvaneGraphicsView;

class kcIGuideLines {
public:
    virtual ~kcIGuideLines() = default;
    // Every guide across the view's visible area; nothing while the guides are hidden.
    virtual void Draw(IKorvaneGraphicsView* view) = 0;
    virtual bool AreVisible() const = 0;
};

class kcISnapGrid {
public:
    virtual ~kcISnapGrid() = default;
    // The grid's crosses over the view's visible area; nothing while the grid is hidden.
    virtual void Draw(IKorvaneGraphicsView* view) = 0;
};
