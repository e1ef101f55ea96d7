// The join form: the counts a join would give, joins that reverse or close, the undo step, the
// tolerance kept in millimetres, and vectors a join leaves alone staying where they were.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectGroup.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/JoinForm.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"

namespace {

using Form = JoinForm;
using drawingformtest::DrawingFormTest;

class JoinFormTest : public DrawingFormTest {
protected:
    Form* OpenForm()
    {
        Form* form = Open<Form>("JoinForm");
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Open now, closed now, open after, closed after.
    std::vector<std::string> Counts()
    {
        return {Text(Form::OpenNow), Text(Form::ClosedNow), Text(Form::OpenAfter), Text(Form::ClosedAfter)};
    }
    std::vector<kcCadObject*> AllObjects()
    {
        std::vector<kcCadObject*> out;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                out.push_back(object);
        return out;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
};

// Two lines whose ends lie 0.005 mm apart: the counts say one open vector fewer before the press,
// the join makes one vector of both as one step (328), the selection and counts are empty after,
// and one undo brings both lines back.
TEST_F(JoinFormTest, NearlyTouchingLinesJoinAsOneStep)
{
    kcCadContour* a = Polyline({{10, 10}, {20, 10}});
    kcCadContour* b = Polyline({{20.005, 10}, {30, 10}});
    SelectAll({a, b});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"2", "0", "1", "0"}));
    EXPECT_TRUE(window->IsControlEnabled(Form::JoinButton));

    form->OnCommand(Form::JoinButton);
    ASSERT_EQ(Objects().size(), 1u);
    const kdContour* joined = Objects()[0]->GetContour();
    EXPECT_FALSE(joined->IsClosed());
    EXPECT_NEAR(joined->StartPoint().x, 10, 1e-9);
    EXPECT_NEAR(joined->EndPoint().x, 30, 1e-9);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(Counts(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_FALSE(window->IsControlEnabled(Form::JoinButton));
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), Form::kUndoName);

    document->OnEditUndo();
    EXPECT_EQ(Objects().size(), 2u);
}

// Joins that need a reversal, and one that closes a vector on itself, in a table.
TEST_F(JoinFormTest, StartsMeetingStartsAndEndsMeetingClose)
{
    struct Case {
        const char* what;
        std::vector<std::vector<gePoint2>> vectors;
        std::vector<std::string> counts;
        int spans;
        bool closed;
    };
    const Case cases[] = {
        {"start to start", {{{0, 0}, {10, 0}}, {{0, 0.004}, {0, 10}}}, {"2", "0", "1", "0"}, 2, false},
        {"end to end", {{{10, 0}, {0, 0}}, {{0, 10}, {0, 0.004}}}, {"2", "0", "1", "0"}, 2, false},
        {"ends of one", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.003}}}, {"1", "0", "0", "1"}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document->ClearSelection();
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        for (const auto& points : c.vectors) {
            auto polyline = std::make_unique<kcCadPolyline>();
            for (const gePoint2& point : points)
                polyline->AddLineTo(point);
            document->GetSelection().Add(Add(std::move(polyline)), true, false);
        }
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Counts(), c.counts);
        form->OnCommand(Form::JoinButton);
        ASSERT_EQ(Objects().size(), 1u);
        const kdContour* joined = Objects()[0]->GetContour();
        EXPECT_EQ(joined->GetSpanCount(), c.spans);
        EXPECT_EQ(joined->IsClosed(), c.closed);
    }
}

