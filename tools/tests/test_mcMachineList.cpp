/*
 * Checks how a machine list finds machines and materials on disk, chooses one and remembers the
 * choice. The fixture builds real folder trees below a fresh program folder; the tests run
 * Initialise on them and read back names, database paths, the stored profile value and the message
 * boxes raised. Messages and settings outlive a single list, so the fixture clears the former and
 * scopes the latter. The closing tests need no folders: they check a machine's properties, its bed
 * box in the job's units and its stored record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/files/utDataFolders.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcMachineList.h"
#include "tools/mcMachineProperties.h"

namespace fs = std::filesystem;
using testsupport::Bytes;

namespace {

// Makes the parent folders first, because an output stream does not create them. Without text the
// file is empty, which is enough for the list to count it as a database.
void Touch(const fs::path& file, const std::string& text = {})
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A program folder with "Machines" below it; each machine is given with or without its database.
class MachineFolder : public ::testing::Test {
protected:
    // The message recorder is shared between tests, and several of them compare its whole content,
    // so a leftover box would fail them.
    void SetUp() override { testsupport::Messages().Clear(); }
    void TearDown() override { testsupport::Messages().Clear(); }

    // The database must bear the folder's name, as in Mill/Mill.tool_db. The folder is returned so
    // that a test can put a directive file beside it.
    fs::path AddMachine(const std::string& name, bool withDatabase = true)
    {
        const fs::path folder = m_base / "Machines" / name;
        fs::create_directories(folder);
        if (withDatabase)
            Touch(folder / (name + ".tool_db"));
        return folder;
    }
    // Also creates the machine's folder if it is not there yet, but not the machine's own
    // database.
    void AddMaterial(const std::string& machine, const std::string& material, bool withDatabase = true)
    {
        const fs::path folder = m_base / "Machines" / machine / "Materials" / material;
        fs::create_directories(folder);
        if (withDatabase)
            Touch(folder / (material + ".tool_db"));
    }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : testsupport::Messages().Boxes())
            texts.push_back(box.text);
        return texts;
    }
    std::string SelectedName(const mcMachineList& list) const
    {
        // A null name becomes a readable text, so that a failed comparison reports it instead of
        // dereferencing null.
        const std::string* name = list.GetSelectedMachineName();
        return name ? *name : "(none)";
    }

    // Initialise writes the selected machine to the profile. GoogleTest makes a new fixture object
    // for each test, so the scope keeps that value from reaching the next one.
    testsupport::ScopedSettings m_settings;
    fs::path m_base = testsupport::FreshFolder("program");
};

} // namespace

TEST_F(MachineFolder, SingleDatabaseModeNeverLooksForMachines)
{
    // A usable machine is present on purpose: the list must ignore it because of the mode, not
    // because the folder is empty.
    AddMachine("Router");
    mcMachineList list;
    ASSERT_TRUE(list.Initialise("", mcMachineList::ModeSingle, m_base));
    EXPECT_FALSE(list.HasMachines());
    EXPECT_EQ(list.GetSelectedMachineName(), nullptr);
    EXPECT_EQ(list.GetCurrentMachine(), nullptr);
    EXPECT_TRUE(list.CanEditToolDatabase());
    // An empty database name stands for tools.tool_db, and the path lies in the tool database
    // folder, not below the base folder given.
    EXPECT_EQ(list.GetToolDatabasePath(), GetToolDatabaseFolder() / "tools.tool_db");
    EXPECT_EQ(mcMachineList::MachinesFolder, m_base);

    mcMachineList named;
    ASSERT_TRUE(named.Initialise("shop.tool_db", mcMachineList::ModeSingle, m_base));
    EXPECT_EQ(named.GetToolDatabasePath().filename(), "shop.tool_db");

    mcMachineList noBase;
    // Looking for machines needs a base folder; an empty path is refused.
    EXPECT_FALSE(noBase.Initialise("", mcMachineList::ModeMachines, fs::path()));
}

TEST_F(MachineFolder, MachinesAreSortedCaseSensitivelyAndThoseWithoutADatabaseDropped)
{
    // In byte order "Z" comes before "a", so the expected order is Mill, Zeta, alpha. A sort that
    // ignored case would put alpha first and change which machine is the default.
    AddMachine("alpha");
    AddMachine("Zeta");
    AddMachine("Mill");
    AddMachine("Broken", false);
    Touch(m_base / "Machines" / "notes.txt"); // files are no machines

    mcMachineList list;
    ASSERT_TRUE(list.Initialise("", mcMachineList::ModeMachines, m_base));
    EXPECT_EQ(list.MachineNames, (std::vector<std::string>{"Mill", "Zeta", "alpha"}));
    ASSERT_EQ(list.Machines.size(), 3u);
    EXPECT_EQ(mcMachineList::MachineCount, 3);
    // The message gives the full path that was looked for, on a line of its own.
    const fs::path missing = m_base / "Machines" / "Broken" / "Broken.tool_db";
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Machine:Broken does not contain a tool database file\n" + missing.string()}));

    // Nothing stored yet: the first machine, written back to the profile.
    EXPECT_EQ(SelectedName(list), "Mill");
    EXPECT_EQ(ProfileGetString("Machines", "SelectedMachine", ""), "Mill");
    EXPECT_EQ(list.GetToolDatabasePath(), m_base / "Machines" / "Mill" / "Mill.tool_db");
    EXPECT_EQ(list.Machines[2]->Folder, m_base / "Machines" / "alpha");
    // The index is the command minus the first command: 502 - 500 = 2 is alpha. 503 gives 3, one
    // past the end, and 499 gives -1; both return null.
    EXPECT_EQ(list.GetMachineByCommand(500, 502), list.Machines[2].get());
    EXPECT_EQ(list.GetMachineByCommand(500, 503), nullptr);
    EXPECT_EQ(list.GetMachineByCommand(500, 499), nullptr);
}

TEST_F(MachineFolder, WhichMachineIsSelected)
{
    AddMachine("Mill");
    AddMachine("Router");
    AddMachine("Z");
    struct Case {
        const char* stored;    // profile value, or null for none
        const char* requested; // machine name given to Initialise
        const char* selected;
    } const cases[] = {
        {nullptr, "", "Mill"},         {"Router", "", "Router"},
        {"  rOUTer ", "", "Router"},   // stored names match without case and blanks
        {"Router", "z", "Router"},     // one character: the stored value counts
        {"Router", " z", "Z"},         // two characters
        {"Gone", "", "Mill"},          // a stored machine that no longer exists
        {"Router", "Nowhere", "Mill"}, // a requested machine that does not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "-") + " / " + c.requested);
        // Every case needs its own settings, since Initialise stores its choice and the next case
        // would otherwise find it. The first case depends on there being no value.
        testsupport::ScopedSettings settings;
        if (c.stored)
            ProfileSetString("Machines", "SelectedMachine", c.stored);
        mcMachineList list;
        // The length of the requested name counts before blanks are trimmed: " z" has two
        // characters and then matches Z, while "z" is passed over for the stored Router. A longer
        // name that matches nothing leads to the first machine, not back to the stored one.
        ASSERT_TRUE(list.Initialise("", mcMachineList::ModeMachines, m_base, c.requested));
        EXPECT_EQ(SelectedName(list), c.selected);
        // The choice is written back in the folder's own spelling, so "  rOUTer " becomes "Router"
        // and "Gone" is replaced by "Mill".
        EXPECT_EQ(ProfileGetString("Machines", "SelectedMachine", ""), c.selected);
    }
}

TEST_F(MachineFolder, NoMachineWithADatabaseFallsBackToTheSingleDatabase)
{
    AddMachine("Broken", false);
    mcMachineList list;
    // False reports that no machine was usable, but the list still works: it has switched itself
    // to the single database, as the next checks show.
    EXPECT_FALSE(list.Initialise("", mcMachineList::ModeMachines, m_base));
    EXPECT_EQ(list.GetMode(), mcMachineList::ModeSingle);
    EXPECT_FALSE(list.HasMachines());
    EXPECT_EQ(list.GetToolDatabasePath(), GetToolDatabaseFolder() / "tools.tool_db");
    // One message for the dropped machine, then one for the empty result. The assertion on the
    // size protects the index below.
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[1], "No valid machine tool databases found!");

    testsupport::Messages().Clear();
    mcMachineList none; // no "Machines" folder at all
    // With no machine folder there is nothing to report singly, so just the general message
    // appears. The material mode ends the same way.
    EXPECT_FALSE(none.Initialise("", mcMachineList::ModeMaterials, testsupport::FreshFolder("bare-program")));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No valid machine tool databases found!"});
}

TEST_F(MachineFolder, MaterialsOfTheSelectedMachine)
{
    // The material mode does not ask for a machine database.
    AddMachine("Router", false);
    // Created out of order, so that the sorted result below means something. Foam has no database
    // and must be dropped, and Steel belongs to another machine and must not show up.
    AddMaterial("Router", "Oak");
    AddMaterial("Router", "MDF");
    AddMaterial("Router", "Foam", false);
    AddMaterial("Other", "Steel");

    mcMachineList list;
    // "oak" finds Oak regardless of case, and the path below is built from the folder's spelling,
    // not from the one requested.
    ASSERT_TRUE(list.Initialise("", mcMachineList::ModeMaterials, m_base, "Router", "oak"));
    EXPECT_EQ(list.MaterialNames, (std::vector<std::string>{"MDF", "Oak"}));
    ASSERT_NE(list.GetSelectedMaterialName(), nullptr);
    EXPECT_EQ(*list.GetSelectedMaterialName(), "Oak");
    EXPECT_EQ(list.GetToolDatabasePath(), m_base / "Machines" / "Router" / "Materials" / "Oak" / "Oak.tool_db");
    const fs::path missing = m_base / "Machines" / "Router" / "Materials" / "Foam" / "Foam.tool_db";
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Machine:Router does not contain a tool database file for material Foam\n" +
                                        missing.string()}));

    // Names that match no material, the empty one included, lead to the first in sorted order. "
    // OAK " matches once its blanks are trimmed and case is ignored.
    struct Case {
        const char* requested;
        const char* selected;
    } const cases[] = {{"", "MDF"}, {"M", "MDF"}, {"Teak", "MDF"}, {" OAK ", "Oak"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        mcMachineList again;
        ASSERT_TRUE(again.Initialise("", mcMachineList::ModeMaterials, m_base, "Router", c.requested));
        ASSERT_NE(again.GetSelectedMaterialName(), nullptr);
        EXPECT_EQ(*again.GetSelectedMaterialName(), c.selected);
    }
}

TEST_F(MachineFolder, OneCharacterMaterialNameIsHonoured)
{
    AddMachine("Router");
    AddMaterial("Router", "A");
    // The second material is what makes the test tell: if "b" were passed over, as a one-character
    // machine name is, the first material A would be selected.
    AddMaterial("Router", "B");
    mcMachineList list;
    ASSERT_TRUE(list.Initialise("", mcMachineList::ModeMaterials, m_base, "", "b"));
    EXPECT_EQ(*list.GetSelectedMaterialName(), "B");
    // Outside the material mode there is no material to name.
    list.Mode = mcMachineList::ModeMachines;
    // The mode is looked at when the question is asked, so changing it after Initialise takes
    // effect at once and the path loses its material part.
    EXPECT_EQ(list.GetSelectedMaterialName(), nullptr);
    EXPECT_EQ(list.GetToolDatabasePath(), m_base / "Machines" / "Router" / "Router.tool_db");
}

TEST_F(MachineFolder, MachineParametersFromTheDirectiveFile)
{
    // The directive file bears the folder's name too. Each line has a type letter, B for a truth
    // value or S for text, then a bar and key=value; a semicolon starts a comment.
    Touch(AddMachine("Locked") / "Locked.cfg", "; shop machine\n"
                                               "B|CanEditToolDatabase=FALSE\n"
                                               "B|SupportsRotary=TRUE\n"
                                               "S|PrinterDriverName=Plotter\n");
    AddMachine("Plain");
    mcMachineList list;
    ASSERT_TRUE(list.Initialise("", mcMachineList::ModeMachines, m_base, "Locked"));
    EXPECT_FALSE(list.CanEditToolDatabase());
    mcMachineData* locked = list.GetCurrentMachine();
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->GetBool("SupportsRotary", false, false));
    EXPECT_EQ(locked->GetString("PrinterDriverName", "", false), "Plotter");

    // Without a directive file: editable, no rotary work, no printer driver.
    mcMachineData* plain = list.Machines[1].get();
    // Selecting also updates the profile, and the right to edit follows the new machine: it was
    // false for Locked and is true for Plain.
    list.SelectMachine(plain);
    EXPECT_EQ(SelectedName(list), "Plain");
    EXPECT_EQ(ProfileGetString("Machines", "SelectedMachine", ""), "Plain");
    EXPECT_TRUE(list.CanEditToolDatabase());
    EXPECT_FALSE(plain->GetBool("SupportsRotary", false, false));
    EXPECT_EQ(plain->GetString("PrinterDriverName", "", false), "");

    // A machine from elsewhere changes nothing.
    mcMachineData stranger("Plain", m_base);
    list.SelectMachine(&stranger);
    EXPECT_EQ(SelectedName(list), "Plain");
    EXPECT_EQ(list.GetCurrentMachine(), plain);
}

TEST_F(MachineFolder, ABadDirectiveKeepsTheLinesBeforeIt)
{
    // The third line would forbid editing. That editing stays allowed shows that reading stopped
    // at the bad second line, while the first line still counts.
    Touch(AddMachine("Router") / "Router.cfg", "B|SupportsRotary=TRUE\n"
                                               "nonsense\n"
                                               "B|CanEditToolDatabase=FALSE\n");
    mcMachineList list;
    ASSERT_TRUE(list.Initialise("", mcMachineList::ModeMachines, m_base));
    EXPECT_TRUE(list.GetCurrentMachine()->GetBool("SupportsRotary", false, false));
    EXPECT_TRUE(list.CanEditToolDatabase());
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].find("line 2"), std::string::npos) << MessageTexts()[0];
}

TEST(MachineProperties, DefaultsAndTheDefaultMachine)
{
    const mcMachineProperties plain;
    EXPECT_EQ(plain.Name, "Default");
    EXPECT_TRUE(plain.InMM);
    EXPECT_EQ(plain.BedColour, 13158600u);
    EXPECT_TRUE(plain.UseBedExtent);
    EXPECT_TRUE(plain.DrawBedShadow);

    // Unlike a plain object, the default machine does not use the bed extent.
    const mcMachineProperties router = mcMachineProperties::CreateDefaultMachine();
    EXPECT_EQ(router.Name, "Router 4x8");
    EXPECT_EQ(router.SizeX, 2500);
    EXPECT_EQ(router.SizeY, 1200);
    EXPECT_TRUE(router.InMM);
    EXPECT_EQ(router.BedColour, 13158600u);
    EXPECT_FALSE(router.UseBedExtent);
    EXPECT_TRUE(router.DrawBedShadow);
}

TEST(MachineProperties, BedBoxInTheJobsUnits)
{
    mcMachineProperties router = mcMachineProperties::CreateDefaultMachine();
    {
        // The bed is in millimetres and the job in inches: 2500 / 25.4 = 98.425 and 1200 / 25.4 =
        // 47.244. The inner scope ends before the next one sets millimetres.
        testsupport::ScopedUnits inches(false);
        const geBox2 box = router.GetBedBox();
        EXPECT_NEAR(box.min.x, 0, 1e-12);
        EXPECT_NEAR(box.min.y, 0, 1e-12);
        EXPECT_NEAR(box.max.x, 98.42519685, 1e-8);
        EXPECT_NEAR(box.max.y, 47.244094488, 1e-8);
    }
    testsupport::ScopedUnits mm(true);
    router.OriginOffsetX = 100;
    router.OriginOffsetY = 1200;
    // The offset is subtracted from both corners: x runs from 0 - 100 to 2500 - 100, y from 0 -
    // 1200 to 1200 - 1200.
    EXPECT_EQ(router.GetBedBox(), geBox2({-100, -1200}, {2400, 0}));

    // The opposite conversion, an inch bed in a millimetre job: 24 x 25.4 = 609.6 by 12 x 25.4 =
    // 304.8.
    mcMachineProperties inchBed("Small", 24, 12, false, 0);
    EXPECT_EQ(inchBed.GetBedBox(), geBox2({0, 0}, {24 * 25.4, 12 * 25.4}));
}

TEST(MachineProperties, RecordBytesAndVersions)
{
    mcMachineProperties bed("Mill", 600.5, 400, false, 0x00102030);
    bed.DrawBedShadow = false;
    bed.OriginOffsetX = 1.5;
    bed.OriginOffsetY = -2;
    // The version is a parameter so that the same valid fields can follow a wrong number, leaving
    // the version as the sole reason for a refusal.
    const auto record = [](int32_t version) {
        Bytes b;
        b.i32(version).text("Mill").u8(0).f64(600.5).f64(400).i32(0x00102030).u8(1).u8(0).f64(1.5).f64(-2);
        return b.data;
    };
    const std::vector<uint8_t> expected = record(1);
    EXPECT_EQ(testsupport::StoredRecord(bed), expected);

    // Storing what was loaded and comparing the bytes checks each stored field without naming it.
    mcMachineProperties read;
    testsupport::LoadRecord(read, expected);
    EXPECT_EQ(testsupport::StoredRecord(read), expected);

    // The numbers on either side of the valid 1. The name still being "Default" shows that the
    // refusal comes before the target is touched.
    for (int32_t version : {0, 2}) {
        mcMachineProperties target;
        EXPECT_EQ(testsupport::LoadRecordThrows(target, record(version)),
                  "mcMachineProperties::Serialize - wrong version");
        EXPECT_EQ(target.Name, "Default");
    }
    // A cut record leaves the bed as it was.
    mcMachineProperties cut;
    // Three bytes short, so the name and sizes are readable and just the last offset is
    // incomplete. Fields must therefore not reach the object until the whole record has been read.
    std::vector<uint8_t> part(expected.begin(), expected.end() - 3);
    EXPECT_THROW(testsupport::LoadRecord(cut, part), ArchiveError);
    EXPECT_EQ(cut.Name, "Default");
}
