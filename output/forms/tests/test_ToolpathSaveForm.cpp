#include "output/forms/ToolpathSaveForm.h"

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "calc/tests/DrillBankFixtures.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "output/tests/SaveTestSupport.h"
#include "platform/Printers.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/ToolpathJobFake.h"

using namespace savetest;

namespace {

// The toolpath forms' rotary question, stood in for.
using RotaryQuestion = testsupport::ScopedHooks<uiToolpathFormHooks, &InstallToolpathFormHooks>;

class SaveForm : public ::testing::Test, public SaveJob {
protected:
    SaveForm()
    {
        mcToolpathSaver::ResetShared();
        ToolpathSaveForm::VisibleToolpathsSetting() = false;
        m_savedScanner = mcToolpathSaver::UseScanner(&m_scanner);
        m_scanner.SetFolder([this] { return m_folder; });
        m_doc.Activate();
    }
    ~SaveForm() override
    {
        mcToolpathSaver::UseScanner(m_savedScanner);
        mcToolpathSaver::ResetShared();
        ResetRotaryWrapping();
    }

    // The form on its fake window, opened with the post processors of the folder.
    ToolpathSaveForm& Open()
    {
        m_scanner.Scan();
        m_form = std::make_unique<ToolpathSaveForm>(&m_manager, nullptr, false);
        m_form->Attach(&m_window);
        m_form->OnInitDialog();
        testsupport::Messages().Clear();
        return *m_form;
    }
    // Selects the post processor of that name in the drop-down.
    void Select(const std::string& name)
    {
        const std::vector<std::string> items = m_window.Items(mcToolpathSaver::IdPostList);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) {
                m_window.SetCurSel(mcToolpathSaver::IdPostList, int(i));
                m_form->OnCommand(mcToolpathSaver::IdPostList, utNotify::SelChange);
                return;
            }
        ADD_FAILURE() << "no post processor " << name;
    }
    void ShowVisible()
    {
        m_form->OnCommand(ToolpathSaveForm::IdVisibleToolpaths);
        ASSERT_TRUE(ToolpathSaveForm::VisibleToolpathsSetting());
    }
    // Saves with the save-file dialog answering the path (none: Cancel); the proposed name out.
    void Save(std::optional<std::string> answer, std::string* proposed = nullptr)
    {
        testsupport::ScopedOutputHooks dialogs({[&](const utSaveFileDialogRequest& r) {
                                                    if (proposed)
                                                        *proposed = r.defaultName;
                                                    return answer;
                                                },
                                                {}});
        m_form->OnCommand(mcToolpathSaver::IdSave);
    }

    testsupport::ScopedSettings m_settings;
    mcPostProcessorScanner m_scanner;
    mcPostProcessorScanner* m_savedScanner = nullptr;
    toolpathtest::ToolpathJobFake m_doc{&m_manager};
    testsupport::FakeDialogWindow m_window{ToolpathSaveForm::kTemplateId};
    std::unique_ptr<ToolpathSaveForm> m_form;
};

} // namespace

