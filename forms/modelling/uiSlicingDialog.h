#pragma once
// uiSlicingDialog: the form that cuts a model too thick for one sheet of material into slices
// (template 589). The slice thickness is typed (at first the material thickness) or follows from
// a number of slices; Apply makes one component per slice, holding the part of the composite
// between the slice's bottom and top measured from its bottom, each on a layer of the slice's
// name, and when asked that layer's boundary vectors: the outline at the slice's bottom with the
// outline at its top shrunk by one cell. Everything one Apply makes is one undo step (708).
//
// The form and Apply count slices by one rule (CountSlices), so Apply never makes a slice more
// than the form shows; a count above kMaxSlices (a thickness typed far too small) is refused with
// a message, since the progress window cannot be cancelled.

#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
struct utDialogTemplate;

struct uiSliceCount {
    int count = 0;
    double remainder = 0; // the height above the last whole slice
};
// Slices of the thickness over the height: whole slices, one more when the rest exceeds 0.0001.
// None for a thickness that is not positive and finite, or a height that is negative or not finite.
uiSliceCount CountSlices(double height, double thickness);
// The count the form proposes at first: CountSlices by the material, at least 2.
int ProposedSliceCount(double height, double materialThickness);
// A composite height h in the slice from bottom up by thickness: min(h, bottom + thickness) -
// bottom; no value below the bottom or where h has none.
float SliceCellHeight(float h, double bottom, double thickness);

class uiSlicingDialog : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Apply = 1,
        Spin = 1523,
        Caption1 = 1735,
        Caption2 = 1867,
        ModelHeight = 1868,
        MaterialThickness = 1869,
        Heading = 1870,
        ByThickness = 1871,
        ByCount = 1872,
        Thickness = 1873,
        ThicknessUnits = 1874,
        CountCaption = 1875,
        CountResult = 1876,
        LastCaption = 1877,
        CountEdit = 1878,
        ResultCaption = 1879,
        LastSlice = 1880,
        ThicknessResult = 1881,
        Frame = 1988,
        Close = 2163,
        Boundaries = 2387,
    };
    static constexpr unsigned kTextSliceName = 674;
    static constexpr int kUndoName = 708;
    static constexpr int kMaxSlices = 1000;
    static constexpr int kTemplateId = 589;
    // Too many slices for the thickness: "%s" takes the count.
    static constexpr unsigned kTextTooManySlices = 158920;
    static constexpr unsigned kInformationStyle = 128;
    static utDialogTemplate Template();

    uiSlicingDialog(KorvaneCadDoc* document, double modelHeight, double materialThickness);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void OnApply();
    int GetMode() const { return m_mode; }
    int GetSliceCount() const { return m_sliceCount; }
    double GetSliceThickness() const { return m_sliceThickness; }

private:
    void OnSpin(int delta);
    void Refresh();

    KorvaneCadDoc* m_document;
    double m_modelHeight;
    double m_materialThickness;
    int m_mode = 0;
    double m_sliceThickness;
    double m_remainder = 0;
    int m_sliceCount = 2;
    bool m_boundaries = true;
};
