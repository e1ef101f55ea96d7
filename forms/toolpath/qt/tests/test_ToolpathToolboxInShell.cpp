// The toolpath toolbox of the real main window, offscreen, as a user goes through it: each
// operation's icon opens its form, the form's own Close or Calculate-then-Close takes it away, and
// the operations are back and clickable for the next one, so that one session makes a profile, a
// pocket and a drilling toolpath in turn.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtShell.h"
#include "app/qt/QtTaskPanel.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/settings/AppDefaults.h"
#include "geometry/kdContour.h"
#include "output/forms/OutputForms.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr unsigned kProfile = 32896, kPocket = 33029, kDrill = 33067, kPreview = 32913;
constexpr int kOperationsGroup = 135;
constexpr int kCalculate = 1, kClose = 2;

// Plays the tool database: a drill where a drill is asked for, else a 6 mm end mill.
class KindToolPicker : public uiIToolPicker {
public:
    std::unique_ptr<mcTool> PickTool(const std::vector<int>& kinds, const mcTool*, bool) override
    {
        mcToolData data = testsupport::MetricToolData(6, 2.4, 3);
        data.m_spindleSpeed = 16000;
        for (int kind : kinds)
            if (kind == mcToolType::Drill)
                return std::make_unique<mcDrillTool>(data, 118.0);
        return std::make_unique<mcEndMillTool>(data);
    }
};

class ToolpathToolbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterOutputForms(); // the toolpath list under the toolbox
        savedPicker = UseToolPicker(&picker);
        shell.adjustServices = [this](ShellServices& services) { services.messageHandler = &messages; };
        const char* argv[] = {"calvora", nullptr};
        ASSERT_TRUE(shell.Start(1, argv));
        KorvaneApp& app = shell.App();
        app.NewJob();
        document = app.GetActiveDocument();
        ASSERT_TRUE(document);
        frame = app.GetMainFrame();
        ASSERT_TRUE(frame);
        // The new job's setup form goes (its timers would set the block again) and the job takes
        // a block of its own.
        if (KorvaneAppToolbox* start = frame->GetToolbox(IKorvaneAppShell::Toolbox::StartPage))
            start->RemoveForm();
        ASSERT_TRUE(app.GetJobMaterialBlock().SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
        app.GetRouter().Post(33250); // as the setup's OK: the job's layout
        // A ring of small circles: each can be profiled, pocketed and drilled.
        for (double x : {60.0, 150.0, 240.0}) {
            auto circle = std::make_unique<kcCadContour>(CreateCircleContour(x, 100, 10, 0.001, 0.0));
            document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(circle), false);
        }
        frame->ShowToolpathPane(false);
        QApplication::processEvents();
        toolbox = dynamic_cast<QtToolbox*>(frame->GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths));
        ASSERT_TRUE(toolbox);
        toolbox->Area()->resize(300, 900);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        UseToolPicker(savedPicker);
        EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
    }

    QtTaskPanel* Panel() const { return qobject_cast<QtTaskPanel*>(toolbox->Area()->widget()); }
    // Where the operation's icon lies in the panel; empty when the panel shows none.
    QRect OperationIcon(unsigned command) const
    {
        for (const QtTaskPanel::GroupPlace& place : Panel()->Places())
            if (place.group && place.group->id == kOperationsGroup)
                for (const auto& [rect, item] : place.items)
                    if (item && item->id == command && item->enabled)
                        return rect;
        return {};
    }
    // Spins the event loop until the condition holds (posted commands run on the loop).
    static bool SpinUntil(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QApplication::processEvents();
        return done();
    }
    // Clicks the operation's icon as the mouse does; answers the form window it opened.
    FormWindow* ClickOperation(unsigned command)
    {
        const QRect icon = OperationIcon(command);
        if (icon.isEmpty())
            return nullptr;
        QTest::mouseClick(Panel(), Qt::LeftButton, {}, icon.center());
        if (!SpinUntil([this] { return toolbox->HasForm() && Panel()->GetFormWindow(); }))
            return nullptr;
        return Panel()->GetFormWindow();
    }
    static void Press(FormWindow& window, int button)
    {
        auto* widget = qobject_cast<QAbstractButton*>(window.Control(button));
        ASSERT_TRUE(widget) << "button " << button;
        widget->click();
    }
    // After a form went: no form, the operations shown again with every icon the tests use.
    void ExpectOperationsBack(const char* after)
    {
        ASSERT_TRUE(SpinUntil([this] { return !toolbox->HasForm(); })) << after;
        QApplication::processEvents();
        for (unsigned command : {kProfile, kPocket, kDrill})
            EXPECT_FALSE(OperationIcon(command).isEmpty()) << "no icon " << command << " after " << after;
    }

    KindToolPicker picker;
    uiIToolPicker* savedPicker = nullptr;
    RecordingMessageHandler messages;
    QtShell shell;
    KorvaneCadDoc* document = nullptr;
    MainFrame* frame = nullptr;
    QtToolbox* toolbox = nullptr;
};

