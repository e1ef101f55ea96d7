// The sculpting form on the strict fake window over an activated component: how it opens, the
// sliders and keys, the eraser end, the cursor circle's colours, and the one undo step of OK and
// Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiSculptingForm.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "shapes/sculptTool.h"
#include "testsupport/FakeDialogWindow.h"
#include "view3d/k3dGraphicsView.h"
#include "view3d/k3dTablet.h"

namespace {

using Form = uiSculptingForm;
using namespace Sculpting;

class Boxes : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = IDNO;
};

class SculptingForm : public modellingtest::ModellingJob {
protected:
    void Activate(bool withHeights)
    {
        cmObjectNode* node = nullptr;
        if (withHeights) {
            node = AddComponent("Leaf", 2.0f, 20);
        } else {
            std::unique_ptr<cmInstanceNode> empty = models->NewEmptyInstance("Empty");
            node = empty.get();
            ASSERT_TRUE(models->AddNode(std::move(empty), true, GUID::Null()));
        }
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(models->ActivateComponent(node->GetId(), false));
        rlfDrawableRelief* composite = models->GetCompositeRelief();
        texture = std::make_unique<k3dTextureImage>(composite->GetColumns(), composite->GetRows());
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                texture->SetPixel(x, y, 0x406080);
        composite->SetTextureImage(texture.get());
    }
    void Open()
    {
        form = std::make_unique<Form>(document.get(), nullptr);
        form->Attach(&window);
        form->OnInitDialog();
    }
    void Slide(int id, int position)
    {
        window.SetPos(id, position);
        form->OnCommand(id, utNotify::Scroll);
    }
    // The composite's cell centre as a point.
    gePoint3 At(int column, int row) const
    {
        const rlfDrawableRelief* c = models->GetCompositeRelief();
        return {c->GetOriginX() + column * c->GetCellSizeX(), c->GetOriginY() + row * c->GetCellSizeY(), 2.0};
    }
    void TearDown() override
    {
        form.reset();
        if (models && models->GetCompositeRelief())
            models->GetCompositeRelief()->SetTextureImage(nullptr);
        ModellingJob::TearDown();
    }

    testsupport::FakeDialogWindow window{Form::kTemplateId};
    Boxes boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    bool shiftDown = false;
    bool altDown = false;
    testsupport::ScopedAppHooks keys{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return (key == kKeyShift && shiftDown) || (key == kKeyAlt && altDown); };
        return hooks;
    }()};
    std::unique_ptr<k3dTextureImage> texture;
    std::unique_ptr<Form> form;
};

TEST_F(SculptingForm, OpensWithSmoothingOnHeightsAndDepositOnAnEmptyComponent)
{
    Activate(true);
    Open();
    EXPECT_EQ(form->GetBrush(), Smoothing);
    EXPECT_TRUE(form->GetProtectEmpty());
    EXPECT_EQ(window.GetCheck(Form::ProtectEmpty), 1);
    EXPECT_EQ(window.GetControlText(Form::kBrushLabels[0]), "[1] <b>" + LoadStringId(599) + "</b>");
    form.reset();

    Activate(false);
    Open();
    EXPECT_EQ(form->GetBrush(), Deposit);
    EXPECT_FALSE(form->GetProtectEmpty());
}

TEST_F(SculptingForm, SlidersAndKeys)
{
    Activate(true);
    Open();
    struct Case {
        int position, radius;
        const char* label;
    };
    for (const Case c : {Case{50, 51, "103"}, Case{51, 52, "105"}, Case{100, 150, "301"}}) {
        Slide(Form::RadiusSlider, c.position);
        EXPECT_EQ(form->GetTool(Smudge)->GetRadius(), c.radius);
        EXPECT_EQ(window.GetControlText(Form::RadiusLabel), c.label);
    }
    form->GetTool(Smoothing)->SetRadius(51);
    form->UpdateControls();
    EXPECT_EQ(window.GetPos(Form::RadiusSlider), 50);

    Slide(Form::StrengthSlider, 97);
    for (int i = 0; i < 4; ++i)
        form->OnKey(nullptr, 0x26, false);
    EXPECT_EQ(window.GetPos(Form::StrengthSlider), 99);
    EXPECT_FALSE(form->OnKey(nullptr, 0x26, false));
    form->OnWheel(nullptr, 4, 120, 0, 0);
    EXPECT_EQ(window.GetPos(Form::StrengthSlider), 100);
    EXPECT_FLOAT_EQ(form->GetTool(Smoothing)->GetStrength(), 1.0f);

    // Tab from none: smoothing, smudge, deposit, subtract, eraser, none.
    form->ChooseBrush(None);
    EXPECT_FALSE(window.IsControlEnabled(Form::RadiusSlider));
    for (Brush expected : {Smoothing, Smudge, Deposit, Subtract, Eraser, None}) {
        form->OnKey(nullptr, 0x09, false);
        EXPECT_EQ(form->GetBrush(), expected);
    }
    form->OnKey(nullptr, '0', false);
    EXPECT_FALSE(form->GetProtectEmpty());
}

