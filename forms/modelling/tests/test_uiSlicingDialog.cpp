// The slice model form: the slice count and the slice heights by table, then the form on the
// strict fake window over a job holding a ramp 30 mm high, cut by a material of 12 mm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneIdentity.h"
#include "cad/kcCadLayer.h"
#include "components/ComponentPreviews.h"
#include "document/kcCadView.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiSlicingDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using Form = uiSlicingDialog;
constexpr float kNone = utFloatGrid::NoValue;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SliceCount, WholeSlicesAndOneForARestAboveATenThousandth)
{
    const struct {
        double height, thickness;
        int count;
        double remainder;
    } cases[] = {
        {30, 12, 3, 6},
        {30, 10, 3, 0},
        {30.00005, 10, 3, 0.00005},
        {30.0002, 10, 4, 0.0002},
        {30, 15, 2, 0},
        {5, 12, 1, 5},
        {0, 12, 0, 0},
        {30, 0, 0, 0},
        {30, -2, 0, 0},
        {30, kNaN, 0, 0},
        {kNaN, 12, 0, 0},
        {-1, 12, 0, 0},
        {30, 0.01, 3000, 0},
    };
    for (const auto& c : cases) {
        const uiSliceCount slices = CountSlices(c.height, c.thickness);
        EXPECT_EQ(slices.count, c.count) << c.height << " / " << c.thickness;
        EXPECT_NEAR(slices.remainder, c.remainder, 1e-6) << c.height << " / " << c.thickness;
    }
    EXPECT_EQ(ProposedSliceCount(30, 12), 3);
    EXPECT_EQ(ProposedSliceCount(30, 0), 2);
    EXPECT_EQ(ProposedSliceCount(5, 12), 2);
}

TEST(SliceCount, ACellKeepsItsPartOfTheSliceFromTheBottom)
{
    const struct {
        float h;
        double bottom, thickness;
        float expected;
    } cases[] = {
        {25, 12, 12, 12}, {15, 12, 12, 3}, {12, 12, 12, 0}, {10, 12, 12, kNone}, {kNone, 0, 12, kNone}, {5, 0, 12, 5},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SliceCellHeight(c.h, c.bottom, c.thickness), c.expected) << c.h << " in " << c.bottom;
}

class Boxes : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return IDOK;
    }
    std::vector<std::string> shown;
};

class SliceForm : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        document->AddView(&view);
        // A ramp rising 0.3 mm a column to 30 mm over cells [0, 100)^2.
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(utFloatGrid::NoValue);
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < 100; ++c)
                relief->SetHeight(c, r, 0.3f * float(c + 1));
        ASSERT_NE(
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Ramp", false, nullptr, true, false),
            nullptr);
        models->UpdateCompositeModel(false, false);
    }
    void TearDown() override
    {
        document->RemoveView(&view);
        ModellingJob::TearDown();
    }
    // The form as the command opens it, owned by the test (Apply leaves it to its toolbox).
    Form& Open(double height = 30, double material = 12)
    {
        form = std::make_unique<Form>(document.get(), height, material);
        form->Attach(&window);
        form->OnInitDialog();
        return *form;
    }
    void Type(int id, const std::string& text)
    {
        window.SetControlText(id, text);
        form->OnCommand(id, utNotify::EditChange);
    }
    std::vector<std::string> ComponentNames()
    {
        std::vector<std::string> names;
        std::vector<GUID> ids;
        models->GetChildIds(ids, GUID::Null());
        for (const GUID& id : ids)
            names.push_back(models->FindNodeById(id)->GetName());
        return names;
    }
    kcCadLayer* Layer(const std::string& name) { return document->GetLayers().FindLayerByName(name); }
    // The objects of the layer that are vectors, not component previews.
    int VectorsOn(kcCadLayer* layer)
    {
        int count = 0;
        for (kcCadObject* object : layer->GetObjects())
            count += kcIsComponentPreview(object) ? 0 : 1;
        return count;
    }
    static std::string SliceName(int k) { return FormatMessageId(Form::kTextSliceName, {std::to_string(k)}); }

    testsupport::RecordingGraphicsViewOf<kcICadView> view;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
    std::unique_ptr<Form> form;
};

TEST_F(SliceForm, ProposesSlicesOfTheMaterialOrAThicknessForACount)
{
    Open();
    EXPECT_EQ(window.GetCheck(Form::ByThickness), 1);
    EXPECT_EQ(window.GetControlText(Form::CountResult), "3");
    EXPECT_EQ(window.GetControlText(Form::LastSlice).substr(0, 1), "6");
    EXPECT_TRUE(window.IsControlEnabled(Form::Apply));
    EXPECT_FALSE(window.IsControlEnabled(Form::CountEdit));

    window.SetCheck(Form::ByThickness, 0);
    window.SetCheck(Form::ByCount, 1);
    form->OnCommand(Form::ByCount);
    EXPECT_EQ(window.GetControlText(Form::CountEdit), "3");
    Type(Form::CountEdit, "2");
    EXPECT_EQ(window.GetControlText(Form::ThicknessResult).substr(0, 2), "15");
    EXPECT_TRUE(window.IsControlEnabled(Form::Spin));
    EXPECT_FALSE(window.IsControlEnabled(Form::Thickness));
    // A click below 2 keeps 2; one up makes 3.
    form->OnCommand(Form::Spin, utNotify::SpinDown);
    EXPECT_EQ(window.GetControlText(Form::CountEdit), "2");
    form->OnCommand(Form::Spin, utNotify::SpinUp);
    EXPECT_EQ(window.GetControlText(Form::CountEdit), "3");
    EXPECT_EQ(window.GetControlText(Form::ThicknessResult).substr(0, 2), "10");

    // Back by thickness: a thickness of the whole model or none cannot be applied.
    window.SetCheck(Form::ByCount, 0);
    window.SetCheck(Form::ByThickness, 1);
    form->OnCommand(Form::ByThickness);
    Type(Form::Thickness, "30");
    EXPECT_FALSE(window.IsControlEnabled(Form::Apply));
    EXPECT_EQ(window.GetControlText(Form::CountResult), " ");
    Type(Form::Thickness, "0");
    EXPECT_FALSE(window.IsControlEnabled(Form::Apply));
}

