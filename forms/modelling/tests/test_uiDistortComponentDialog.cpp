// The envelope distortion form on the strict fake window: the readiness rule by table, then the
// form over a job with two closed rectangles, an open rail and a component with its preview.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "components/ComponentPreviews.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/kcCadView.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiDistortComponentDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using Form = uiDistortComponentDialog;

// Ready needs at least one object besides the rails, with those objects all components or none,
// and the rails last in the selection. So 3 objects with 1 rail need 0 or 2 components: 2 is
// ready, 1 is a mix and is not.
TEST(DistortReadiness, FollowsTheCountsAndTheRails)
{
    // The flags tell whether the last selected object and the one before it can serve as rails;
    // `lines` holds the string ids of the status text in the order they are shown.
    struct Case {
        int objects, components, rails;
        bool lastIsRail, beforeLastIsRail;
        bool ready;
        std::vector<unsigned> lines;
    };
    // Each row expects 546 when ready or 545 when not. One rail adds 844 or 845 for the last
    // object; two rails put 842 or 843 for the object before it in front of that. In the last row
    // both rails fit, yet 2 objects less 2 rails leave nothing to bend.
    const Case cases[] = {
        {2, 0, 0, false, false, true, {546}},           {0, 0, 0, false, false, false, {545}},
        {2, 2, 0, false, false, true, {546}},           {2, 1, 0, true, false, false, {545}},
        {2, 0, 1, true, false, true, {546, 844}},       {2, 0, 1, false, true, false, {545, 845}},
        {1, 0, 1, true, false, false, {545, 844}},      {2, 1, 1, true, false, true, {546, 844}},
        {3, 2, 1, true, false, true, {546, 844}},       {3, 1, 1, true, false, false, {545, 844}},
        {3, 0, 2, true, true, true, {546, 842, 844}},   {3, 1, 2, true, true, true, {546, 842, 844}},
        {3, 0, 2, true, false, false, {545, 843, 844}}, {3, 0, 2, false, true, false, {545, 842, 845}},
        {2, 0, 2, true, true, false, {545, 842, 844}},
    };
    for (const Case& c : cases) {
        const uiDistortStatus status =
            DistortReadiness(c.objects, c.components, c.rails, c.lastIsRail, c.beforeLastIsRail);
        // The counts are streamed because one loop runs the whole table; without them a failure
        // would not tell which row broke.
        EXPECT_EQ(status.ready, c.ready) << c.objects << " " << c.components << " " << c.rails;
        EXPECT_EQ(status.lines, c.lines) << c.objects << " " << c.components << " " << c.rails;
    }
}

// Answers each message box with the same fixed value and keeps its text, so a test can steer a
// question and count how often it was asked.
class Answer : public MessageHandler {
public:
    explicit Answer(int answer) : m_answer(answer) {}
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return m_answer;
    }
    std::vector<std::string> shown;

private:
    int m_answer;
};

// Fixture in which a test adds objects to the document, opens the form on the fake window and
// selects. The form is a local of the test, so it is gone before TearDown runs and before the
// window member is destroyed.
class DistortForm : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        // The base SetUp has to come first, since the document is used here.
        document->AddView(&view);
    }
    void TearDown() override
    {
        // Mirrors SetUp: the view leaves the document before the base takes the job down, so the
        // document holds no pointer to a member of this fixture.
        document->RemoveView(&view);
        ModellingJob::TearDown();
    }
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(document.get());
        // The window is attached before OnInitDialog, as the form's initialisation works on its
        // controls. The caller owns the form.
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    kcCadLayer* FirstLayer() { return document->GetLayers().GetLayers().front(); }
    // Needs at least one point, as front() is taken unchecked. Without a layer the object goes to
    // the document's first one.
    kcCadContour* AddVector(std::vector<gePoint2> points, bool closed, kcCadLayer* layer = nullptr)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            contour->LineTo2D(points[i]);
        if (closed) {
            // A line back to the first point is drawn before the ends are joined, so four corners
            // give four spans and a truly closed contour.
            contour->LineTo2D(points.front());
            contour->JoinEnds();
        }
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // The pointer is taken before the move; afterwards the layer owns the object and the
        // pointer is valid only while the object exists.
        kcCadContour* raw = object.get();
        (layer ? layer : FirstLayer())->AddObject(std::move(object), true);
        return raw;
    }
    kcCadContour* AddSquare(double x, double y, double size, kcCadLayer* layer = nullptr)
    {
        // Corners run from (x, y) along x first: AddSquare(2, 2, 6) gives (2, 2), (8, 2), (8, 8),
        // (2, 8).
        return AddVector({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, true, layer);
    }
    kcCadContour* AddRail() { return AddVector({{1, 1}, {10, 1}, {19, 1}}, false); }
    // A component over cells [0, 10)^2 with its 2D preview.
    kcCadObject* AddComponentPreview()
    {
        // Cloning the working relief gives a grid that matches the model; the reset then leaves
        // height only in the 100 cells set below.
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(utFloatGrid::NoValue);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                relief->SetHeight(c, r, 1.0f);
        cmObjectNode* node =
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "A", false, nullptr, true, false);
        // Null when no node was made or no preview is found for it, so callers assert on the
        // result before using it.
        return node ? document->FindComponentPreview(node) : nullptr;
    }
    // Objects are added in the order given, and that order matters: the form looks for rails at
    // the end of the selection. No form method is called here, so checks made right after it also
    // prove that the form follows the selection by itself.
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    void Click(Form& form, int id)
    {
        // The check is set before the command is sent, as with a real button, so the handler reads
        // the new state.
        window.SetCheck(id, 1);
        form.OnCommand(id);
    }
    std::string Lines(std::initializer_list<unsigned> ids)
    {
        std::string text;
        // The break goes in front of each line but the first, so {546, 844} gives two texts with
        // one break between them and none at the end.
        for (unsigned id : ids)
            text += (text.empty() ? "" : "\r\n") + LoadStringId(id);
        return text;
    }
    // Counts over all layers, so an object that moves from one layer to another does not change
    // the result.
    int ObjectCount()
    {
        int count = 0;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            count += static_cast<int>(layer->GetObjects().GetCount());
        return count;
    }
    // False for an image that is off and also for one that is not found, so only a true result
    // proves that the image exists.
    bool ImageOn(const Form& form, int id) { return form.FindImage(id) && form.FindImage(id)->state != 0; }

    testsupport::RecordingGraphicsViewOf<kcICadView> view;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

