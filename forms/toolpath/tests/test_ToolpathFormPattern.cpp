// The steps the toolpath forms share: the numbered default name and the default tool file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiChamfrelForm.h"
#include "forms/toolpath/uiDrillBankForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

mcToolData Data(double diameter, double stepdown)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = diameter * 0.4;
    data.m_stepdown = stepdown;
    return data;
}

// An end mill whose record breaks off half written, as on a full disk.
class BreakingEndMill : public mcEndMillTool {
public:
    using mcEndMillTool::mcEndMillTool;
    // The base record goes to the archive first and the throw follows, so the failure comes after
    // tool bytes have been handed over. Loading passes through unchanged.
    void Serialize(Archive& ar) override
    {
        mcEndMillTool::Serialize(ar);
        if (ar.IsStoring())
            throw ArchiveError(ArchiveError::WriteFailed, "no space left");
    }
};

// Counts the files that commits replace, by target, while it lives.
class CountedReplacements {
public:
    // InstallAtomicRename hands back the rename it displaces, which m_saved keeps for the
    // destructor. m_count is declared before m_saved and so already exists when the hook, which
    // captures this, goes in.
    CountedReplacements()
        : m_saved(InstallAtomicRename([this](const std::filesystem::path& from, const std::filesystem::path& to) {
              ++m_count[to];
              return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
          }))
    {
    }
    // Puts back the displaced rename, so two of these alive at once must end in the reverse order
    // of their making.
    ~CountedReplacements() { InstallAtomicRename(m_saved); }
    // The installed hook holds the address of this object; a copy would count nothing and still
    // restore the rename when it ends.
    CountedReplacements(const CountedReplacements&) = delete;
    CountedReplacements& operator=(const CountedReplacements&) = delete;
    int Of(const std::filesystem::path& target) const
    {
        const auto found = m_count.find(target);
        return found == m_count.end() ? 0 : found->second;
    }

private:
    std::map<std::filesystem::path, int> m_count;
    AtomicRename m_saved;
};

// ASSERT_TRUE returns from the function it stands in, which must therefore be void. On failure
// just this helper ends, and the calling test goes on with the failure recorded.
void AddNamed(mcToolpathManager& manager, const std::string& name)
{
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(name);
    ASSERT_TRUE(manager.Add(std::move(toolpath)));
}

TEST(DefaultToolpathName, SkipsTakenNamesWithoutCaseAndKeepsTheCounterForTheNameTaken)
{
    mcToolpathManager manager;
    AddNamed(manager, "Profile 1");
    AddNamed(manager, "profile 2");
    int counter = 1;
    // Number 1 is taken, and 2 is taken by a name that differs in case, so the search stops at 3
    // and leaves that in the counter through its reference.
    EXPECT_EQ(MakeDefaultToolpathName("Profile %d", counter, &manager), "Profile 3");
    EXPECT_EQ(counter, 3);
    // The next form of the kind starts where this one stopped, and a free name leaves it alone.
    EXPECT_EQ(MakeDefaultToolpathName("Profile %d", counter, &manager), "Profile 3");
    EXPECT_EQ(counter, 3);
}

TEST(DefaultToolpathName, StopsAtNinetyNineWithTheLastNameFormed)
{
    mcToolpathManager manager;
    // The names from 97 to 100 are all taken, so no free number lies within the limit. The search
    // gives up at 99 and returns a name that is already in the list: a caller can't take the
    // result for unique.
    for (int i = 97; i <= 100; ++i)
        AddNamed(manager, "Pocket " + std::to_string(i));
    int counter = 97;
    EXPECT_EQ(MakeDefaultToolpathName("Pocket %d", counter, &manager), "Pocket 99");
    EXPECT_EQ(counter, 99);
}