TEST_F(SliceForm, EachSliceIsAComponentOnItsOwnLayerAndOneUndoTakesAllBack)
{
    Open();
    window.SetCheck(Form::Boundaries, 0);
    const size_t layersBefore = document->GetLayers().GetLayers().size();
    History().Clear();
    // The composite as the slices are cut from it (they are added to it in turn).
    const std::unique_ptr<cmMeshModel> composite = models->GetCompositeRelief()->Clone(true);
    form->OnCommand(Form::Apply);
    EXPECT_EQ(ComponentNames(), (std::vector<std::string>{"Ramp", SliceName(1), SliceName(2), SliceName(3)}));
    for (int k = 1; k <= 3; ++k) {
        kcCadLayer* layer = Layer(SliceName(k));
        ASSERT_NE(layer, nullptr) << k;
        EXPECT_EQ(VectorsOn(layer), 0) << "no boundaries asked for";
    }
    // The slices' heights: full thickness below the top, the rest in the last.
    std::vector<GUID> ids;
    models->GetChildIds(ids, GUID::Null());
    float low = 0, high = 0;
    ASSERT_TRUE(models->FindNodeById(ids[1])->GetMeshModel()->GetTrueMinMaxZ(low, high));
    EXPECT_NEAR(high, 12.0f, 1e-3);
    ASSERT_TRUE(models->FindNodeById(ids[3])->GetMeshModel()->GetTrueMinMaxZ(low, high));
    EXPECT_NEAR(high, 6.0f, 0.05);
    // The second slice runs from the lowest height (0.3) + 12 up by 12: each composite cell of height h at or above
    // its bottom gives it one cell of min(h, 24.3) - 12.3, and no other cell holds a height (its
    // own grid may be cut to what it holds, so the heights are compared as sorted lists).
    float lowest = 0, highest = 0;
    ASSERT_TRUE(composite->GetMinMaxZ(lowest, highest));
    const double bottom = double(lowest) + 12;
    std::vector<float> expected, held;
    for (int r = 0; r < composite->GetRows(); ++r)
        for (int c = 0; c < composite->GetColumns(); ++c)
            if (const float h = composite->GetHeight(c, r); h != kNone && h >= bottom)
                expected.push_back(float(std::min<double>(h, bottom + 12) - bottom));
    const cmMeshModel* second = models->FindNodeById(ids[2])->GetMeshModel();
    for (int r = 0; r < second->GetRows(); ++r)
        for (int c = 0; c < second->GetColumns(); ++c)
            if (second->GetHeight(c, r) != kNone)
                held.push_back(second->GetHeight(c, r));
    std::sort(expected.begin(), expected.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, expected);
    // Both below and above the slice's top, so that both ends of the rule are met.
    EXPECT_LT(expected.front(), 12.0f);
    EXPECT_EQ(expected.back(), 12.0f);

    ASSERT_EQ(History().GetUndoCount(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), Form::kUndoName);
    document->OnEditUndo();
    EXPECT_EQ(ComponentNames(), std::vector<std::string>{"Ramp"});
    EXPECT_EQ(document->GetLayers().GetLayers().size(), layersBefore);
    EXPECT_EQ(Layer(SliceName(1)), nullptr);
}

TEST_F(SliceForm, BoundariesGoOnTheSlicesLayers)
{
    Open();
    History().Clear();
    form->OnCommand(Form::Apply);
    for (int k = 1; k <= 3; ++k) {
        kcCadLayer* layer = Layer(SliceName(k));
        ASSERT_NE(layer, nullptr) << k;
        EXPECT_GT(VectorsOn(layer), 0) << k;
    }
    EXPECT_EQ(History().GetUndoCount(), 1u);
    document->OnEditUndo();
    EXPECT_EQ(Layer(SliceName(2)), nullptr);
}

TEST_F(SliceForm, ApplyMakesTheSlicesTheFormShowsWhenTheRestIsBelowATenThousandth)
{
    // Three slices leaving 0.00005 mm over: three components, not a fourth sliver.
    float low = 0, high = 0;
    ASSERT_TRUE(models->GetCompositeRelief()->GetMinMaxZ(low, high));
    const double height = double(high) - low;
    Open(height);
    window.SetCheck(Form::Boundaries, 0);
    char thickness[64];
    std::snprintf(thickness, sizeof thickness, "%.10f", (height - 0.00005) / 3);
    Type(Form::Thickness, thickness);
    EXPECT_EQ(window.GetControlText(Form::CountResult), "3");
    form->OnCommand(Form::Apply);
    EXPECT_EQ(ComponentNames(), (std::vector<std::string>{"Ramp", SliceName(1), SliceName(2), SliceName(3)}));
    EXPECT_EQ(Layer(SliceName(4)), nullptr);
}

TEST_F(SliceForm, AThicknessGivingMoreThanAThousandSlicesIsRefused)
{
    Open();
    Type(Form::Thickness, "0.01");
    EXPECT_EQ(window.GetControlText(Form::CountResult), "3000");
    Boxes boxes;
    testsupport::ScopedMessageHandler handler(&boxes);
    History().Clear();
    form->OnCommand(Form::Apply);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("3000"), std::string::npos);
    EXPECT_EQ(ComponentNames(), std::vector<std::string>{"Ramp"});
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

} // namespace