TEST_F(SculptingForm, PenStrokePaintsThePressuresColourAndTheEraserEndStrokes)
{
    Activate(true);
    Open();
    const std::array<uint32_t, 100>& colours = form->GetColourTable();
    Slide(Form::RadiusSlider, 4);
    // A stroke of the smoothing brush at pressure 0.5 at the component's corner.
    ASSERT_TRUE(form->MoveAt(At(19, 19), 19, 19, 1, 0.5, false, 100, 100, nullptr));
    EXPECT_TRUE(form->IsModified());
    const uint32_t painted = texture->GetCellColour(19, 19);
    const uint32_t brush = colours[49];
    const auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        EXPECT_EQ(channel(painted, shift), int(0.25 * channel(0x406080, shift) + 0.75 * channel(brush, shift)))
            << shift;

    // Button up: entry 0, and the previous circle taken away first.
    ASSERT_TRUE(form->MoveAt(At(5, 5), 5, 5, 0, 0.5, false, 140, 100, nullptr));
    EXPECT_EQ(texture->GetCellColour(19, 19), 0x406080u);
    EXPECT_NE(texture->GetCellColour(5, 5), 0x406080u);

    // The eraser end: strokes and the sliders act on the eraser.
    Slide(Form::StrengthSlider, 30);
    EXPECT_FLOAT_EQ(form->GetTool(Smoothing)->GetStrength(), 0.3f);
    ASSERT_TRUE(form->MoveAt(At(5, 5), 5, 5, 0, 1.0, true, 150, 100, nullptr));
    EXPECT_EQ(form->ShownBrush(), form->GetTool(Eraser));
    Slide(Form::StrengthSlider, 70);
    EXPECT_FLOAT_EQ(form->GetTool(Eraser)->GetStrength(), 0.7f);
    EXPECT_FLOAT_EQ(form->GetTool(Smoothing)->GetStrength(), 0.3f);
    EXPECT_EQ(window.GetCheck(Form::kBrushButtons[Eraser]), 1);
}

TEST_F(SculptingForm, CancelAsksThenShiftCancelUndoesTheSculptingAtOnce)
{
    Activate(true);
    std::vector<float> before;
    {
        const rlfDrawableRelief* c = models->GetCompositeRelief();
        before.assign(c->GetData(), c->GetData() + int64_t(c->GetColumns()) * c->GetRows());
    }
    const size_t steps = History().GetUndoCount();
    Open();
    form->ChooseBrush(Deposit);
    ASSERT_TRUE(form->MoveAt(At(10, 10), 10, 10, 1, 1.0, false, 100, 100, nullptr));
    ASSERT_TRUE(form->IsModified());
    form->OnCommand(Form::Cancel);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], LoadStringId(Form::TextDiscard));
    EXPECT_FALSE(form->IsClosed());
    shiftDown = true;
    form->OnCommand(Form::Cancel);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(form->IsClosed());
    form.reset();
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(History().GetUndoCount(), steps);
    models->UpdateCompositeModel(false, false);
    const rlfDrawableRelief* c = models->GetCompositeRelief();
    EXPECT_EQ(std::vector<float>(c->GetData(), c->GetData() + before.size()), before);
}

TEST_F(SculptingForm, OkLeavesOneUndoStepWithTheStrokes)
{
    Activate(true);
    const size_t steps = History().GetUndoCount();
    Open();
    form->ChooseBrush(Deposit);
    ASSERT_TRUE(form->MoveAt(At(10, 10), 10, 10, 1, 1.0, false, 100, 100, nullptr));
    const float raised = models->GetCompositeRelief()->Get(10, 10);
    EXPECT_GT(raised, 2.0f);
    form->OnCommand(Form::Ok);
    EXPECT_TRUE(form->IsClosed());
    form.reset();
    EXPECT_EQ(History().GetUndoCount(), steps + 1);
    models->UpdateCompositeModel(false, false);
    EXPECT_NEAR(models->GetCompositeRelief()->Get(10, 10), raised, 1e-3);
}

TEST_F(SculptingForm, OkRefusesAReliefOfAnotherSizeAndStaysOpen)
{
    Activate(true);
    Open();
    form->ChooseBrush(Deposit);
    ASSERT_TRUE(form->MoveAt(At(10, 10), 10, 10, 1, std::nan(""), false, 100, 100, nullptr));
    // The composite remade at another size while the form is open.
    rlfDrawableRelief* composite = models->GetCompositeRelief();
    composite->SetTextureImage(nullptr);
    ASSERT_TRUE(composite->Initialise(composite->GetColumns() / 2, composite->GetRows(), composite->GetRealWidth() / 2,
                                      composite->GetRealHeight()));
    form->OnCommand(Form::Ok);
    EXPECT_FALSE(form->IsClosed());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], LoadStringId(utTemplateTextId(Form::kTemplateId, 16)));
}