// "First layer" means the layer of the first selected vector, not the first in the document: `a`
// lies on Second and is selected first, so the envelope must appear there.
TEST_F(DistortForm, TwoClosedVectorsBecomeOneEnvelopeOnTheFirstLayerAsOneUndoStep)
{
    auto& layers = document->GetLayers();
    layers.AddLayer(std::make_unique<kcCadLayer>("Second"), -1);
    kcCadLayer* second = layers.GetLayers().back();
    kcCadContour* a = AddSquare(2, 2, 6, second);
    kcCadContour* b = AddSquare(12, 12, 6);
    // Hidden on purpose, so that the later visibility check proves OK shows the layer that
    // receives the envelope.
    second->SetVisible(false);
    auto form = Open();
    Select({a, b});
    EXPECT_TRUE(window.IsControlEnabled(Form::Ok));
    EXPECT_EQ(window.GetControlText(Form::Status), Lines({546}));
    EXPECT_TRUE(ImageOn(*form, Form::kReadyImage));
    EXPECT_FALSE(ImageOn(*form, Form::kNotReadyImage));
    // Drops the steps recorded while setting up; the count of 1 further down then belongs to OK
    // alone.
    History().Clear();

    form->OnCommand(Form::Ok);
    ASSERT_EQ(ObjectCount(), 1);
    ASSERT_EQ(second->GetObjects().GetCount(), 1u);
    kcCadObject* envelope = second->GetObjects().GetHead();
    EXPECT_NE(dynamic_cast<kcContourEnvelopeDistorter*>(envelope), nullptr);
    EXPECT_TRUE(second->IsVisible());
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
    EXPECT_EQ(document->GetSelection().GetHead(), envelope);
    EXPECT_TRUE(document->IsToolActive("kcHandleEditTool"));
    EXPECT_EQ(window.GetCheck(Form::EditMode), 1);
    EXPECT_EQ(window.GetCheck(Form::SelectMode), 0);
    // The envelope selected alone: finish only.
    for (int id : {Form::Rails0, Form::Rails1, Form::Rails2, Form::Ok})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    for (int id : {Form::Finish, Form::EditMode, Form::SelectMode})
        EXPECT_TRUE(window.IsControlEnabled(id)) << id;
    // The status is a single blank here, not an empty text.
    EXPECT_EQ(window.GetControlText(Form::Status), " ");
    EXPECT_FALSE(ImageOn(*form, Form::kReadyImage));
    EXPECT_FALSE(ImageOn(*form, Form::kNotReadyImage));

    ASSERT_EQ(History().GetUndoCount(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), Form::kUndoName);
    // One undo must bring back both vectors, each on its own layer.
    document->OnEditUndo();
    EXPECT_EQ(ObjectCount(), 2);
    EXPECT_EQ(second->GetObjects().GetCount(), 1u);
    EXPECT_EQ(FirstLayer()->GetObjects().GetCount(), 1u);
}

