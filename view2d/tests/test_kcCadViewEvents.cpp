// The 2D view hands mouse and key events to the document's active tool, asked for at each event,
// and keeps its own gestures (pan, zoom drag) from the tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/kcCadTool.h"
#include "foundation/services/AppMainWindow.h"
#include "testsupport/AppScopes.h"
#include "view2d/View2dServices.h"
#include "view2d/kcViewSelectTool.h"
#include "view2d/tests/CadViewJob.h"

namespace {

// One event as a tool received it: the pixel and the job point are kept side by side, so tests can
// check the view's conversion as well as the delivery.
struct Heard {
    std::string tool, what;
    uint32_t flags;
    int32_t x, y;
    gePoint2 point;
};

// Writes the events it is handed into a list that belongs to the fixture. Both tools of a test
// share that list, so it shows the order of events across tools, with the name telling which tool
// got them.
class RecordingTool : public kcCadTool {
public:
    RecordingTool(std::string name, KorvaneCadDoc* document, std::vector<Heard>& heard)
        : kcCadTool(name, name, document), m_heard(heard)
    {
    }
    void LButtonDown(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("ldown", f, x, y, p);
    }
    void LButtonUp(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("lup", f, x, y, p);
    }
    void RButtonDown(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("rdown", f, x, y, p);
    }
    void RButtonUp(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("rup", f, x, y, p);
    }
    void MouseMove(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("move", f, x, y, p);
    }
    void LButtonDblClk(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("ldouble", f, x, y, p);
    }
    void RButtonDblClk(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("rdouble", f, x, y, p);
    }
    // The key code goes into the text, as in "key 37"; the int after it is not recorded.
    void KeyDown(kcICadView*, int key, int, uint32_t f, int32_t x, int32_t y, const gePoint2& p) override
    {
        Hear("key " + std::to_string(key), f, x, y, p);
    }
    // The point recorded is the job point under pixel (0, 0), asked of the view during the call,
    // so it shows whether the view has moved yet.
    void OnViewScrolled(kcICadView* view, const gePoint2& from, const gePoint2&) override
    {
        // Told before the view moves: the origin is still the old one.
        Hear("scrolled", 0, 0, 0, view->ScreenToWorld({0, 0}));
        (void)from;
    }

private:
    void Hear(const std::string& what, uint32_t f, int32_t x, int32_t y, const gePoint2& p)
    {
        m_heard.push_back({GetName(), what, f, x, y, p});
    }
    std::vector<Heard>& m_heard;
};

class CadViewEvents : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        // At scale 2 pixel (x, y) is job point (x / 2, (199 - y) / 2). This has to follow OnSize,
        // since the first size sets a mapping of its own.
        view.SetMapping({0, 0}, 2);
        for (const char* name : {"first", "second"}) {
            auto tool = std::make_unique<RecordingTool>(name, document.get(), heard);
            // The pointer is taken before the tool is moved away: from Add on the document owns
            // it.
            tools.push_back(tool.get());
            ASSERT_TRUE(document->GetTools().Add(std::move(tool)));
        }
        ASSERT_TRUE(document->GetTools().SetActive(tools[0], &view));
    }
    std::vector<std::string> What() const
    {
        std::vector<std::string> out;
        for (const Heard& h : heard)
            out.push_back(h.tool + " " + h.what);
        return out;
    }

    std::vector<RecordingTool*> tools;
    std::vector<Heard> heard;
};

TEST_F(CadViewEvents, EventsReachTheToolActiveAtEachEventWithTheirJobPoints)
{
    view.OnLButtonDown(kcMouseKeys::LeftButton | kcMouseKeys::Shift, 10, 199);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].flags, kcMouseKeys::LeftButton | kcMouseKeys::Shift);
    EXPECT_EQ(heard[0].x, 10);
    EXPECT_EQ(heard[0].point, gePoint2(5, 0));
    // The tool changes while the button is down. The release then goes to the second tool although
    // the first got the press, since the view holds on to no tool between events. Pixel (20, 189)
    // is job point (10, 5).
    ASSERT_TRUE(document->GetTools().SetActive(tools[1], &view));
    view.OnMouseMove(kcMouseKeys::LeftButton, 20, 189);
    view.OnLButtonUp(0, 20, 189);
    // A double click comes as press, release, double click, release.
    view.OnLButtonDown(kcMouseKeys::LeftButton, 1, 1);
    view.OnLButtonUp(0, 1, 1);
    view.OnLButtonDblClk(kcMouseKeys::LeftButton, 1, 1);
    view.OnLButtonUp(0, 1, 1);
    view.OnRButtonDown(kcMouseKeys::RightButton, 2, 2);
    view.OnRButtonUp(0, 2, 2);
    view.OnRButtonDblClk(kcMouseKeys::RightButton, 2, 2);
    EXPECT_EQ(What(), (std::vector<std::string>{"first ldown", "second move", "second lup", "second ldown",
                                                "second lup", "second ldouble", "second lup", "second rdown",
                                                "second rup", "second rdouble"}));
    EXPECT_EQ(heard[1].point, gePoint2(10, 5));
}

TEST_F(CadViewEvents, KeysCarryTheCursorsJobPointOnlyInsideTheWindow)
{
    surface.cursor = {40, 199};
    view.OnKeyDown(37, 1, 0);
    // Columns run from 0 to 299. Outside them the key still reaches the tool, with the pixel as it
    // is but an unset job point, which a tool has to expect.
    surface.cursor = {300, 10}; // just right of the window
    view.OnKeyDown(46, 1, 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].what, "key 37");
    EXPECT_EQ(heard[0].point, gePoint2(20, 0));
    EXPECT_EQ(heard[1].x, 300);
    EXPECT_TRUE(heard[1].point.isUnset());
}