TEST(DefaultToolpathName, FormatsAreNeverInterpretedBeyondTheirOnePlaceholder)
{
    int counter = 4;
    // In a printf call %s would read an argument that was not passed and %n would write through
    // one. Both must come out as plain text, with just the %d replaced.
    EXPECT_EQ(MakeDefaultToolpathName("%s Profile %d %n", counter, nullptr), "%s Profile 4 %n");
    EXPECT_EQ(MakeDefaultToolpathName("Drilling", counter, nullptr), "Drilling");
}

TEST(DefaultToolpathName, KindsCountApart)
{
    int& profile = DefaultNameCounter("Profile");
    int& pocket = DefaultNameCounter("Pocket");
    // The counters outlive a single call and are shared by whoever asks for the same kind, so both
    // are set here rather than assumed to start at 1.
    profile = 5;
    pocket = 1;
    EXPECT_EQ(&DefaultNameCounter("Profile"), &profile);
    EXPECT_EQ(DefaultNameCounter("Profile"), 5);
    EXPECT_EQ(DefaultNameCounter("Pocket"), 1);
}

class DefaultToolFile : public ::testing::Test {
protected:
    // A file left behind by an earlier run would otherwise be found by the test that expects a
    // missing one.
    void SetUp() override { std::filesystem::remove(path); }
    void TearDown() override { std::filesystem::remove(path); }

    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The old content is dropped, so a shortened file keeps no tail from the longer one. The
    // stream closes on return, so a read that follows sees the bytes.
    void WriteBytes(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    std::filesystem::path path = DefaultToolFilePath("ProfileMachine.default");
    mcEndMillTool endMill{Data(6, 3)};
};

TEST_F(DefaultToolFile, OneToolRoundTripsBehindVersionOneAndCountOne)
{
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&endMill}));
    const std::vector<uint8_t> bytes = Bytes();
    ASSERT_GE(bytes.size(), 8u);
    // Version and count take four bytes each, lowest byte first, ahead of the tool's record.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
    std::vector<std::unique_ptr<mcTool>> tools = ReadDefaultToolFile(path, 1, 1);
    ASSERT_EQ(tools.size(), 1u);
    ASSERT_NE(dynamic_cast<mcEndMillTool*>(tools[0].get()), nullptr);
    EXPECT_DOUBLE_EQ(tools[0]->GetData().m_diameter, 6.0);
    EXPECT_DOUBLE_EQ(tools[0]->GetData().m_stepdown, 3.0);
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(DefaultToolFile, MissingOrOtherVersionGivesNoToolSilently)
{
    // SetUp has removed the file, so this read finds none. The one written next is intact but
    // carries version 2, and a reader asking for version 1 turns it down without a message.
    EXPECT_TRUE(ReadDefaultToolFile(path, 1, 1).empty());
    ASSERT_TRUE(WriteDefaultToolFile(path, 2, {&endMill}));
    EXPECT_TRUE(ReadDefaultToolFile(path, 1, 1).empty());
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(DefaultToolFile, DamagedFileIsReportedWithItsPathAndGivesNoTool)
{
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&endMill}));
    std::vector<uint8_t> bytes = Bytes();
    // Cut inside the tool's record, and (second) a class name that is no tool's.
    const std::vector<std::vector<uint8_t>> damaged = {
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)),
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
    };
    // The first entry ends halfway through the file. The second keeps just the eight header bytes,
    // whose count still promises one tool that doesn't follow.
    for (const std::vector<uint8_t>& file : damaged) {
        messages.Clear();
        WriteBytes(file);
        EXPECT_TRUE(ReadDefaultToolFile(path, 1, 1).empty());
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].text, "Error loading default tools\n" + path.string());
        EXPECT_EQ(messages.Boxes()[0].flags, 128u);
    }
}

TEST_F(DefaultToolFile, AFailedWriteLeavesTheOldFileWhole)
{
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&endMill}));
    const std::vector<uint8_t> before = Bytes();
    BreakingEndMill breaking{Data(3, 1)};
    // The archive's exception is caught inside the write and comes out as false, with one message
    // box that names the file.
    EXPECT_FALSE(WriteDefaultToolFile(path, 1, {&breaking}));
    EXPECT_EQ(Bytes(), before);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Error saving default tools\n" + path.string());
}