// The form over the main 3D view looking down on the composite: the view's pen packets reach
// the brushes, each move presents only the brush's rectangle of the cached frame, and the cursor
// circle follows the pointer.
class SculptingInView : public SculptingForm {
protected:
    void Show()
    {
        Activate(true);
        composite = models->GetCompositeRelief();
        // A drawable is held by one list at a time: the composite leaves the job's list for the
        // test's, and goes back before the job goes.
        home = composite->GetDisplayList();
        if (home)
            home->Remove(composite, false);
        ASSERT_TRUE(list.Add(composite, false, false));
        view = std::make_unique<k3dGraphicsView>();
        view->SetDisplayList(&list);
        view->SetClock([this] { return now; });
        view->OnSize(400, 400);
        view->OnViewTop();
        view->OnZoomAll();
        // The first paint leaves the surfaces cached.
        view->MarkFrameShown();
        Open();
        Slide(Form::RadiusSlider, 4);
    }
    void TearDown() override
    {
        form.reset();
        view.reset();
        if (composite) {
            list.Remove(composite, false);
            if (home)
                home->Add(composite, false, false);
        }
        SculptingForm::TearDown();
    }
    utPixelPoint Pixel(int column, int row) const { return view->WorldToPixel(At(column, row)); }
    void ExpectRegionsAsTheWholeRender();
    // The pixels of the shown picture that differ from the clean one.
    int PaintedPixels() const
    {
        const k3dTextureImage* clean = form->GetCleanPicture();
        int painted = 0;
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                painted += texture->GetPixel(x, y) != clean->GetPixel(x, y);
        return painted;
    }
    std::vector<float> Heights() const
    {
        return std::vector<float>(composite->GetData(),
                                  composite->GetData() + int64_t(composite->GetColumns()) * composite->GetRows());
    }

    k3dDisplayList list;
    k3dIDisplayList* home = nullptr;
    std::unique_ptr<k3dGraphicsView> view;
    rlfDrawableRelief* composite = nullptr;
    int64_t now = 100000;
};

TEST_F(SculptingInView, APenStrokeWithTheEraserEndErasesAndPresentsOnlyTheBrushRegion)
{
    Show();
    ASSERT_NE(form->GetCleanPicture(), nullptr);
    TabletStartup([] { return k3dTabletDevice{true, 0, 1}; });
    view->OnTabletProximity(true, true);
    form->ChooseBrush(Deposit);
    EXPECT_EQ(view->GetViewCursor(), 675);
    const std::vector<float> before = Heights();
    // The tip raises the component at pressure 0.5, in the table's entry 49.
    const utPixelPoint a = Pixel(10, 10);
    ASSERT_TRUE(view->OnTabletPacket(0, a.x, a.y, 0.5));
    EXPECT_TRUE(form->IsModified());
    EXPECT_GT(composite->Get(10, 10), before[size_t(10 + 10 * composite->GetColumns())]);
    const uint32_t brush = form->GetColourTable()[49];
    const uint32_t shown = texture->GetCellColour(10, 10);
    const auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        EXPECT_EQ(channel(shown, shift), int(0.25 * channel(0x406080, shift) + 0.75 * channel(brush, shift)));
    // Only the brush's rectangle of the frame is presented, not the view.
    ASSERT_GE(view->GetPresentCount(), 1);
    const utPixelRect r = view->GetLastPresentedRect();
    EXPECT_LE(r.left, a.x);
    EXPECT_GE(r.right, a.x);
    EXPECT_LE(r.top, a.y);
    EXPECT_GE(r.bottom, a.y);
    EXPECT_LT((r.right - r.left + 1) * (r.bottom - r.top + 1), 400 * 400 / 4);

    // The eraser end: the eraser brush pulls the raised cells back to the reference.
    const float raised = composite->Get(10, 10);
    for (int i = 0; i < 6; ++i) {
        const utPixelPoint p = Pixel(10 + (i % 2), 10);
        ASSERT_TRUE(view->OnTabletPacket(0, p.x + 3 * (i % 2), p.y, 1.0, true));
    }
    EXPECT_EQ(form->ShownBrush(), form->GetTool(Eraser));
    EXPECT_EQ(window.GetCheck(Form::kBrushButtons[Eraser]), 1);
    EXPECT_LT(composite->Get(10, 10), raised);
    view->OnTabletProximity(false, true);
    TabletShutdown();
}