TEST_F(ToolpathToolbox, EachOperationsFormGoesWithItsCloseAndTheOperationsComeBack)
{
    ExpectOperationsBack("the pane's first showing");
    for (unsigned command : {kProfile, kPocket, kDrill, kProfile}) {
        FormWindow* window = ClickOperation(command);
        ASSERT_TRUE(window) << "the icon of " << command << " opened no form";
        Press(*window, kClose);
        ExpectOperationsBack(std::to_string(command).c_str());
    }
}

TEST_F(ToolpathToolbox, AFormReplacedByAnotherLeavesTheOperationsWhenTheSecondCloses)
{
    FormWindow* profile = ClickOperation(kProfile);
    ASSERT_TRUE(profile);
    // The profile form hides the operations; the menu command opens the pocket form in its place.
    shell.App().GetRouter().Post(static_cast<int>(kPocket));
    ASSERT_TRUE(SpinUntil([this] { return toolbox->ShowsFormOf("uiPocketMachineForm"); }));
    Press(*Panel()->GetFormWindow(), kClose);
    ExpectOperationsBack("the pocket form that replaced the profile form");
}

TEST_F(ToolpathToolbox, ThePreviewBesideTheReducedOperationsLeavesTheFullSetWhenItCloses)
{
    const bool before = GetToolpathOpsVisibleWithPreview();
    SetToolpathOpsVisibleWithPreview(true);
    FormWindow* preview = ClickOperation(kPreview);
    ASSERT_TRUE(preview);
    QApplication::processEvents();
    EXPECT_FALSE(OperationIcon(kProfile).isEmpty()) << "the reduced set beside the preview";
    EXPECT_TRUE(OperationIcon(kPreview).isEmpty()) << "the preview's own icon is no part of the reduced set";
    Press(*preview, kClose);
    ExpectOperationsBack("the preview");
    EXPECT_FALSE(OperationIcon(kPreview).isEmpty()) << "the full set again";
    SetToolpathOpsVisibleWithPreview(before);
}

TEST_F(ToolpathToolbox, OneSessionMakesAProfileAPocketAndADrillingToolpathEachSwappingToThePreview)
{
    const bool before = GetSwapTo3dWhenCalcToolpath();
    SetSwapTo3dWhenCalcToolpath(true);
    mcToolpathManager& manager = document->GetToolpathManager();
    int made = 0;
    for (unsigned command : {kProfile, kPocket, kDrill}) {
        document->SelectAll(false, false, false);
        FormWindow* window = ClickOperation(command);
        ASSERT_TRUE(window) << "the icon of " << command << " opened no form";
        Press(*window, uiProfileMachineForm::SelectTool);
        Press(*window, kCalculate);
        ASSERT_TRUE(SpinUntil([&] { return manager.GetCount() == made + 1; }))
            << "command " << command << " made no toolpath";
        ++made;
        // Swapping after calculating: the 3D view and the preview take over from the form.
        ASSERT_TRUE(SpinUntil([this] { return toolbox->ShowsFormOf("CSimulationForm"); }))
            << "no preview after " << command;
        EXPECT_TRUE(shell.App().Get3dView(false)) << "no 3D view after " << command;
        Press(*Panel()->GetFormWindow(), kClose);
        ExpectOperationsBack(std::to_string(command).c_str());
    }
    EXPECT_EQ(manager.GetCount(), 3);
    SetSwapTo3dWhenCalcToolpath(before);
}

} // namespace
