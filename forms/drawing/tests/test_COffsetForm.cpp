// The offset form: the distance read as its absolute value, the refusals, the three sides and the
// options that choose what is selected after, the one undo step, and the start markers of open
// vectors while the form shows.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/drawing/COffsetForm.h"
#include "forms/drawing/tests/VectorEditFixture.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using Form = COffsetForm;

class OffsetForm : public drawingformtest::VectorEditTest {
protected:
    void SetUp() override
    {
        VectorEditTest::SetUp();
        Form::ResetProgramValues();
    }
    void TearDown() override
    {
        VectorEditTest::TearDown();
        Form::ResetProgramValues();
    }
    Form* OpenForm()
    {
        Form* form = Open<Form>("COffsetForm");
        EXPECT_NE(form, nullptr);
        return form;
    }
    void Choose(Form& form, int radio)
    {
        for (int id : {Form::OutwardRadio, Form::InwardRadio, Form::BothRadio})
            window->SetCheck(id, id == radio ? 1 : 0);
        form.OnCommand(radio);
    }
    static void ExpectBox(const geBox2& box, double x0, double y0, double x1, double y1)
    {
        EXPECT_NEAR(box.min.x, x0, 1e-6);
        EXPECT_NEAR(box.min.y, y0, 1e-6);
        EXPECT_NEAR(box.max.x, x1, 1e-6);
        EXPECT_NEAR(box.max.y, y1, 1e-6);
    }
};

// -5 typed offsets by 5 outwards, as one step (327) that leaves the source selected; the
// settings keep the distance as its absolute value.
TEST_F(OffsetForm, NegativeDistanceOffsetsByItsSize)
{
    kcCadContour* square = Rectangle(0, 0, 10, 10);
    SelectAll({square});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Type(*form, Form::Distance, "-5");
    form->OnCommand(Form::OffsetButton);
    ASSERT_EQ(Objects().size(), 2u);
    ExpectBox(Extents(Objects()[1]), -5, -5, 15, 15);
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(NewestUndoName(), Form::kUndoName);
    EXPECT_TRUE(square->IsSelected());
    EXPECT_EQ(document->GetSelection().GetCount(), 1);
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "OffsetDistance", 0), 5.0);
    EXPECT_TRUE(beeps.empty());
}

// What changes nothing: a distance of 0 beeps once, nothing usable selected shows 102, an inward
// offset larger than the shape is silent, and a distance that is no number keeps the last one.
// None of them writes the settings.
TEST_F(OffsetForm, RefusalsChangeNothing)
{
    kcCadContour* square = Rectangle(0, 0, 10, 10);
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->OnCommand(Form::OffsetButton);
    EXPECT_TRUE(Showed(102));

    SelectAll({square});
    Type(*form, Form::Distance, "0");
    form->OnCommand(Form::OffsetButton);
    EXPECT_EQ(beeps, std::vector<int>{3000});

    boxes.Clear();
    Type(*form, Form::Distance, "20");
    Choose(*form, Form::InwardRadio);
    form->OnCommand(Form::OffsetButton);
    EXPECT_TRUE(boxes.Boxes().empty()) << "an empty offset is silent";

    Type(*form, Form::Distance, "abc");
    form->UpdateData(true);
    EXPECT_DOUBLE_EQ(Form::OffsetDistance(), 20);

    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "OffsetDistance", -1), -1) << "no settings written";
    EXPECT_EQ(beeps.size(), 1u);
}

// Both sides with "select new" stored: the box shows unchecked and disabled, both offsets are
// made and the source stays selected.
TEST_F(OffsetForm, BothSidesKeepTheSourcesSelected)
{
    ProfileSetBool(Form::kSection, "SelectOffsetNew", true);
    ProfileSetInt(Form::kSection, "OffsetMode", Form::BothSides);
    kcCadContour* square = Rectangle(0, 0, 10, 10);
    SelectAll({square});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->GetCheck(Form::BothRadio), 1);
    EXPECT_EQ(window->GetCheck(Form::SelectNewCheck), 0);
    EXPECT_FALSE(window->IsControlEnabled(Form::SelectNewCheck));
    form->OnCommand(Form::OffsetButton);
    ASSERT_EQ(Objects().size(), 3u);
    ExpectBox(Extents(Objects()[1]), -1, -1, 11, 11);
    ExpectBox(Extents(Objects()[2]), 1, 1, 9, 9);
    EXPECT_TRUE(square->IsSelected());
    EXPECT_EQ(document->GetSelection().GetCount(), 1);
    EXPECT_EQ(UndoCount(), 1u);
    Choose(*form, Form::OutwardRadio);
    EXPECT_TRUE(window->IsControlEnabled(Form::SelectNewCheck));
}

// Which vectors are selected after, by the two options, and one undo that brings back what the
// apply took.
TEST_F(OffsetForm, DeleteAndSelectOptions)
{
    struct Case {
        bool deleteSources, selectNew;
        size_t objects;
        bool sourceSelected, newSelected;
    };
    for (const Case& c :
         {Case{true, false, 1, false, false}, Case{true, true, 1, false, true}, Case{false, true, 2, false, true}}) {
        SCOPED_TRACE(testing::Message() << "delete " << c.deleteSources << " select " << c.selectNew);
        document->ClearSelection();
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        document->GetUndoManager().Clear();
        kcCadContour* square = Rectangle(0, 0, 10, 10);
        const GUID squareId = square->GetId();
        SelectAll({square});
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        window->SetCheck(Form::DeleteCheck, c.deleteSources);
        window->SetCheck(Form::SelectNewCheck, c.selectNew);
        form->OnCommand(Form::OffsetButton);
        ASSERT_EQ(Objects().size(), c.objects);
        kcCadObject* made = Objects().back();
        EXPECT_EQ(made->IsSelected(), c.newSelected);
        EXPECT_EQ(document->GetSelection().GetCount(), c.newSelected ? 1 : 0);
        ASSERT_EQ(UndoCount(), 1u);

        document->OnEditUndo();
        ASSERT_EQ(Objects().size(), 1u);
        kcCadObject* back = document->GetLayers().FindObjectDeep(squareId);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->IsSelected()) << "the source selected as before";
    }
}

// An open vector's offset lies on one side of it, and its start is marked in blue while the form
// shows; after closing, drawing the job marks nothing.
TEST_F(OffsetForm, OpenVectorsOneSideAndStartMarkers)
{
    kcCadContour* line = Polyline({{10, 10}, {30, 10}});
    SelectAll({line});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(FilledSquares(Form::kMarkerFill), 1u);
    testsupport::RecordingGraphicsView recording;
    form->OnDraw(document.get(), &recording, false);
    const auto markers = recording.CallsOf("marker");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].points[0], (gePoint2{10, 10}));
    EXPECT_EQ(markers[0].size, 2);
    EXPECT_EQ(markers[0].colour, 0u);

    Type(*form, Form::Distance, "2");
    form->OnCommand(Form::OffsetButton);
    ASSERT_EQ(Objects().size(), 2u);
    const geBox2 box = Extents(Objects()[1]);
    EXPECT_TRUE(std::fabs(box.min.y - 8) < 1e-6 || std::fabs(box.max.y - 12) < 1e-6);
    EXPECT_TRUE(box.max.y < 10 + 1e-6 || box.min.y > 10 - 1e-6) << "on one side only";

    form->OnCommand(Form::CloseButton);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_EQ(FilledSquares(Form::kMarkerFill), 0u);
}

} // namespace