TEST_F(DefaultToolFile, SavingTheToolsTheFileHoldsLeavesItAloneAndAnotherToolReplacesIt)
{
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&endMill}));
    const std::vector<uint8_t> first = Bytes();
    CountedReplacements replaced;
    EXPECT_TRUE(WriteDefaultToolFile(path, 1, {&endMill}));
    // True together with no replacement: finding the same content already in place counts as a
    // successful save.
    EXPECT_EQ(replaced.Of(path), 0);
    EXPECT_EQ(Bytes(), first);
    // Another tool, and then the same tool after a damaged file, are written.
    mcEndMillTool smaller{Data(3, 1)};
    EXPECT_TRUE(WriteDefaultToolFile(path, 1, {&smaller}));
    EXPECT_EQ(replaced.Of(path), 1);
    EXPECT_NE(Bytes(), first);
    // One byte short of the earlier file, so it no longer matches the tools to save and is
    // replaced a second time. The damage met while saving is not reported.
    WriteBytes(std::vector<uint8_t>(first.begin(), first.end() - 1));
    EXPECT_TRUE(WriteDefaultToolFile(path, 1, {&endMill}));
    EXPECT_EQ(replaced.Of(path), 2);
    EXPECT_EQ(Bytes(), first);
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(DefaultToolFile, TheSameToolTwiceReadsAsTwoToolsOwnedApart)
{
    // One object is listed twice. Read back as a single shared tool it would be owned by two
    // unique_ptrs and deleted twice, so each entry needs a tool of its own.
    ASSERT_TRUE(WriteDefaultToolFile(path, 3, {&endMill, &endMill}));
    std::vector<std::unique_ptr<mcTool>> tools = ReadDefaultToolFile(path, 3, 2);
    ASSERT_EQ(tools.size(), 2u);
    ASSERT_NE(tools[0], nullptr);
    ASSERT_NE(tools[1], nullptr);
    EXPECT_NE(tools[0].get(), tools[1].get());
    EXPECT_DOUBLE_EQ(tools[1]->GetData().m_diameter, 6.0);
}

} // namespace

namespace {

// The skeleton with a create step that calculates as the kinds do: in the edited toolpath's
// place when the form holds its id, else at the end of the list.
class CalculateSkeleton : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSwapTo3dWhenCalcToolpath(true);
        AddNamed(manager, "Before");
        steps.validate = [this] {
            log.push_back("validate");
            return valid;
        };
        // IsWorking is sampled while the step runs, so the log also shows whether the busy state
        // was on at that moment.
        steps.prepare = [this] { log.push_back(IsWorking() ? "prepare busy" : "prepare idle"); };
        steps.create = [this](bool) -> mcToolpath* {
            log.push_back("create");
            if (fail)
                return nullptr;
            auto toolpath = std::make_unique<mcToolpath>();
            // The id from an earlier run goes onto the new toolpath before it is handed over, so
            // that it takes the place of the toolpath with that id. With a null id it becomes a
            // new entry.
            if (!editedId.IsNull())
                toolpath->SetId(editedId);
            // The raw pointer is taken before the move empties the unique_ptr. It is returned if
            // the manager accepted the toolpath; otherwise null tells the skeleton that creation
            // failed.
            mcToolpath* made = toolpath.get();
            return manager.AddOrReplace(std::move(toolpath), false) ? made : nullptr;
        };
        steps.saveSettings = [this] { log.push_back("save"); };
        steps.showPreview = [this] { log.push_back(IsWorking() ? "preview busy" : "preview idle"); };
    }

    testsupport::ScopedSettings settings;
    mcToolpathManager manager;
    uiCalculateSteps steps;
    std::vector<std::string> log;
    GUID editedId = GUID::Null();
    // The lambdas read these when they are called, so a test can change them between two runs.
    bool ctrl = false, valid = true, fail = false;
    testsupport::ScopedAppHooks keys{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        return hooks;
    }()};
};

