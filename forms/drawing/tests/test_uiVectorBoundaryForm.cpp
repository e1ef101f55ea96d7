// The vector boundary form: outlines and hulls around the selection, the gap bridged with Ctrl,
// the outward offset and its field, the one undo step, and the messages of the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/drawing/tests/VectorEditFixture.h"
#include "forms/drawing/uiVectorBoundaryForm.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"

namespace {

using Form = uiVectorBoundaryForm;

class VectorBoundaryForm : public drawingformtest::VectorEditTest {
protected:
    Form* OpenForm()
    {
        Form* form = Open<Form>("uiVectorBoundaryForm");
        EXPECT_NE(form, nullptr);
        return form;
    }
    // The vectors the calculation added: those selected after it.
    std::vector<kcCadObject*> Made()
    {
        std::vector<kcCadObject*> out;
        for (kcCadObject* object : document->GetSelection())
            out.push_back(object);
        return out;
    }
    static void ExpectBox(const geBox2& box, double x0, double y0, double x1, double y1)
    {
        EXPECT_NEAR(box.min.x, x0, 1e-3);
        EXPECT_NEAR(box.min.y, y0, 1e-3);
        EXPECT_NEAR(box.max.x, x1, 1e-3);
        EXPECT_NEAR(box.max.y, y1, 1e-3);
    }
    bool ctrl = false;
    testsupport::ScopedAppHooks appHooks{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        return hooks;
    }()};
};

// Two rectangles apart: two outlines; convex, one hull around both; an open vector alone, its
// hull. The new vectors are the selection, and one undo takes them all and brings the selection
// back.
TEST_F(VectorBoundaryForm, OutlinesAndHulls)
{
    struct Case {
        const char* what;
        bool convex;
        bool open;
        size_t made;
    };
    for (const Case& c :
         {Case{"union", false, false, 2}, Case{"convex", true, false, 1}, Case{"open", false, true, 1}}) {
        SCOPED_TRACE(c.what);
        document->ClearSelection();
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        document->GetUndoManager().Clear();
        if (c.open)
            SelectAll({Polyline({{0, 0}, {10, 10}, {20, 0}})});
        else
            SelectAll({Rectangle(0, 0, 10, 10), Rectangle(30, 0, 10, 10)});
        const int selected = document->GetSelection().GetCount();
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        window->SetCheck(Form::ConvexCheck, c.convex);
        form->OnCommand(Form::CalculateButton);
        const std::vector<kcCadObject*> made = Made();
        ASSERT_EQ(made.size(), c.made);
        if (c.convex)
            ExpectBox(Extents(made[0]), 0, 0, 40, 10);
        if (c.open) {
            ExpectBox(Extents(made[0]), 0, 0, 20, 10);
            EXPECT_TRUE(made[0]->GetContour()->IsClosed());
        }
        EXPECT_EQ(UndoCount(), 1u);
        EXPECT_EQ(NewestUndoName(), Form::kUndoName);
        document->OnEditUndo();
        EXPECT_EQ(Objects().size(), c.open ? 1u : 2u);
        EXPECT_EQ(document->GetSelection().GetCount(), selected) << "the selection back";
        EXPECT_TRUE(window->IsControlEnabled(Form::CalculateButton));
    }
}

// With Ctrl held, two rectangles closer than twice the gap give one outline bridging them;
// without it, two.
TEST_F(VectorBoundaryForm, CtrlBridgesNarrowGaps)
{
    kcCadContour* left = Rectangle(0, 0, 10, 10);
    const double gap = 10 * left->GetContour()->GetTolerance();
    ASSERT_GT(gap, 0);
    kcCadContour* right = Rectangle(10 + gap, 0, 10, 10);
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "Ctrl" : "no Ctrl");
        ctrl = held;
        SelectAll({left, right});
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        form->OnCommand(Form::CalculateButton);
        const std::vector<kcCadObject*> made = Made();
        ASSERT_EQ(made.size(), held ? 1u : 2u);
        if (held)
            ExpectBox(Extents(made[0]), 0, 0, 20 + gap, 10);
        document->OnEditUndo();
    }
}

// -5 is kept and used as 5, a distance that is no number keeps it; with the offset off the field is disabled and no offset is made.
TEST_F(VectorBoundaryForm, OutwardOffset)
{
    kcCadContour* square = Rectangle(0, 0, 10, 10);
    SelectAll({square});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(window->IsControlEnabled(Form::Distance));
    Type(*form, Form::Distance, "-5");
    form->OnCommand(Form::CalculateButton);
    ASSERT_EQ(Made().size(), 1u);
    ExpectBox(Extents(Made()[0]), -5, -5, 15, 15);
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "OffsetDistance", 0), 5.0);
    for (const char* text : {"abc", "1/0"}) {
        Type(*form, Form::Distance, text);
        form->UpdateData(true);
        EXPECT_DOUBLE_EQ(form->GetOffsetDistance(), 5.0) << text;
    }

    SelectAll({square});
    window->SetCheck(Form::OffsetCheck, 0);
    form->OnCommand(Form::OffsetCheck);
    EXPECT_FALSE(window->IsControlEnabled(Form::Distance));
    form->OnCommand(Form::CalculateButton);
    ASSERT_EQ(Made().size(), 1u);
    ExpectBox(Extents(Made()[0]), 0, 0, 10, 10);
}

// Nothing selected shows 102 in vector mode and 806 in component mode; the job stays as it was
// and the controls are enabled again.
TEST_F(VectorBoundaryForm, NothingToOutline)
{
    for (bool components : {false, true}) {
        boxes.Clear();
        kcFormArguments arguments;
        arguments.document = document.get();
        arguments.otherToolbox = components;
        std::unique_ptr<utTaskPanelDlg> made = MakeForm("uiVectorBoundaryForm", arguments);
        auto* form = dynamic_cast<Form*>(made.get());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->IsComponentMode(), components);
        testsupport::FakeDialogWindow strict(Form::kTemplateId);
        form->Attach(&strict);
        form->OnInitDialog();
        form->OnCommand(Form::CalculateButton);
        EXPECT_TRUE(Showed(components ? 806 : 102));
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_TRUE(strict.IsControlEnabled(Form::CalculateButton));
    }
}

} // namespace