TEST_F(DistortForm, OneRailWantsAnOpenVectorLast)
{
    kcCadContour* square = AddSquare(2, 2, 6);
    kcCadContour* other = AddSquare(12, 12, 6);
    kcCadContour* rail = AddRail();
    auto form = Open();
    Click(*form, Form::Rails1);
    Select({square, rail});
    EXPECT_TRUE(window.IsControlEnabled(Form::Ok));
    EXPECT_EQ(window.GetControlText(Form::Status), Lines({546, 844}));

    // The same two objects in the other order: the closed square is now last, where the rail is
    // wanted, which gives 845 in place of 844.
    Select({rail, square});
    EXPECT_FALSE(window.IsControlEnabled(Form::Ok));
    EXPECT_EQ(window.GetControlText(Form::Status), Lines({545, 845}));
    EXPECT_TRUE(ImageOn(*form, Form::kNotReadyImage));

    // OK with the rail last: the square is bent, the rail stays in the drawing.
    Select({square, other, rail});
    History().Clear();
    form->OnCommand(Form::Ok);
    // Three objects went in: the two squares end up in one envelope and the rail remains, which
    // makes 2.
    EXPECT_EQ(ObjectCount(), 2);
    EXPECT_EQ(rail->GetLayerId(), FirstLayer()->GetId());
    EXPECT_NE(FirstLayer()->GetObjects().Find(rail), FirstLayer()->GetObjects().end());
    EXPECT_EQ(History().GetUndoCount(), 1u);
}

TEST_F(DistortForm, AComponentTakesOneRailAndMixingWithoutRailsIsNotReady)
{
    kcCadObject* preview = AddComponentPreview();
    ASSERT_NE(preview, nullptr);
    kcCadContour* square = AddSquare(12, 12, 6);
    kcCadContour* rail = AddRail();
    auto form = Open();
    // One component and one plain vector with no rails is the mixed case. With one rail, the
    // component is the only object left to bend, so the mix is gone.
    Select({preview, square});
    EXPECT_FALSE(window.IsControlEnabled(Form::Ok));
    EXPECT_EQ(window.GetControlText(Form::Status), Lines({545}));

    Click(*form, Form::Rails1);
    Select({preview, rail});
    EXPECT_TRUE(window.IsControlEnabled(Form::Ok));
    EXPECT_EQ(window.GetControlText(Form::Status), Lines({546, 844}));

    // OK: the component becomes a distorted instance shown by its envelope, one undo step.
    History().Clear();
    form->OnCommand(Form::Ok);
    std::vector<cmObjectNode*> nodes;
    models->GetSelectedNodes(nodes, false);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_NE(dynamic_cast<cmDistortedInstanceNode*>(nodes.front()), nullptr);
    // An assertion rather than an expectation, because the next line reads the first undo state.
    ASSERT_EQ(History().GetUndoCount(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), Form::kUndoName);
    EXPECT_TRUE(document->IsToolActive("kcHandleEditTool"));
}

TEST_F(DistortForm, DecliningToBakeAComponentEnvelopeKeepsTheSelectionAndRecordsNothing)
{
    kcCadObject* preview = AddComponentPreview();
    ASSERT_NE(preview, nullptr);
    auto form = Open();
    Select({preview});
    form->OnCommand(Form::Ok);
    ASSERT_EQ(document->GetSelection().GetCount(), 1u);
    kcCadObject* envelope = document->GetSelection().GetHead();
    ASSERT_NE(dynamic_cast<kcComponentEnvelopeDistorter*>(envelope), nullptr);
    EXPECT_TRUE(window.IsControlEnabled(Form::Finish));
    // Cleared after OK has made the envelope, so the final count of 0 speaks for Finish only.
    History().Clear();

    Answer no(IDCANCEL);
    // Declared after the answer it points to, so the handler is withdrawn before that answer is
    // destroyed.
    testsupport::ScopedMessageHandler handler(&no);
    form->OnCommand(Form::Finish);
    EXPECT_EQ(no.shown.size(), 1u);
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
    EXPECT_EQ(document->GetSelection().GetHead(), envelope);
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

TEST_F(DistortForm, FinishTurnsADistortedVectorIntoPlainCurves)
{
    kcCadContour* a = AddSquare(2, 2, 6);
    auto form = Open();
    Select({a});
    form->OnCommand(Form::Ok);
    ASSERT_NE(dynamic_cast<kcEnvelopeDistorter*>(document->GetSelection().GetHead()), nullptr);
    form->OnCommand(Form::Finish);
    // Only a lower bound, since the number of curves is not part of what is tested; what matters
    // is that no distorter is left among them.
    ASSERT_GE(ObjectCount(), 1);
    for (kcCadObject* object : FirstLayer()->GetObjects())
        EXPECT_EQ(dynamic_cast<kcEnvelopeDistorter*>(object), nullptr);
    EXPECT_EQ(window.GetCheck(Form::SelectMode), 1);
    // With an envelope selected alone the rail buttons are off; being on again shows that the form
    // has left that state.
    EXPECT_TRUE(window.IsControlEnabled(Form::Rails0));
}

} // namespace