TEST_F(SaveForm, SameToolNumberForDifferentToolsStopsATwoToolPost)
{
    Add("Outline", 1, "End Mill 6");
    mcToolpath* other = Add("Inside", 1, "End Mill 3");
    other->GetTool()->GetData().m_diameter = 3.0;
    Post("begin TOOLCHANGE\n\"M6 T[T]\"\n", "a_change.pp", "Changer");
    Post("", "b_single.pp", "Single");
    Open();
    Select("Changer");
    // The current toolpath alone never checks tools.
    EXPECT_TRUE(m_window.At(mcToolpathSaver::IdSave).enabled);
    EXPECT_TRUE(m_window.At(ToolpathSaveForm::IdSummary).visible);

    ShowVisible();
    EXPECT_FALSE(m_window.At(mcToolpathSaver::IdSave).enabled);
    EXPECT_FALSE(m_window.At(mcToolpathSaver::IdOutputToDevice).enabled);
    EXPECT_FALSE(m_window.At(ToolpathSaveForm::IdSummary).visible);
    EXPECT_EQ(m_window.At(ToolpathSaveForm::IdHelpText).text,
              mcFormatToolpathText(mcMsgToolNumberTwice, {"Outline", "Inside", "1"}));

    Select("Single");
    EXPECT_EQ(m_window.At(ToolpathSaveForm::IdHelpText).text, mcToolpathText(mcMsgToolsDiffer));
    EXPECT_FALSE(m_form->CanSave());
    m_form->OnCommand(mcToolpathSaver::IdSave); // refused: nothing asked
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(SaveForm, SummaryListsEachToolpathWithItsTool)
{
    Add("Outline", 1, "End Mill 6");
    Add("Pocket", 1, "End Mill 6");
    Post("");
    Open();
    ShowVisible();
    EXPECT_TRUE(m_window.At(mcToolpathSaver::IdSave).enabled);
    EXPECT_EQ(m_window.At(ToolpathSaveForm::IdSummary).text,
              "Outline\r\n       [1] End Mill 6\r\nPocket\r\n       [1] End Mill 6\r\n");
    EXPECT_FALSE(m_window.At(ToolpathSaveForm::IdHelpText).visible);

    m_manager.RemoveAll();
    m_form->UpdateControls();
    EXPECT_EQ(m_window.At(ToolpathSaveForm::IdHelpText).text, mcToolpathText(mcMsgNoToolpaths));
}

TEST_F(SaveForm, ProposedNameLosesTheCharactersAFileNameCannotHold)
{
    Add("a:b\"c\\d/e'f<g>h?i*j|k^l", 1, "End Mill 6");
    Post("");
    Open();
    std::string proposed;
    Save(std::nullopt, &proposed);
    EXPECT_EQ(proposed, "a_b_c_d_e_f_g_h_i_j_k_l");
    EXPECT_EQ(FilesIn(m_folder), (std::vector<std::string>{"route.pp"}));
}

TEST_F(SaveForm, SeveralToolpathsThroughAToolChangePostProposeTheJobsTitle)
{
    Add("First", 1, "End Mill 6");
    Add("Second", 2, "End Mill 6");
    Post("begin TOOLCHANGE\n\"M6\"\n");
    m_doc.SetJobPath((m_folder / "Sign board.crv").string());
    Open();
    std::string proposed;
    Save(std::nullopt, &proposed);
    EXPECT_EQ(proposed, "Second"); // the current toolpath alone
    ShowVisible();
    Save(std::nullopt, &proposed);
    EXPECT_EQ(proposed, "Sign board");
}

TEST_F(SaveForm, SaveWritesTheChosenFileAndAFailedRunSaysSo)
{
    Add("Flat", 1, "End Mill 6");
    mcToolpath* turned = Add("Turned", 1, "End Mill 6");
    mcToolpathPosData pos = turned->GetPosData();
    pos.SetHome(pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ(), 45.0f);
    turned->ApplyPositionData(pos, 0);
    Post("");
    Open();
    const std::string target = (m_folder / "flat").string();
    Save(target);
    EXPECT_TRUE(fs::exists(target)); // the dialog's path as chosen
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(ProfileGetString("Toolpaths", "DefaultPP_Name", ""), "Route");

    // Both: the indexed toolpath cannot go through this post; the run fails and says so.
    ShowVisible();
    const std::string both = (m_folder / "both.nc").string();
    Save(both);
    const auto& boxes = testsupport::Messages().Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, mcFormatToolpathText(mcMsgSaveFailed, {both}));
    EXPECT_FALSE(fs::exists(both));
}

// A drill-bank toolpath through a post that cannot take drill banks: the user is told once, however
// many such toolpaths go, and the file is still written (without the spindle moves).
TEST_F(SaveForm, DrillBanksThroughAPlainPostWarnOnceAndSave)
{
    for (double x : {20.0, 52.0}) {
        auto hole = std::make_unique<kcCadContour>(CreateCircleContour(x, 50, 2.5, 0.001, 0.0));
        kcCadContour* drawn = hole.get();
        m_doc.GetLayerManager()->GetActiveLayer()->AddObject(std::move(hole), false);
        m_doc.AddToSelection(drawn);
    }
    mcDrillParameterData record;
    record.m_cutDepth = 5;
    // Two heads under tool numbers of their own, so that a post that changes tools takes both.
    for (int number : {1, 2}) {
        mcDrillBankTemplate head = drillbank_test::MakeHead({});
        head.GetData().m_toolNumber = number;
        record.m_toolpathName = "Bank " + std::to_string(number);
        keEntityGroup holes(&m_doc, true, true);
        std::unique_ptr<mcDrillBankToolpath> bank =
            BuildDrillBankToolpath(record, head, &holes, mcToolpathPosData(), &head, false);
        ASSERT_TRUE(bank);
        ASSERT_TRUE(bank->GetTool()->IsDrillBank());
        m_manager.Add(std::move(bank));
    }
    Post("begin TOOLCHANGE\n\"M6 T[T]\"\n");
    Open();
    ShowVisible();
    ASSERT_TRUE(m_form->CanSave()) << m_window.At(ToolpathSaveForm::IdHelpText).text;
    const std::string target = (m_folder / "banks.nc").string();
    Save(target);
    const std::string warning = "<h2><font color='maroon'>Drill banks unsupported by post processor.</font></h2>\n\n "
                                "The selected post processor does not support drill banks. "
                                "Some of the moves for this toolpath will be ommitted";
    const auto& boxes = testsupport::Messages().Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, warning);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_NE(Slurp(target).find("M6 T2"), std::string::npos);
}

