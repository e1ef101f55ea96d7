// The material summary's two layouts: the heading, the thickness with the Z zero picture and the
// XY datum picture, and in the detailed one the datum point, the safe Z gap and the home position.
// The button that opens the position form sits at the top right.
#include "forms/toolpath/uiMaterialSummary.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int templateId, int n) { return utTemplateTextId(templateId, n); }

// The rows both layouts share, with the Z zero pictures of the layout.
void AddCommon(utDialogTemplate& t, int zSurface, int zBottom)
{
    using Kind = utControlKind;
    using D = uiMaterialSummary;
    t.Add(Kind::Static, D::Heading, {4, 4, 100, 8}, Text(t.id, 1), utControlStyle::Bold);
    t.Add(Kind::Button, D::PositionButton, {110, 2, 46, 12}, Text(t.id, 2), utControlStyle::TaskPanelButton);
    t.Add(Kind::Static, D::Caption, {4, 18, 50, 8}, Text(t.id, 3));
    t.Add(Kind::Static, D::Thickness, {56, 18, 50, 8});
    t.AddImage(zSurface, {4, 30, 40, 24});
    t.AddImage(zBottom, {4, 30, 40, 24});
    for (int id = 998; id <= 1002; ++id)
        t.AddImage(id, {110, 20, 40, 34});
}

} // namespace

utDialogTemplate uiMaterialSummary::CompactTemplate()
{
    utDialogTemplate t(kCompactTemplateId, 160, 58);
    AddCommon(t, ZSurfaceImage, ZBottomImage);
    return t;
}

utDialogTemplate uiMaterialSummary::DetailedTemplate()
{
    using Kind = utControlKind;
    utDialogTemplate t(kDetailedTemplateId, 160, 92);
    AddCommon(t, ZSurfaceImageDetailed, ZBottomImageDetailed);
    t.Add(Kind::Static, DatumX, {56, 30, 50, 8});
    t.Add(Kind::Static, DatumY, {56, 40, 50, 8});
    t.Add(Kind::Static, -1, {4, 58, 50, 8}, Text(t.id, 4));
    t.Add(Kind::Static, SafeZGap, {56, 58, 50, 8});
    t.Add(Kind::Static, HomeCaption, {4, 70, 50, 8}, Text(t.id, 5));
    t.Add(Kind::Static, Home, {4, 80, 152, 8});
    return t;
}
