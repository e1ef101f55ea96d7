#pragma once
// The job document as drawing objects see it through their view (IKorvaneGraphicsView::
// GetDocument). The document implements it; each operation has a neutral body so that a test
// fake overrides only what it serves.

class IKorvaneGraphicsView;

class IKorvaneDocument {
public:
    virtual ~IKorvaneDocument() = default;
    // Draws the job's drawing into the window: the view calls it for every repaint.
    virtual void DrawDocument(IKorvaneGraphicsView* window) { (void)window; }
    // True while the document's active drawing tool is the select tool; selectionMode receives
    // that tool's selection-mode flag.
    virtual bool IsSelectToolActive(bool& selectionMode)
    {
        selectionMode = false;
        return false;
    }
};