// A vector a join leaves alone stays the same object on its own layer with its named values; a
// joined vector goes to the layer of the source whose start it keeps, with that source's values.
TEST_F(JoinFormTest, OnlyJoinedVectorsAreReplaced)
{
    kcCadLayer& active = Layer();
    kcCadLayer* other = document->GetLayers().CreateLayer("Other", -1, 0x0000FF, false, true, false, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, &active);
    ASSERT_EQ(&Layer(), &active);
    kcCadContour* a = Polyline({{10, 10}, {20, 10}}, other);
    a->SetDoubleParameter("DXF_Z", -3.0);
    kcCadContour* b = Polyline({{20.005, 10}, {30, 10}});
    kcCadContour* alone = Polyline({{10, 50}, {20, 50}}, other);
    alone->SetDoubleParameter("DXF_Z", -7.0);
    const GUID aloneId = alone->GetId();
    SelectAll({a, b, alone});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"3", "0", "2", "0"}));
    form->OnCommand(Form::JoinButton);

    std::vector<kcCadObject*> objects = AllObjects();
    ASSERT_EQ(objects.size(), 2u);
    kcCadObject* kept = document->GetLayers().FindObjectDeep(aloneId);
    ASSERT_EQ(kept, alone) << "the unjoined vector is the same object";
    EXPECT_EQ(kept->GetLayerId(), other->GetId());
    EXPECT_EQ(kept->GetDoubleParameter("DXF_Z", 0, false), -7.0);
    kcCadObject* joined = objects[0] == alone ? objects[1] : objects[0];
    EXPECT_EQ(joined->GetContour()->GetSpanCount(), 2);
    EXPECT_EQ(joined->GetLayerId(), other->GetId()) << "on the first source's layer";
    EXPECT_EQ(joined->GetDoubleParameter("DXF_Z", 0, false), -3.0);

    const GUID joinedId = joined->GetId();
    document->OnEditUndo();
    EXPECT_EQ(AllObjects().size(), 3u);
    EXPECT_EQ(document->GetLayers().FindObjectDeep(aloneId), alone);

    document->OnEditRedo();
    EXPECT_EQ(AllObjects().size(), 2u);
    kcCadObject* again = document->GetLayers().FindObjectDeep(joinedId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetLayerId(), other->GetId()) << "redone on the same layer";
}

// Groups and text blocks leave the selection as soon as they are picked while the form shows.
TEST_F(JoinFormTest, GroupsLeaveTheSelection)
{
    kcCadContour* a = Polyline({{10, 10}, {20, 10}});
    auto group = std::make_unique<kcCadObjectGroup>();
    auto child = std::make_unique<kcCadPolyline>();
    child->AddLineTo({0, 0});
    child->AddLineTo({5, 5});
    group->AddChild(std::move(child));
    kcCadObjectGroup* placed = Add(std::move(group));
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    document->GetSelection().Add(a, true, false);
    document->GetSelection().Add(placed, true, false);
    EXPECT_FALSE(placed->IsSelected());
    EXPECT_EQ(document->GetSelection().GetCount(), 1);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1", "0", "1", "0"}));
    EXPECT_FALSE(window->IsControlEnabled(Form::JoinButton)) << "nothing to join";
}

// A tolerance of 0 or one that is no number: counts cleared or the value kept, nothing joined.
TEST_F(JoinFormTest, BadTolerances)
{
    kcCadContour* a = Polyline({{10, 10}, {20, 10}});
    kcCadContour* b = Polyline({{20.005, 10}, {30, 10}});
    SelectAll({a, b});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    for (const char* text : {"0", "-1"}) {
        Type(*form, Form::Tolerance, text);
        EXPECT_EQ(Counts(), (std::vector<std::string>{"", "", "", ""})) << text;
        EXPECT_FALSE(window->IsControlEnabled(Form::JoinButton));
        form->Join();
        EXPECT_EQ(Objects().size(), 2u);
    }
    Type(*form, Form::Tolerance, "0.01");
    for (const char* text : {"abc", "1/0", "nan"}) {
        Type(*form, Form::Tolerance, text);
        EXPECT_DOUBLE_EQ(form->GetTolerance(), 0.01) << text;
    }
    EXPECT_EQ(UndoCount(), 0u);
}

// In an inch job the tolerance is read and written in millimetres.
TEST_F(JoinFormTest, InchToleranceIsStoredInMillimetres)
{
    testsupport::ScopedUnits inches{false};
    kcCadContour* a = Polyline({{1, 1}, {2, 1}});
    kcCadContour* b = Polyline({{2.0002, 1}, {3, 1}});
    SelectAll({a, b});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Type(*form, Form::Tolerance, "0.001");
    form->OnCommand(Form::JoinButton);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_NEAR(ProfileGetDouble(Form::kSection, "ToleranceInMM", 0), 0.0254, 1e-12);
}

} // namespace
