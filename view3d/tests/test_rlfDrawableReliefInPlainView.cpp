// A relief in the plain view, through the display list: the view's geometry casts the same
// picture the relief's own tests draw, the list's pick finds the relief's point, and the
// simulation's whole-scene request paints it again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/services/k3dDisplayList.h"
#include "testsupport/ImageBufferGolden.h"
#include "view3d/k3dPlainView.h"

TEST(rlfDrawableReliefInPlainView, PaintsPicksAndRedrawsThroughTheList)
{
    std::unique_ptr<rlfDrawableRelief> relief = relieftest::Dome();
    k3dDisplayList list;
    ASSERT_TRUE(list.Add(relief.get(), false, false));
    k3dPlainView view;
    view.SetDisplayList(&list);
    view.SetClientSize(200, 150);
    view.SetCamera(gePoint3(60, -90, 70), gePoint3(0, 0, 2), gePoint3(0, 0, 1));
    view.SetPerspective(40);
    view.SetHeadlight(false);
    view.Paint(true);
    ASSERT_TRUE(view.GetPixelImage());
    EXPECT_TRUE(testsupport::MatchesGolden(*view.GetPixelImage(), std::filesystem::path(CALVORA_TESTDATA) / "ui",
                                           "relief_plainview"));
    // The list's pick answers the relief's own.
    gePoint3 listed, own;
    int c = 0, r = 0;
    ASSERT_TRUE(view.Pick(100, 75, listed));
    ASSERT_TRUE(relief->Pick(&view, 100, 75, own, c, r, nullptr));
    EXPECT_EQ(listed, own);
    // The simulation's request for the whole scene paints the same picture again.
    const k3dImageBuffer& image = *view.GetPixelImage();
    const std::vector<uint8_t> painted(image.GetData(), image.GetData() + image.GetByteCount());
    std::memset(view.GetPixelImage()->GetData(), 0, image.GetByteCount());
    relief->RenderWhole(view);
    EXPECT_EQ(std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetByteCount()), painted);
}