TEST_F(SaveForm, SheetConflictStopsTheSave)
{
    Add("A", 1, "End Mill 6");
    mcToolpath* b = Add("B", 1, "End Mill 6");
    b->SetActiveSheet(3);
    Post("");
    Open();
    ShowVisible();
    bool asked = false;
    testsupport::ScopedOutputHooks dialogs({[&](const utSaveFileDialogRequest&) {
                                                asked = true;
                                                return std::optional<std::string>();
                                            },
                                            {}});
    m_form->OnCommand(mcToolpathSaver::IdSave);
    EXPECT_FALSE(asked);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    const std::string& text = testsupport::Messages().Boxes()[0].text;
    EXPECT_EQ(text.find(mcToolpathText(mcMsgSheetsHeading)), 0u);
    EXPECT_NE(text.find("B - " + mcFormatToolpathText(mcMsgOtherSheet, {"3"})), std::string::npos);
    EXPECT_EQ(text.find("A - "), std::string::npos);
}

TEST_F(SaveForm, PostWithoutDeviceOutputSwitchesItOff)
{
    Add("A", 1, "End Mill 6");
    Post("PRINT_DIRECT = YES\n", "a_printer.pp", "Printer");
    Post("", "b_plain.pp", "Plain");
    ProfileSetString("Toolpaths", "OutputDeviceName", "lp0");
    ProfileSetString("Toolpaths", "OutputDeviceDriver", "Raw");
    Open();
    Select("Printer");
    m_window.SetCheck(mcToolpathSaver::IdOutputToDevice, 1);
    m_form->OnCommand(mcToolpathSaver::IdOutputToDevice);
    EXPECT_TRUE(m_form->IsOutputToDevice());
    EXPECT_TRUE(m_form->IsPrinterOutputActive());
    EXPECT_TRUE(m_window.At(mcToolpathSaver::IdChoosePrinter).enabled);
    EXPECT_EQ(m_window.At(mcToolpathSaver::IdSave).text, mcToolpathText(mcMsgSaveToDevice));
    Select("Plain");
    EXPECT_FALSE(m_form->IsOutputToDevice());
    EXPECT_FALSE(m_form->IsPrinterOutputActive());
    for (int id : {mcToolpathSaver::IdOutputToDevice, mcToolpathSaver::IdDeviceCaption, mcToolpathSaver::IdDeviceName,
                   mcToolpathSaver::IdChoosePrinter})
        EXPECT_FALSE(m_window.At(id).enabled) << id;
    EXPECT_EQ(m_window.At(mcToolpathSaver::IdSave).text, mcToolpathText(mcMsgSaveToFile));
}

TEST_F(SaveForm, DirectOutputShowsItsDescriptionAsTheDevice)
{
    Add("A", 1, "End Mill 6");
    Post("DIRECT_OUTPUT = \"Router controller|args.txt\"\n");
    Open();
    EXPECT_EQ(m_window.At(mcToolpathSaver::IdDeviceName).text, "Router controller");
    EXPECT_FALSE(m_window.At(mcToolpathSaver::IdChoosePrinter).visible);
    EXPECT_TRUE(m_window.At(mcToolpathSaver::IdOutputToDevice).enabled);
}

TEST_F(SaveForm, NoPostProcessorsNamesTheFolder)
{
    Add("A", 1, "End Mill 6");
    m_scanner.Scan();
    testsupport::Messages().Clear();
    ToolpathSaveForm form(&m_manager, nullptr, false);
    form.Attach(&m_window);
    form.OnInitDialog();
    ASSERT_FALSE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              mcFormatToolpathText(mcMsgNoPostProcessors, {GetPostProcessorFolder().string()}));
}