TEST_F(CalculateSkeleton, WithoutCtrlHandsOverToThePreviewOnceIdle)
{
    ASSERT_NE(RunToolpathCalculate(steps, editedId), nullptr);
    // The busy state is on during prepare and has ended by the preview, and the settings are saved
    // before the form hands over.
    EXPECT_EQ(log, (std::vector<std::string>{"validate", "prepare busy", "create", "save", "preview idle"}));
}

TEST_F(CalculateSkeleton, WithCtrlTheFormStaysAndItsSecondCalculateReplacesTheFirstInPlace)
{
    ctrl = true;
    mcToolpath* first = RunToolpathCalculate(steps, editedId);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(editedId, first->GetId());
    EXPECT_EQ(log, (std::vector<std::string>{"validate", "prepare busy", "create", "save"}));
    AddNamed(manager, "After");
    ASSERT_EQ(manager.GetToolpath(0), first); // a new toolpath goes first

    mcToolpath* second = RunToolpathCalculate(steps, editedId);
    ASSERT_NE(second, nullptr);
    // Two named toolpaths and one calculated: the second run has replaced its earlier result
    // instead of adding a fourth entry.
    ASSERT_EQ(manager.GetCount(), 3);
    EXPECT_EQ(manager.GetToolpath(0), second);
    EXPECT_EQ(second->GetId(), editedId);
}

TEST_F(CalculateSkeleton, TheSettingsSavedGoToTheProfileInOneWrite)
{
    ctrl = true; // the form stays
    steps.saveSettings = [] {
        ProfileSetInt("Calculate Skeleton", "First", 1);
        ProfileSetDouble("Calculate Skeleton", "Second", 2.5);
        ProfileSetInt("Calculate Skeleton", "Third", 3);
    };
    CountedReplacements replaced;
    ASSERT_NE(RunToolpathCalculate(steps, editedId), nullptr);
    // Three values are set, yet the file is replaced once: the writes made by saveSettings are
    // gathered into one commit.
    EXPECT_EQ(replaced.Of(settings.File()), 1);
    EXPECT_EQ(ProfileGetInt("Calculate Skeleton", "First", 0), 1);
    EXPECT_DOUBLE_EQ(ProfileGetDouble("Calculate Skeleton", "Second", 0), 2.5);
    EXPECT_EQ(ProfileGetInt("Calculate Skeleton", "Third", 0), 3);
    // Saving the same values again writes nothing.
    ASSERT_NE(RunToolpathCalculate(steps, editedId), nullptr);
    EXPECT_EQ(replaced.Of(settings.File()), 1);
}

TEST_F(CalculateSkeleton, AFailedCheckOrCreationSavesNothingAndKeepsTheId)
{
    valid = false;
    EXPECT_EQ(RunToolpathCalculate(steps, editedId), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"validate"}));
    valid = true;
    fail = true;
    log.clear();
    EXPECT_EQ(RunToolpathCalculate(steps, editedId), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"validate", "prepare busy", "create"}));
    // With the id still null, the next Calculate makes a new toolpath instead of looking for one
    // that was not created.
    EXPECT_TRUE(editedId.IsNull());
}

} // namespace