TEST_F(SculptingInView, AMoveUnderTwoPixelsPaintsNothingAndAltHidesTheCircle)
{
    Show();
    form->ChooseBrush(Deposit);
    const utPixelPoint a = Pixel(10, 10);
    view->OnMouseMove(0, a.x, a.y);
    const int circle = PaintedPixels();
    ASSERT_GT(circle, 0);
    const int presents = view->GetPresentCount();
    const std::vector<uint32_t> colours = texture->GetColours();
    const std::vector<float> heights = Heights();
    // One pixel on, with the button held: no stroke, no circle moved, nothing presented.
    view->OnMouseMove(kMkLButton, a.x + 1, a.y + 1);
    EXPECT_EQ(view->GetPresentCount(), presents);
    EXPECT_EQ(texture->GetColours(), colours);
    EXPECT_EQ(Heights(), heights);
    // Two pixels on, it strokes.
    view->OnMouseMove(kMkLButton, a.x + 2, a.y);
    EXPECT_GT(view->GetPresentCount(), presents);
    EXPECT_NE(Heights(), heights);
    // The relief's bounds, kept across the strokes without a pass over every cell, hold the
    // raised cells: a pick there still finds the surface.
    for (int i = 0; i < 8; ++i)
        view->OnMouseMove(kMkLButton, a.x + 2 + 3 * (i % 2), a.y);
    float top = 0;
    for (size_t i = 0; i < heights.size(); ++i)
        if (composite->GetData()[i] != cmMeshModel::NoValue)
            top = std::max(top, composite->GetData()[i]);
    ASSERT_GT(top, 2.1f);
    EXPECT_GE(composite->k3dDrawable::GetBounds().max.z, top + composite->GetZBase());

    // Alt: the circle is taken away and the view has the pointer (a left press turns it).
    altDown = true;
    view->OnMouseMove(0, a.x + 6, a.y);
    EXPECT_EQ(PaintedPixels(), 0);
    view->OnLButtonDown(kMkLButton, a.x + 6, a.y);
    EXPECT_TRUE(view->HasCapture());
    view->OnLButtonUp(0, a.x + 6, a.y);
    altDown = false;
    // A changed view has no cached frame: the form waits for the next paint.
    view->Invalidate(true);
    view->OnMouseMove(0, a.x, a.y);
    EXPECT_EQ(PaintedPixels(), 0);
    view->MarkFrameShown();
    view->OnMouseMove(0, a.x, a.y);
    EXPECT_EQ(PaintedPixels(), circle);
    // A wheel notch over the view widens the circle where the pointer is.
    view->OnMouseWheel(0, 120, a.x, a.y);
    EXPECT_GT(PaintedPixels(), circle);
}

// The brush rectangles a hover, strokes and a jump (drawn apart) render into the cached frame
// leave it as a render of the whole view of the same cells and circle makes it, to the pixel.
void SculptingInView::ExpectRegionsAsTheWholeRender()
{
    form->ChooseBrush(Deposit);
    ASSERT_TRUE(composite->Render(*view));
    view->MarkFrameShown();
    const k3dImageBuffer& image = *view->GetPixelImage();
    const auto pixels = [&image] {
        return std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetByteCount());
    };
    const std::vector<uint8_t> before = pixels();
    view->OnMouseMove(0, Pixel(6, 6).x, Pixel(6, 6).y);
    for (int column = 6; column <= 14; column += 2)
        view->OnMouseMove(kMkLButton, Pixel(column, 8).x, Pixel(column, 8).y);
    view->OnMouseMove(kMkLButton, Pixel(4, 16).x, Pixel(4, 16).y);
    view->OnMouseMove(kMkLButton, Pixel(8, 15).x, Pixel(8, 15).y);
    view->OnMouseMove(0, Pixel(12, 12).x, Pixel(12, 12).y);
    ASSERT_TRUE(form->IsModified());
    const std::vector<uint8_t> presented = pixels();
    ASSERT_TRUE(composite->Render(*view));
    const std::vector<uint8_t> whole = pixels();
    int changed = 0, differ = 0;
    for (size_t i = 0; i + 3 <= whole.size(); i += 4) {
        changed += std::memcmp(&before[i], &whole[i], 3) != 0;
        differ += std::memcmp(&presented[i], &whole[i], 3) != 0;
    }
    EXPECT_GT(changed, 50);
    EXPECT_EQ(differ, 0);
}

TEST_F(SculptingInView, RegionsLookingDownShowWhatTheWholeRenderShows)
{
    Show();
    ExpectRegionsAsTheWholeRender();
}

TEST_F(SculptingInView, RegionsFromTheIsoViewShowWhatTheWholeRenderShows)
{
    Show();
    view->ShowFormDisplayList(nullptr);
    ExpectRegionsAsTheWholeRender();
}

} // namespace
