#pragma once
// The text settings by which drawing code asks for a block of text, and the block maker behind
// them. The text subsystem installs its maker at start-up; until then CreateTextBlock answers a
// kcTextBlockStandIn: a plain box of the text's estimated size that draws the text at its corner,
// so that dimensions can be built, drawn, hit and stored before real text layout exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cad/kcCadObject.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

struct txtAutoLayoutData {
    enum Justification : int32_t { JustifyLeft = 0, JustifyCentre = 1, JustifyRight = 2 };
    enum Style : int32_t { StyleRegular = 0 };

    bool trueType = true;
    std::string fontName;
    int32_t style = StyleRegular;
    int32_t justification = JustifyLeft;
    bool autoLayout = false;
    geBox2 textBox;
    gePoint2 anchor;
    double width = 0.0;
    double height = 0.0;
    int32_t constraints = 0;

    // A new block of the text, its bottom-left corner at the anchor and its letters of the
    // height (or fitted into the text box with auto layout); none for an empty text, an unset
    // anchor or a height of 0 or less.
    std::unique_ptr<kcCadObject> CreateTextBlock(const std::string& text) const;
};

using txtBlockMaker = std::function<std::unique_ptr<kcCadObject>(const txtAutoLayoutData&, const std::string&)>;
// Replaces the installed maker (an empty one restores the stand-in) and returns the old one.
txtBlockMaker InstallTextBlockMaker(txtBlockMaker maker);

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