namespace {

// A form that offers the cut depth from the vectors' Z, with the template it is shown with and
// the cut depth's formula in its records.
struct DepthForm {
    const char* name;
    std::function<std::unique_ptr<ToolpathFormPattern>()> make;
    std::function<utDialogTemplate()> dialog;
    std::function<std::string&(ToolpathFormPattern&)> formula;
};

// The cast is unchecked: Kind must be the class that make builds in the same table row.
template <class Kind> std::string& RecordFormula(ToolpathFormPattern& form)
{
    return static_cast<Kind&>(form).m_record.m_cutDepthFormula;
}
template <class Kind> std::string& SettingsFormula(ToolpathFormPattern& form)
{
    return static_cast<Kind&>(form).m_settings.params.m_cutDepthFormula;
}

const DepthForm kDepthForms[] = {
    {"drilling", [] { return std::make_unique<uiDrillForm>(true); }, &uiDrillForm::Template,
     &RecordFormula<uiDrillForm>},
    {"fluting", [] { return std::make_unique<uiFlutingForm>(true); }, &uiFlutingForm::Template,
     &RecordFormula<uiFlutingForm>},
    {"pocket", [] { return std::make_unique<uiPocketMachineForm>(nullptr, 0, true); },
     &uiPocketMachineForm::AdvancedTemplate, &SettingsFormula<uiPocketMachineForm>},
    {"profile", [] { return std::make_unique<uiProfileMachineForm>(nullptr, 0, true); },
     &uiProfileMachineForm::AdvancedTemplate, &SettingsFormula<uiProfileMachineForm>},
};

TEST(DepthFromVectors, TheFormsThatOfferItPutTheDepthBelowTheStartAndDropTheFormula)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 10, 0, {0, 0}, 0));
    mcMaterialBlock* material = &block;
    // The hooks capture the pointer by reference, so setting material to null later takes the
    // job's material away without installing new hooks.
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [&] { return material; }, [&] { return material; }}};
    for (const DepthForm& row : kDepthForms) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ToolpathFormPattern> form = row.make();
        EXPECT_TRUE(form->SupportsDepthFromVectors());
        row.formula(*form) = "=3*3";
        // Before the form has its window, or without the job's material, nothing is written and
        // the formula stays.
        form->SetCutDepthFromVectorZ(-6.0, 0.5);
        EXPECT_EQ(row.formula(*form), "=3*3");
        testsupport::FakeDialogWindow window(row.dialog());
        form->Attach(&window);
        window.SetControlText(uiDepthSectionIds::StartDepth, "2");
        window.SetControlText(uiDepthSectionIds::CutDepth, "9");
        material = nullptr;
        form->SetCutDepthFromVectorZ(-6.0, 0.5);
        EXPECT_EQ(window.GetControlText(uiDepthSectionIds::CutDepth), "9");
        EXPECT_EQ(row.formula(*form), "=3*3");
        // Z -6 is 6 below the surface: 4 below the start depth, and the filter's offset on top.
        material = &block;
        form->SetCutDepthFromVectorZ(-6.0, 0.5);
        double cut = 0.0;
        // Read as a number, so the check of 6 - 2 + 0.5 = 4.5 doesn't depend on how the field
        // formats it.
        ASSERT_TRUE(ReadNumberField(window, uiDepthSectionIds::CutDepth, cut));
        EXPECT_DOUBLE_EQ(cut, 4.5);
        // A formula of "=3*3" left in the record would still stand for 9 and contradict the 4.5 in
        // the field.
        EXPECT_EQ(row.formula(*form), "");
        // The window is declared after the form and destroyed before it, so the form has to let go
        // of it first.
        form->Attach(nullptr);
    }
}

TEST(DepthFromVectors, OnlyTheFormsThatNameTheirDepthFieldsOfferIt)
{
    testsupport::ScopedSettings settings;
    EXPECT_FALSE(uiBevelCarveForm(true).SupportsDepthFromVectors());
    EXPECT_FALSE(uiChamfrelForm(true).SupportsDepthFromVectors());
    EXPECT_FALSE(uiFinishMachineForm(true).SupportsDepthFromVectors());
    EXPECT_FALSE(uiRoughMachineForm(true).SupportsDepthFromVectors());
    EXPECT_FALSE(uiTextureForm(true).SupportsDepthFromVectors());
    // The drill bank form offers it and keeps its cut depth as it is.
    EXPECT_TRUE(uiDrillBankForm(true).SupportsDepthFromVectors());
}

} // namespace