TEST_F(CadViewEvents, PageUpAndPageDownArrangeTheViewsInsteadOfReachingTheTool)
{
    std::vector<int> posted;
    // The hooks catch the commands in place of a real main window; the address of a local int
    // serves as a non-null handle.
    utWindowHooks hooks;
    int window = 0;
    hooks.mainWindow = [&window] { return WindowHandle(&window); };
    hooks.postCommand = [&](int command) { posted.push_back(command); };
    testsupport::ScopedWindowHooks scope{hooks};
    // Control and Shift change nothing: the two keys post the same pair of commands each time
    // round.
    for (uint32_t flags : {0u, uint32_t(kcMouseKeys::Control), uint32_t(kcMouseKeys::Control | kcMouseKeys::Shift)}) {
        view.OnKeyDown(0x21, 1, flags); // Page Up
        view.OnKeyDown(0x22, 1, flags); // Page Down
    }
    EXPECT_EQ(posted, (std::vector<int>{57652, 57651, 57652, 57651, 57652, 57651}));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(heard.empty()) << heard.front().what;
}

TEST_F(CadViewEvents, GesturesKeepTheirEventsFromTheTool)
{
    // A zoom drag swallows the left button and the moves; its right button up is the view's.
    view.OnRButtonDown(kcMouseKeys::RightButton | kcMouseKeys::Shift, 50, 50);
    view.OnLButtonDown(kcMouseKeys::LeftButton, 50, 50);
    // Two pixels are under the six of a zoom step, yet the move is still kept from the tool.
    view.OnMouseMove(kcMouseKeys::RightButton, 50, 52);
    view.OnRButtonUp(0, 50, 52);
    EXPECT_TRUE(heard.empty());

    // A pan tells the tool before the view moves, and swallows double clicks.
    view.OnMButtonDown(kcMouseKeys::MiddleButton, 50, 50);
    view.OnLButtonDblClk(kcMouseKeys::LeftButton, 50, 50);
    view.OnRButtonDown(kcMouseKeys::RightButton, 50, 50);
    view.OnMouseMove(kcMouseKeys::MiddleButton, 60, 50);
    view.OnMButtonUp(0, 60, 50);
    ASSERT_EQ(What(), std::vector<std::string>{"first scrolled"});
    // The old origin (0, 0) puts pixel (0, 0) at y 199 / 2. Ten pixels to the right at scale 2 are
    // 5 job units, so the origin then goes to -5.
    EXPECT_EQ(heard[0].point, gePoint2(0, 199 / 2.0));
    EXPECT_EQ(view.GetOrigin(), gePoint2(-5, 0));

    // A tool's capture keeps the middle button from panning.
    heard.clear();
    // A pan takes the capture for itself, so the view refuses to start one while the tool holds
    // it; after EndCapture the same press starts a pan.
    tools[0]->BeginCapture(&view);
    EXPECT_TRUE(view.HasCapture());
    EXPECT_TRUE(surface.captured);
    view.OnMButtonDown(kcMouseKeys::MiddleButton, 50, 50);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_TRUE(tools[0]->EndCapture());
    EXPECT_FALSE(view.HasCapture());
    view.OnMButtonDown(kcMouseKeys::MiddleButton, 50, 50);
    EXPECT_TRUE(view.IsPanning());
}

TEST_F(CadViewEvents, NothingReachesAToolWithoutOne)
{
    // Without an active tool the events are dropped; the view does not fall back on one of the two
    // added in SetUp.
    document->GetTools().ForgetActive();
    view.OnLButtonDown(kcMouseKeys::LeftButton, 1, 1);
    view.OnMouseMove(0, 1, 1);
    view.OnKeyDown(37, 1, 0);
    EXPECT_TRUE(heard.empty());
}

} // namespace

namespace {

// A guide dragger that keeps the new guides it was asked for.
struct NewGuides : kcPlainGuideDragger {
    // Returning true reports a started drag, during which the tool keeps the mouse captured.
    bool StartNew(kcICadView*, KorvaneCadDoc*, bool vertical, const gePoint2& point) override
    {
        started.push_back({vertical, point});
        return true;
    }
    std::vector<std::pair<bool, gePoint2>> started;
};

class CadViewGuides : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        select = ActivateSelectTool();
        ASSERT_NE(select, nullptr);
        // The tool turns to this object for new guides, so the tests see the request itself and
        // the point it carries.
        select->SetGuideDragger(&guides);
    }
    NewGuides guides;
    kcViewSelectTool* select = nullptr;
};

TEST_F(CadViewGuides, RulersStartGuidesOnlyForThePlainSelectTool)
{
    view.StartGuideDrag(true, {20, 199});
    ASSERT_EQ(guides.started.size(), 1u);
    EXPECT_TRUE(guides.started[0].first);
    EXPECT_EQ(guides.started[0].second, gePoint2(10, 0));
    EXPECT_TRUE(view.HasCapture()) << "the tool holds the mouse for the drag";
    EXPECT_TRUE(select->EndCapture());

    select->SetSelectionMode(1); // transform mode
    view.StartGuideDrag(false, {20, 20});
    EXPECT_EQ(guides.started.size(), 1u);
    // Back to the plain mode, so that the next refusal can only come from the missing document.
    select->SetSelectionMode(0);
    view.SetDocument(nullptr);
    view.StartGuideDrag(false, {20, 20});
    EXPECT_EQ(guides.started.size(), 1u);
}

} // namespace
