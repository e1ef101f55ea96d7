#pragma once
// The job document as drawing objects see it through their view (IKorvaneGraphicsView::
// GetDocument). The document implements it; each operation has a neutral body so that a test
// fake overrides only what it serves.

class IKorvaneDocument {
public:
    virtual ~IKorvaneDocument() = default;
    // True while the document's active drawing tool is the select tool; selectionMode receives
    // that tool's selection-mode flag.
    virtual bool IsSelectToolActive(bool& selectionMode)
    {
        selectionMode = false;
        return false;
    }
};
