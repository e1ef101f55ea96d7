#pragma once
// kcDimensioningTool: places dimensions by clicks in the 2D view. It is an inspect tool (snapping
// on) whose receiver is one dimension mode at a time, given by the dimensioning form: the mode
// collects the clicks, shows a rubber band in XOR and, on its last click, asks the document for
// the dimension (one undo step, undo name 924).
//
// The rubber band is drawn with exclusive-or: every change of a mode that reaches the screen is
// wrapped by the tool in an erase (the old band drawn again), the change and a draw of the new
// band, so that after any sequence of events and a final erase the picture is as it was.
//
// The modes read the form's look (text, decimals, offset, arrows, layer) through
// kcIDimensioningFormLook each time they preview or build, so a change in the form reaches the
// next dimension; no file here knows the form's class.

#include <cstdint>
#include <string>

#include "document/KorvaneCadDoc.h"
#include "view2d/kcInspectTool.h"

class kcICadView;
struct txtAutoLayoutData;

// What a dimension mode asks of the form that made it.
class kcIDimensioningFormLook {
public:
    virtual ~kcIDimensioningFormLook() = default;
    // The text of the dimensions; the modes copy it and anchor the copy at the text position.
    virtual const txtAutoLayoutData& GetTextSettings() const = 0;
    // The decimals of lengths in the job's units.
    virtual int GetDecimalPlaces() const = 0;
    // The gap between a measured point and its extension line, in job units.
    virtual double GetOffset() const = 0;
    // The arrow head's width and length, in job units.
    virtual double GetArrowWidth() const = 0;
    virtual double GetArrowLength() const = 0;
    // The layer the dimensions go to; empty for the active layer.
    virtual std::string GetLayerName() const = 0;
    // Asks the form to close once the event under way is over: a mode calls it from inside the
    // tool switch, where closing at once would delete the mode in its own call.
    virtual void PostClose() = 0;
};

// A way of placing one kind of dimension: the inspect tool's receiver slots plus its rubber band.
// Not owned by the tool: the form owns its mode and deletes it when it changes mode or closes.
class kcDimensioningMode : public kcIInspectToolReceiver {
public:
    static constexpr int kKeyEscape = 27;
    // Angles are always shown with one decimal.
    static constexpr int kAngleDecimalPlaces = 1;

    kcDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form) : m_document(document), m_form(form) {}

    // The tool switched away: the form is asked to close (posted, never at once).
    void OnToolDeactivated() override;
    void OnLButtonUp(const kcInspectEvent&) override {}
    void OnRButtonUp(const kcInspectEvent&) override {}
    // A right press and Esc take the last click back.
    void OnRButtonDown(const kcInspectEvent&) override { StepBack(); }
    void OnKeyDown(const kcInspectKeyEvent& event) override;
    // The band in XOR as the state says; drawing it twice takes it away. Nothing without a view.
    virtual void DrawRubberBand(kcICadView* view) = 0;

    int GetState() const { return m_state; }
    bool IsBusy() const { return m_busy != 0; }
    KorvaneCadDoc* GetDocument() const { return m_document; }
    kcIDimensioningFormLook* GetForm() const { return m_form; }

protected:
    // Takes the last click back (nothing in state 0).
    virtual void StepBack() = 0;
    // The style the document builds with: the form's values, its text settings copied into text
    // and anchored at the position. False without a form.
    bool MakeStyle(const gePoint2& position, int decimals, txtAutoLayoutData& text,
                   KorvaneCadDoc::DimensionStyle& style) const;
    std::string LayerName() const;
    // After a dimension was asked for, made or refused: the document's 2D view redrawn.
    void InvalidateView() const;
    // The job's units tolerance: 0.001 mm or 0.00004 inch.
    static double Tolerance();
    // The band's plain line: green, dotted, XOR.
    static void DrawBandLine(kcICadView* view, const gePoint2& from, const gePoint2& to);

    KorvaneCadDoc* m_document;
    kcIDimensioningFormLook* m_form;
    int m_state = 0;
    uint8_t m_busy = 0; // set while a click is handled (utWorkingFlag)
};

class kcDimensioningTool : public kcInspectTool {
public:
    kcDimensioningTool(std::string name, KorvaneCadDoc* document);

    // Erases the current mode's band in the document's 2D view and attaches the mode (none for
    // none), drawing its band.
    void SetMode(kcDimensioningMode* mode);
    // The receiver when it is a dimension mode.
    kcDimensioningMode* GetMode() const;

    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
};
