#pragma once
// The settings from which text is built: a font, a style, a justification, and either a box the
// text must fill (auto layout) or an anchor and a text height. The settings travel with the text
// object as named parameters under keys beginning "_txtAL_", so the text can be rebuilt later with
// a new string.
//
// The text subsystem installs the block maker at start-up (RegisterTextClasses); until then
// CreateTextBlock answers a kcTextBlockStandIn: a plain box of the text's estimated size that
// draws the text at its corner, which is what the drawing's own tests build dimensions with.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cad/kcCadObject.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

struct txtAutoLayoutData {
    // The block's justification codes.
    enum Justification : int32_t { JustifyLeft = 0, JustifyRight = 1, JustifyCentre = 2 };
    static constexpr int32_t KeysVersion = 1;

    bool trueType = true;
    std::string fontName;
    bool bold = false;
    bool italic = false;
    int32_t justification = JustifyLeft;
    bool autoLayout = false;
    geBox2 textBox;  // the box to fill (auto layout); unset when none
    gePoint2 anchor; // where the first baseline starts, ends or is centred; unset when none
    // Margins (0 none, 1 ten percent, 2 twenty percent, others as they are) and what to do with
    // the spare height or width that uniform scaling leaves (see txtConstraints).
    int32_t marginCode = 1;
    int32_t verticalCode = 0;
    int32_t horizontalCode = 0;
    double width = 0.0;  // the width to fit; the box's width when not above 0
    double height = 0.0; // the text height at an anchor; the height to fit with auto layout

    // True when the object holds "_txtAL_Version"; false for none.
    static bool HasAutoLayout(const kcCadObject* object);
    // Writes every key, "_txtAL_Version" to "_txtAL_Text", in that order; the box corners and the
    // anchor only when set. False for no object.
    bool SaveToObject(kcCadObject* object, const std::string& text) const;
    // False, nothing changed, for no object or one without "_txtAL_Version". Each key is read with
    // the present value as the default and added when missing. Settings stored in the other units
    // ("_txtAL_InMM") have their lengths (width, height, box corners, anchor) converted into the
    // job's.
    bool LoadFromObject(kcCadObject* object, std::string& text);

    // A new block of the text laid out by these settings; none when they give no text (see the
    // maker's rules). Without an installed maker: a stand-in box, none for an empty text, an unset
    // anchor or a height not above 0.
    std::unique_ptr<kcCadObject> CreateTextBlock(const std::string& text) const;
};

using txtBlockMaker = std::function<std::unique_ptr<kcCadObject>(const txtAutoLayoutData&, const std::string&)>;
// Replaces the installed maker (an empty one restores the stand-in) and returns the old one.
txtBlockMaker InstallTextBlockMaker(txtBlockMaker maker);
// True when a maker is installed.
bool HasTextBlockMaker();

// A text with a box: its corner at origin, its sides along xAxis (the text's run) and yAxis (its
// height), which transforms carry along. The letters' width is estimated at 0.6 of the height.
//
// Archive form, after the object's: int32 version 1, the text, origin, xAxis and yAxis (two
// doubles each). A newer version throws "kcTextBlockStandIn::Serialize - wrong version".
class kcTextBlockStandIn : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcTextBlockStandIn)
public:
    static constexpr double WidthPerHeight = 0.6;

    kcTextBlockStandIn() = default;
    kcTextBlockStandIn(const std::string& text, const gePoint2& origin, double height);

    void Serialize(Archive& ar) override;
    std::unique_ptr<kcCadObject> Clone() const override;
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // A hit anywhere in the box, within the tolerance (kind Span, at the cursor).
    bool HitTest(kcHitTestQuery& query) override;
    // With crossing: the box overlaps; else the base test.
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    bool IsNonVectorObject() const override { return true; }
    void CalculateExtents() override;

    const std::string& GetText() const { return m_text; }
    const gePoint2& GetOrigin() const { return m_origin; }

private:
    // The corners in order: origin, along the run, opposite, up the height.
    void GetCorners(gePoint2 corners[4]) const;

    std::string m_text;
    gePoint2 m_origin;
    gePoint2 m_xAxis{0.0, 0.0};
    gePoint2 m_yAxis{0.0, 0.0};
};
