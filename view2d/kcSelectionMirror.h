#pragma once
// What the select tool's H and V keys mirror the selection with: the drawing forms register the
// mirror form's operation at start-up, as they register their templates, so that the 2D view
// needs no form of its own. Without one registered the keys do nothing.

class kcISelectionMirror {
public:
    virtual ~kcISelectionMirror() = default;
    // Mirrors the active job's selection: mode 4 left to right across its centre, 5 top to
    // bottom; as mirrored copies with copy, about the job's centre with aboutJobCentre. False
    // when nothing was mirrored.
    virtual bool MirrorSelection(int mode, bool copy, bool aboutJobCentre) = 0;
};

// Registers the mirror (none: the keys do nothing) and answers the one it replaced.
kcISelectionMirror* RegisterSelectionMirror(kcISelectionMirror* mirror);
kcISelectionMirror* GetSelectionMirror();