TEST_F(SaveForm, RotaryPreparation)
{
    Add("A", 1, "End Mill 6");
    Post("");
    Open();
    mcToolpathInfo info;
    // The job wraps one axis, the post the other.
    GetRotaryWrapState() = {1, 100.0f, 20.0f};
    EXPECT_FALSE(m_form->PrepareRotaryOutput(false, &info));
    EXPECT_EQ(testsupport::Messages().Boxes().back().text, mcToolpathText(mcMsgJobWrapsXPostY));
    GetRotaryWrapState() = {2, 100.0f, 20.0f};
    EXPECT_FALSE(m_form->PrepareRotaryOutput(true, &info));
    EXPECT_EQ(testsupport::Messages().Boxes().back().text, mcToolpathText(mcMsgJobWrapsYPostX));
    ResetRotaryWrapping();

    // Without the toolpath forms nobody asks: the save stops as after Cancel.
    EXPECT_FALSE(m_form->PrepareRotaryOutput(true, &info));

    // The dialog proposes twice the thickness; its answer is taken.
    int shown = 0;
    uiToolpathFormHooks answering;
    answering.runRotaryDialog = [&shown](bool wrapX, double& diameter, double circumference, bool& zOnSurface,
                                         bool metric) {
        ++shown;
        EXPECT_TRUE(wrapX);
        EXPECT_TRUE(metric);
        EXPECT_DOUBLE_EQ(diameter, 40.0);
        EXPECT_DOUBLE_EQ(circumference, 200.0);
        diameter = 60.0;
        zOnSurface = false;
        return true;
    };
    RotaryQuestion asked(answering);
    ASSERT_TRUE(m_form->PrepareRotaryOutput(true, &info));
    EXPECT_DOUBLE_EQ(info.m_wrapDiameter, 60.0);
    EXPECT_DOUBLE_EQ(info.m_wrapZOffset, 30.0);
    m_block.SetZOrigin(mcMaterialBlock::ZBottom);
    ASSERT_TRUE(m_form->PrepareRotaryOutput(true, &info));
    EXPECT_DOUBLE_EQ(info.m_wrapZOffset, 10.0); // less the thickness

    // Z zero in the middle: refused, and the user is told why.
    m_block.SetZOrigin(mcMaterialBlock::ZMiddle);
    testsupport::Messages().Clear();
    EXPECT_FALSE(m_form->PrepareRotaryOutput(true, &info));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, mcToolpathText(mcMsgRotaryMiddleZOrigin));
    EXPECT_EQ(shown, 2);

    // Cancel in the dialog.
    m_block.SetZOrigin(mcMaterialBlock::ZSurface);
    uiToolpathFormHooks cancelling;
    cancelling.runRotaryDialog = [&shown](bool, double&, double, bool&, bool) { return ++shown, false; };
    RotaryQuestion cancelled(cancelling);
    EXPECT_FALSE(m_form->PrepareRotaryOutput(true, &info));
    EXPECT_EQ(shown, 3);
}

namespace {

// Takes a raw job whole.
struct RecordingPrinter : RawPrintService {
    std::string* received;
    explicit RecordingPrinter(std::string* out) : received(out) {}
    bool OpenPrinter(const std::string& name) override { return name == "cnc-room"; }
    bool StartDoc(const std::string&, const std::string& type) override { return type == "RAW"; }
    bool StartPage() override { return true; }
    bool Write(const char* data, size_t count) override
    {
        received->append(data, count);
        return true;
    }
    bool EndPage() override { return true; }
    bool EndDoc() override { return true; }
    bool ClosePrinter() override { return true; }
};

} // namespace

TEST_F(SaveForm, ChosenPrinterTakesTheSaveAsARawJob)
{
    Add("Sign", 1, "End Mill 6");
    Post("PRINT_DIRECT = YES\n");
    Open();
    std::string received;
    m_form->SetPrintServiceMaker([&received] { return std::make_unique<RecordingPrinter>(&received); });
    {
        testsupport::ScopedOutputHooks dialogs({{}, [] {
                                                    return std::optional<utPrinterChoice>({"cnc-room", "Raw"});
                                                }});
        m_form->OnCommand(mcToolpathSaver::IdChoosePrinter);
    }
    EXPECT_EQ(m_window.At(mcToolpathSaver::IdDeviceName).text, "cnc-room");
    EXPECT_EQ(ProfileGetString("Toolpaths", "OutputDeviceName", ""), "cnc-room");
    m_window.SetCheck(mcToolpathSaver::IdOutputToDevice, 1);
    m_form->OnCommand(mcToolpathSaver::IdOutputToDevice);
    ASSERT_TRUE(m_form->IsPrinterOutputActive());
    Save(std::nullopt); // no file is asked for
    EXPECT_NE(received.find("G1 X"), std::string::npos);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_TRUE(FilesIn(m_temp).empty());
}
