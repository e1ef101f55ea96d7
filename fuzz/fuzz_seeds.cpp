// Writes the seed inputs of every fuzz target with the program's own writers, one folder a
// target under the folder given: fuzz_seeds <corpus folder>.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/BevelCarveToolpathCreation.h"
#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/DrillToolpathCreation.h"
#include "calc/creation/FluteTextureTags.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/kcTextureFile.h"
#include "calc/creation/mcDrillBankTemplate.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "calc/models/NodeTools.h"
#include "calc/models/triIndexedTriMesh.h"
#include "components/ComponentClasses.h"
#include "components/KorvaneModelManager.h"
#include "components/cmClipartData.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "components/cmTextureNode.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/LegacyHeightFixtures.h"
#include "document/DocumentClasses.h"
#include "document/KinectDepthData.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "document/tests/ClipboardJob.h"
#include "document/tests/DepthFrameInput.h"
#include "document/tests/K3mFixtures.h"
#include "document/tests/OlderFileFixtures.h"
#include "document/tests/SvgDrawings.h"
#include "forms/toolpath/uiPlateProductionRules.h"
#include "foundation/files/utSSFile.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/utGradient.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "foundation/tests/PictureFiles.h"
#include "geometry/GeometryClasses.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "import/ImportServices.h"
#include "import/tests/TracingFuzzInput.h"
#include "output/mcConfigPostProcessor.h"
#include "output/mcMaterialSetup.h"
#include "output/mcSimulationController.h"
#include "platform/Archive.h"
#include "platform/ChildProcess.h"
#include "platform/CompoundFile.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "text/TextClasses.h"
#include "text/plTextData.h"
#include "text/tests/KorvaneFixtures.h"
#include "text/txtArcText.h"
#include "text/txtBlock.h"
#include "text/txtConstraints.h"
#include "text/txtKorvaneFont.h"
#include "text/txtNativeOutline.h"
#include "text/txtPosition.h"
#include "text/txtTtfFont.h"
#include "text/txtVariable.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcDefaultToolFile.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/ToolClasses.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolDatabase.h"
#include "tools/mcToolKinds.h"
#include "view2d/View2dClasses.h"

namespace fs = std::filesystem;

namespace {

// Takes one seed from memory to disk. The parent folders are made first, so a caller may name a
// target folder that does not exist yet, and a folder already there is no error. An empty vector
// gives an empty file, which is still a valid input for a target.
void Save(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    // Binary mode keeps line-feed bytes from being translated on Windows, where a stored 0x0A
    // would otherwise become two bytes and shift all that follows it. Truncation lets a second run
    // into the same corpus folder replace a seed of the same name instead of adding to it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One archive takes the whole list, in list order, so a pointer that occurs twice is met twice by
// the same archive. Separate calls would give each object an archive of its own. The pointers are
// borrowed, and the objects need to live just until the call returns.
std::vector<uint8_t> Stored(const std::vector<const SerialObject*>& objects)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    for (const SerialObject* object : objects)
        ar.WriteObject(object);
    return stream.Bytes();
}

// Builds a closed outline of four spans, each of a different class: a line, an arc, a Bezier curve
// and a tab line. Each span starts where the one before it ends: (0,0), (40,0), (40,20), (0,20)
// and back to (0,0). ArchiveSeeds indexes the spans 0 to 3, so a shorter outline would break it.
std::unique_ptr<kdContour> Plate()
{
    auto contour = std::make_unique<kdContour>(0.01);
    contour->AppendSpan(std::make_unique<kdLineSpan>(gePoint3(0, 0, 0), gePoint3(40, 0, 0)));
    contour->AppendSpan(std::make_unique<kdArcSpan>(gePoint3(40, 0, 0), gePoint3(40, 20, 0), 1.0));
    // The two 2D points are the curve's controls and the two 3D points its ends. The controls lie
    // on either side of the chord at y = 20, one at y 35 and one at y 5, so the curve crosses its
    // chord.
    contour->AppendSpan(
        std::make_unique<kdBezierSpan>(gePoint3(40, 20, 0), gePoint3(0, 20, 0), gePoint2(30, 35), gePoint2(10, 5)));
    // The tab line comes last and ends at the start point of the first span. This is what closes
    // the outline.
    contour->AppendSpan(std::make_unique<kdTabLineSpan>(gePoint3(0, 20, 0), gePoint3(0, 0, 0), 2.5));
    return contour;
}

// Stores objects through WriteObject in several groupings, so that the archive's target starts
// from inputs with one object, with several of different classes, and with one that repeats.
void ArchiveSeeds(const fs::path& folder)
{
    const auto plate = Plate();
    Save(folder / "contour", Stored({plate.get()}));
    // Here the spans are top-level objects of the archive and not parts of a contour. The indexes
    // rely on Plate() giving at least four spans.
    Save(folder / "spans", Stored({plate->GetSpan(0), plate->GetSpan(1), plate->GetSpan(2), plate->GetSpan(3)}));
    const kdContourCarriage carriage(1, 0.5);
    Save(folder / "carriage", Stored({&carriage}));
    const kdEnvelopeDistorter distorter(geBox2(gePoint2(0, 0), gePoint2(50, 30)), 20);
    Save(folder / "distorter", Stored({&distorter}));
    utGradient gradient;
    gradient.AddPeg(0x336699, 0.4f);
    Save(folder / "gradient", Stored({&gradient}));
    // The same contour pointer is passed twice, with an object of another class behind it. A
    // reader must get through the repeat and still be at the right place for the carriage.
    Save(folder / "shared", Stored({plate.get(), plate.get(), &carriage}));
}

// Calls the gradient's Serialize directly, whereas ArchiveSeeds sends a gradient through
// WriteObject. The two seeds therefore start at different entry points of the format and can't be
// swapped between their targets.
void GradientSeeds(const fs::path& folder)
{
    utGradient gradient;
    gradient.SetKind(3);
    gradient.AddPeg(0x102030, 0.25f);
    gradient.AddPeg(0xA0B0C0, 0.75f);
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    gradient.Serialize(ar);
    Save(folder / "gradient.cip", stream.Bytes());
}

// Puts one record of each of six kinds into a tagged file and writes it to memory, from where Save
// takes the bytes. The file owns the records it is given, and they are added in the order in which
// they should be written.
void TaggedSeeds(const fs::path& folder)
{
    tfTaggedFile file;
    file.Add(std::make_unique<tfFileIdentifierRecord>());
    file.Add(std::make_unique<tfTimeRecord>());
    file.Add(std::make_unique<tfVersionInfoRecord>(0, 4, 5));
    file.Add(std::make_unique<tfAppNameRecord>(u"Calvora"));
    file.Add(std::make_unique<tfUnitsRecord>(1));
    const uint8_t thumbnail[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The length comes from the array itself, here 8, so the record's stated size follows when the
    // sample bytes are changed.
    file.Add(std::make_unique<tfThumbnailRecord>(0, uint32_t(sizeof thumbnail), thumbnail));
    tfMemoryIO out;
    file.WriteAll(&out);
    Save(folder / "file.tagged", out.Bytes());
}

// A clipart file of one node, and one of a group holding an instance and a distorted instance of
// a small master; no thumbnail, so the inputs stay small.
// Older height files: the sample and a larger one of long runs.
void HeightFileSeeds(const fs::path& folder)
{
    // Saves the test fixture's sample and then builds a larger file whose mask and heights must
    // agree: the mask runs have to cover columns x rows cells, and there is one height for each
    // marked cell.
    Save(folder / "sample.hgt", legacytest::Bytes(legacytest::Sample()));
    legacytest::HeightFile large;
    large.columns = 40;
    large.rows = 30;
    // The grid has 40 x 30 = 1200 cells and each turn of the loop covers 100 of them, so 12 pairs
    // of runs fill the mask exactly. In the first byte of a pair, 0xCB is 0x80 + 75; the second,
    // 0x19, is a plain 25.
    for (int i = 0; i < 1200; i += 100)
        large.mask.insert(large.mask.end(), {0xCB, 0x19}); // 75 marked, 25 skipped
    // Twelve runs of 75 marked cells need 900 heights. They climb in steps of 7 from -3000 to 899
    // * 7 - 3000 = 3293, which stays within the range of int16_t.
    for (int i = 0; i < 12 * 75; ++i)
        large.heights.push_back(int16_t(i * 7 - 3000));
    Save(folder / "large.hgt", legacytest::Bytes(large));
}

// Builds a small model tree and writes two of its nodes as separate clipart files. The tree has to
// outlive both writes, because it owns the nodes and the instances refer to their master by its
// id.
void ClipartSeeds(const fs::path& folder)
{
    cmModelTree tree;
    // A mesh of 4 x 3 points whose heights are c + r, so they rise from 0 in one corner to 5 in
    // the opposite one. An uneven surface makes swapped rows and columns visible in the stored
    // data.
    auto grid = std::make_unique<cmMeshModel>(4, 3, 4.0, 3.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            grid->SetHeight(c, r, float(c + r));
    auto master = std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::Add, "master");
    // The id is read before the node is moved into the tree; after the move the local pointer is
    // null. The same holds for the group's id below.
    const GUID masterId = master->GetId();
    tree.AddMasterModel(std::move(master));
    auto group = std::make_unique<cmGroupNode>("group");
    const GUID groupId = group->GetId();
    // Plain pointers to the group and the instance are kept because ownership passes to the tree,
    // while both nodes are still needed for their bounds and for the writing loop.
    cmGroupNode* groupNode = group.get();
    tree.AddNode(std::move(group), true, GUID::Null());
    auto instance = std::make_unique<cmInstanceNode>(masterId, nullptr, &tree);
    cmInstanceNode* source = instance.get();
    tree.AddNode(std::move(instance), true, groupId);
    // The order of these calls matters: the instance's bounds are brought up to date before the
    // distorted copy is derived from it, and the group's bounds after both children are in place.
    source->UpdateWorldBounds();
    tree.AddNode(cmDistortedInstanceNode::CreateFrom(source, 0.5), true, groupId);
    groupNode->UpdateWorldBounds();
    const std::pair<cmObjectNode*, const char*> seeds[] = {{source, "instance.3dClip"}, {groupNode, "group.3dClip"}};
    // Each node gets its own clipart data and its own file object, so nothing of the first seed
    // carries over into the second.
    for (const auto& [node, name] : seeds) {
        cmClipartData data(node, nullptr, nullptr, true);
        data.SetPreview(nullptr);
        cmClipartFile file;
        file.SetClipartData(data, u"Calvora");
        tfMemoryIO out;
        file.WriteAll(&out);
        Save(folder / name, out.Bytes());
    }
}

// Writes a compound file with two storages, each holding a stream named "Data" with the stored
// outline. The file class creates the file by its path and does not go through Save, so the folder
// has to be made here first. If the file can't be created, the target gets no seed.
void CompoundSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    utSSFile file;
    if (!file.Create((folder / "job.kjb3d").string(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE))
        return;
    for (const char* storage : {"VersionData", "VectorData"}) {
        file.CreateStorage(storage, true, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        CompoundStreamFile stream;
        // The outline is built and stored anew for each storage, so both streams carry the same
        // kind of content under different storage names.
        if (file.CreateStream("Data", stream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE)) {
            const auto plate = Plate();
            const auto bytes = Stored({plate.get()});
            stream.Write(bytes.data(), bytes.size());
        }
        // Leaves the current storage before the next turn creates another. Without this the second
        // storage would be begun while the first is still open.
        file.CloseStorage();
    }
    file.Close();
}

// Writes one integer, one string and one binary value, so the profile file shows each of the three
// forms the store can write. As the store works on a path of its own, the folder is made
// beforehand. The binary sample takes its bytes from both ends of the range: 0, 1, 0xFE and 0xFF.
void ProfileSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    ProfileStore store(folder / "CalvoraV4.ini");
    store.SetInt("AppDefaults", "ShowKinectUI", 1);
    store.SetString("AppDefaults", "DefaultLanguage", "ENU");
    const uint8_t bytes[] = {0, 1, 0xFE, 0xFF};
    store.SetBinary("Layout", "Window", bytes, sizeof bytes);
}

// Saves each formula as bare text without a terminating zero. The list mixes operators, names, a
// mixed number, feet and inches, chained powers and a factorial. Two entries are malformed: "((1)"
// leaves a bracket open and "1..2" has two dots in a row.
void ExpressionSeeds(const fs::path& folder)
{
    const char* formulas[] = {"1+2*3", "(W/2)-1 1/2", "5'6\"", "2^3^2", "10!", "P*M/I", "((1)", "1..2"};
    int i = 0;
    // Files are numbered by position, formula0 to formula7. A formula put in the middle shifts the
    // names of those behind it, while one added at the end leaves the existing names alone.
    for (const char* formula : formulas) {
        const std::string text(formula);
        Save(folder / ("formula" + std::to_string(i++)), std::vector<uint8_t>(text.begin(), text.end()));
    }
}

// Texture files as the texture form saves them, and the older version 2 with its formulas.
void TextureFileSeeds(const fs::path& folder)
{
    kcTextureFileData data;
    data.ToolRadius = 3.0;
    data.Length = 10.0;
    data.Depth = 4.0;
    data.Stepover = 3.0;
    data.Overlap = 0.3;
    // The current form is produced by the program's own formatter, so these two seeds follow when
    // the format changes. The version 2 text further down is a literal and does not.
    const std::string text = FormatTextureFile(data);
    Save(folder / "texture.ktexture", std::vector<uint8_t>(text.begin(), text.end()));
    std::string crlf;
    // Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". This expects text
    // with bare line feeds; text that already had both would get a second carriage return.
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    Save(folder / "texture-crlf.ktexture", std::vector<uint8_t>(crlf.begin(), crlf.end()));
    // Carries the older layout by hand: several values are followed by a second number on the same
    // line, and the formulas stand between bars on lines of their own. The stepover formula is a
    // single blank, which differs from a missing line.
    const std::string version2 = "Korvane Vector Texture Definition\nVersion: 2\nType: 1\nUnits: 2\n"
                                 "ToolRadius: 0.12500\nLength: 0.50000 40\nLength Formula:|W/20|\n"
                                 "Depth: 0.10000 50\nDepth Formula:|0.1|\nStepover: 0.12500 60\n"
                                 "Stepover Formula:| |\nOverlap: 0.20000 70\nAngle: 0.00000 0\n";
    Save(folder / "texture-v2.ktexture", std::vector<uint8_t>(version2.begin(), version2.end()));
}

void DirectiveSeeds(const fs::path& folder)
{
    const std::string text = "# machine\nB|Has Spindle=1\nD|Safe Z=5.0\nI|Tool Count=8\nS|Name=Router 4x8\n";
    Save(folder / "machine.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

// A database of every kind, with a nested group, as the editor saves it.
void ToolDatabaseSeeds(const fs::path& folder)
{
    // One set of data serves all the tools here, and what tells them apart is their class and the
    // extra numbers given to their constructors. The metric flag is set, so the lengths are in
    // millimetres.
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 1.0;
    data.m_stepover = 2.0;
    data.m_feedRate = 30.0;
    data.m_plungeRate = 10.0;
    data.m_notes = "notes";
    mcToolList list;
    // The list is flat: a group is a begin marker, then its members, then an end marker. The nine
    // tools between the two markers belong to "Group". A begin without its end would leave the
    // group open at the end of the list.
    auto begin = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, data);
    begin->SetName(std::string("Group"));
    list.push_back(std::move(begin));
    list.push_back(std::make_unique<mcBallNoseTool>(data));
    list.push_back(std::make_unique<mcEndMillTool>(data));
    list.push_back(std::make_unique<mcRadiusedEndMillTool>(1.0, data));
    list.push_back(std::make_unique<mcVBitTool>(60.0, data));
    list.push_back(std::make_unique<mcEngravingTool>(30.0, 0.5, data));
    list.push_back(std::make_unique<mcRadiusedEngravingTool>(20.0, 0.5, data));
    list.push_back(std::make_unique<mcDrillTool>(data, 118.0));
    // An open profile of four points for the form tool. The tool's constructor gets a plain
    // pointer to the polyline, which stays alive until the end of the function and so through both
    // writes.
    std::vector<gePoint2> points = {{0, 0}, {2, 1}, {2, 5}, {0, 5}};
    auto profile = kdBulgePolyline::CreateFromPoints(points);
    list.push_back(std::make_unique<mcFormTool>(profile.get(), data));
    list.push_back(std::make_unique<mcDiamondDragTool>(0.3, 90.0, data));
    list.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, data));
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        // The inner block ends the archive's life before the stream's bytes are read. The other
        // seeds that open a block around an archive follow the same order.
        mcToolDatabase::WriteTools(ar, list);
    }
    Save(folder / "tools.tool_db", stream.Bytes());
    mcToolList one;
    // A single-tool file uses the same writer as the database. It is a list of one tool with no
    // group markers around it, under a different file extension.
    one.push_back(std::make_unique<mcVBitTool>(90.0, data));
    MemoryArchiveStream single;
    {
        Archive ar(single, Archive::Store);
        mcToolDatabase::WriteTools(ar, one);
    }
    Save(folder / "vbit.tool", single.Bytes());
}

// The data of a 6 mm tool in mm.
mcToolData SixMillData()
{
    // Feed rate, plunge rate and notes keep the defaults of mcToolData, unlike the data in
    // ToolDatabaseSeeds.
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 1.0;
    data.m_stepover = 2.0;
    return data;
}

// A 3 x 2 drill bank head of four spindles.
std::unique_ptr<mcDrillBankTemplate> SeedDrillBankHead()
{
    // Describes a 3 x 2 head of which four places are filled. DrillBankDatabaseSeeds writes it
    // into a tool database, and DrillFluteTextureRecordSeeds uses it to make a drill bank
    // toolpath, so a change here alters both seeds.
    mcDrillBankData head;
    head.SpindlesX = 3;
    head.SpindlesY = 2;
    head.Pitch = 32.0;
    head.DiameterTolerance = 0.5;
    head.Stepdown = 3.0;
    // Spindles 0 to 2 fill the first row at columns 0, 1 and 2, and spindle 3 starts the second
    // row at column 0. The fourth value gives each spindle a bit of its own: 1, 2, 4 and 8. The
    // flags differ between spindles so that they are not stored as one constant, and the last
    // value runs from 5 to 8.
    for (int32_t i = 0; i < 4; ++i)
        head.Spindles.push_back({i, i < 3 ? i : 0, i < 3 ? 0 : 1, 1 << i, i < 3, i == 0 || i == 3, 5.0 + i});
    return std::make_unique<mcDrillBankTemplate>(head, SixMillData());
}

// A database holding a 3 x 2 drill bank head and an end mill.
void DrillBankDatabaseSeeds(const fs::path& folder)
{
    mcToolList list;
    list.push_back(SeedDrillBankHead());
    list.push_back(std::make_unique<mcEndMillTool>(SixMillData()));
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        mcToolDatabase::WriteTools(ar, list);
    }
    // main sends this seed to the same folder as one of the ToolDatabaseSeeds calls, so the file
    // name has to differ from the names used there.
    Save(folder / "drill_bank.tool_db", stream.Bytes());
}

// Move buffers as the writers make them: links, an arc group, a dwell, a drill-bank group (the
// records behind it at odd offsets), a rotary rapid and a reserved record, then the end.
// The kinds that build their own moves, each from a square with an arc corner and a tab.
void KindSeeds(const fs::path& folder)
{
    // Makes a contour group toolpath and a profile toolpath from the same outline. Both get a
    // plain pointer to the contour group, which therefore has to outlive their construction and
    // saving. ToolpathSeeds calls this with its own folder, so the names must not clash with those
    // written there.
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    kdContourGroup paths;
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveToXY(0, 0);
    contour->LineToXY(20, 0);
    // The tab runs from x = 20 to x = 30 and ends at height 2, while the spans around it are given
    // in X and Y alone. The outline then goes on to x = 40 and turns the corner with an arc to
    // (50,10).
    contour->AddLine({20, 0, 0}, {30, 0, 2}, kdSpan::TypeTabLine);
    contour->LineToXY(40, 0);
    contour->ArcTo2D({50, 10}, 0.4);
    contour->LineToXY(50, 40);
    contour->LineToXY(0, 40);
    contour->LineToXY(0, 0);
    paths.AddContour(std::move(contour));
    // Ramping is switched on here and its type left at the default for the first toolpath. The
    // type is changed further down for the second.
    mcRampingData ramping;
    ramping.m_doRamping = true;
    ramping.m_rampingDistance = 15.0;
    mcToolpathDepths depths;
    depths.AddDepth(3.0);
    depths.AddDepth(6.0);
    // Stores a toolpath through WriteObject. The parameter is the base class, so the same helper
    // serves both kinds and the object's own class decides what is written.
    auto save = [&folder](mcToolpath& toolpath, const char* name) {
        MemoryArchiveStream stored;
        {
            Archive ar(stored, Archive::Store);
            ar.WriteObject(&toolpath);
        }
        Save(folder / name, stored.Bytes());
    };
    // Built with two pass depths, 3 and 6, and cut level by level. The constructor makes the
    // moves, so depths, ramping and paths have to be complete before this line.
    mcContourGroupToolpath group("seed", std::make_unique<mcEndMillTool>(data), depths,
                                 mcContourCutOrder{.orderByLevel = true}, mcToolpathPosData(), ramping, &paths,
                                 nullptr);
    save(group, "contourgroup.rec");
    mcProfileToolpathData profile;
    profile.SetPassDepths(depths);
    mcLeadData leads;
    leads.m_doLeadIn = true;
    leads.m_doLeadOut = true;
    leads.m_leadLength = 5.0;
    leads.m_overcutDistance = 5.0;
    // The contour group toolpath is already built and saved at this point, so the zigzag type
    // reaches the profile toolpath alone. Setting it earlier would give both seeds the same ramp.
    ramping.m_rampingType = mcRampingData::Zigzag;
    mcProfileToolpath cut("seed", std::make_unique<mcEndMillTool>(data), profile, ramping, leads, mcToolpathPosData(),
                          &paths, nullptr, mcProfileCutOptions{.tolerance = 0.001});
    save(cut, "profile.rec");
}

// Writes raw move buffers, the same moves inside stored toolpaths, a nested composite, and the
// position and simulation streams. The buffers are made in two passes with one lambda: the first,
// with a null buffer, adds up the length, and the second fills a buffer of exactly that size.
void ToolpathSeeds(const fs::path& folder)
{
    const kdArcSpan arc(gePoint3(10, 0, -1), gePoint3(20, 0, -1), 0.6);
    std::vector<gePoint3> scratch;
    mcToolpathPosData pos;
    // Both passes must take the same path through this lambda, since the first decides how much
    // memory the second may fill. Code that touches b directly therefore stands behind a test for
    // null, while the steps that advance the offset stand outside it.
    auto write = [&](uint8_t* b) {
        // The start record is written at offset 0, so the length returned is also the offset of
        // the next record.
        int32_t at = WritePointRecord(mrStart, 0, 0, 20, b, 0);
        mcMoveWriteCursor cursor{0, 0, 20, 0};
        // The link and retract writers return the new offset, so their result is assigned. The
        // record, span, dwell and drill bank writers return the length they wrote, so theirs is
        // added. Mixing the two up would leave a gap or overwrite earlier records.
        at = WriteLinkMoves(pos, cursor, {10, 0, -1, 0}, b, at);
        at += WriteArcSpan(arc, 10, 0, -1, 20, 0, -1, b, at, 0.01, scratch);
        at += WriteDwellRecord(20, 0, -1, 0.5, at, b);
        // The arc and dwell writers take plain coordinates and do not move the cursor. It is set
        // by hand to the arc's end, (20, 0, -1), so that the retract starts where the cut stopped.
        cursor = {20, 0, -1, 0};
        at = WriteRetractToSafeZ(pos, cursor, b, at);
        // Begin, two spindle records and end form one group and have to stay together in this
        // order. The records behind the group depend on the total length of these four calls.
        at += WriteDrillBankBegin(20, 0, 6, 20, 0, -3, 20, 0, 6, 2, 3, at, b);
        for (int i = 0; i < 2; ++i)
            at += WriteDrillBankSpindle(20, 0, 6, 20, 0, -3, 20, float(i), 6, 1.0, i, at, b);
        at += WriteDrillBankEnd(20, 0, 6, 20, 0, 6, at, b);
        // The line writer makes a 32-byte record. A rotary rapid carries two floats more, so the
        // size in the record's last four bytes is replaced and the floats are put behind it.
        at += WriteLineRecord(mrRotaryRapid, 20, 0, 6, 30, 0, 6, b, at);
        if (b) {
            const int32_t size = kRotaryRecordSize;
            const float a[2] = {0, 90};
            // The offset has already moved past the record, so at - 32 is its start and 28 bytes
            // further is its size field. In effect the last four bytes before the current offset
            // are rewritten.
            std::memcpy(b + at - 32 + 28, &size, 4);
            std::memcpy(b + at, a, 8);
        }
        // Counted in both passes. Inside the test above, the measuring pass would come out 8 bytes
        // short and the second pass would write past the end of the buffer.
        at += 8;
        // Treated like the rotary record: a 32-byte line record, its size field replaced, and then
        // an extension, this time of 32 zero bytes.
        at += WriteLineRecord(mrReserved5, 30, 0, 6, 30, 0, 6, b, at);
        if (b) {
            const int32_t size = kReserved5Size;
            std::memcpy(b + at - 32 + 28, &size, 4);
            std::memset(b + at, 0, 32);
        }
        at += 32;
        at += WritePointRecord(mrEnd, 30, 0, 6, b, at);
        return at;
    };
    // The first pass runs without memory and its result sizes the vector. The second pass repeats
    // the moves into it.
    std::vector<uint8_t> buffer(static_cast<size_t>(write(nullptr)));
    write(buffer.data());
    Save(folder / "moves.bin", buffer);
    // The same moves inside a whole stored toolpath.
    mcToolpath toolpath;
    // SetMoves takes ownership of an array, so the toolpath is given a copy and the vector stays
    // valid.
    std::unique_ptr<uint8_t[]> moves(new uint8_t[buffer.size()]);
    std::memcpy(moves.get(), buffer.data(), buffer.size());
    toolpath.SetMoves(std::move(moves), static_cast<int32_t>(buffer.size()));
    toolpath.SetNotes("seed");
    MemoryArchiveStream stored;
    {
        Archive ar(stored, Archive::Store);
        ar.WriteObject(&toolpath);
    }
    Save(folder / "toolpath.rec", stored.Bytes());
    // A composite holding a toolpath of two runs and a composite of one.
    auto runs = [](float x) {
        // Makes a toolpath of two separate runs, one starting at x and the other at x + 30. Each
        // run goes down to -1, cuts 10 along X and comes back up to 5. With x = 50 the cuts go
        // from 50 to 60 and from 80 to 90.
        auto write = [x](uint8_t* b) {
            int32_t at = WritePointRecord(mrStart, 0, 0, 20, b, 0);
            for (float dx : {0.0f, 30.0f}) {
                at += WriteLineRecord(mrRapid, 0, 0, 20, x + dx, 0, 5, b, at);
                at += WritePointRecord(mrRunStart, x + dx, 0, 5, b, at);
                at += WriteLineRecord(mrPlunge, x + dx, 0, 5, x + dx, 0, -1, b, at);
                at += WriteLineRecord(mrFeed, x + dx, 0, -1, x + dx + 10, 0, -1, b, at);
                at += WriteLineRecord(mrRetract, x + dx + 10, 0, -1, x + dx + 10, 0, 5, b, at);
                at += WritePointRecord(mrRunEnd, x + dx + 10, 0, 5, b, at);
            }
            at += WritePointRecord(mrEnd, 0, 0, 20, b, at);
            return at;
        };
        // The same two passes as for the buffer above: measure with null, allocate, then fill.
        const int32_t length = write(nullptr);
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(length)]);
        write(bytes.get());
        auto child = std::make_unique<mcToolpath>("runs", nullptr, mcToolpathPosData(), nullptr);
        child->SetMoves(std::move(bytes), length);
        return child;
    };
    // The outer composite owns a plain toolpath and an inner composite with a toolpath of its own,
    // so reading it back takes two levels of nesting. The different x values keep the two children
    // apart in the stored bytes.
    mcCompositeToolpath composite;
    composite.AddToolpath(runs(50));
    auto inner = std::make_unique<mcCompositeToolpath>();
    inner->AddToolpath(runs(0));
    composite.AddToolpath(std::move(inner));
    MemoryArchiveStream storedComposite;
    {
        Archive ar(storedComposite, Archive::Store);
        ar.WriteObject(&composite);
    }
    Save(folder / "composite.rec", storedComposite.Bytes());
    KindSeeds(folder);
    // The shortest complete buffer: a start record and an end record of 32 bytes each, with no
    // move between them. The second offset is given outright because the record length is known
    // here.
    std::vector<uint8_t> empty(64);
    WritePointRecord(mrStart, 0, 0, 0, empty.data(), 0);
    WritePointRecord(mrEnd, 0, 0, 0, empty.data(), 32);
    Save(folder / "empty.bin", empty);
    // The job's position-data and simulation streams.
    MemoryArchiveStream position;
    {
        // This call and the simulation call below take nothing but the archive. They write
        // settings held outside this function, as those stand at the moment of the call.
        Archive ar(position, Archive::Store);
        SerializePositionDefaults(ar);
    }
    Save(folder / "toolpath-pos-data.bin", position.Bytes());
    MemoryArchiveStream simulation;
    {
        Archive ar(simulation, Archive::Store);
        mcSimulationController::Serialize(ar);
    }
    Save(folder / "simulation.bin", simulation.Bytes());
}

// A drilling toolpath as the drilling form makes it: pecked holes with dwells, and one hole at the
// safe height that is visited but not drilled.
void DrillingSeeds(const fs::path& folder)
{
    // The home position is set before the holes are listed. The middle hole takes its height from
    // pos.GetSafeZ() and not from a number, so it stays exactly at that height if the default
    // changes.
    mcToolpathPosData pos;
    pos.SetHome(0, 0, 20);
    const std::vector<gePoint3> holes = {gePoint3(5, 5, -10), gePoint3(20, 5, pos.GetSafeZ()), gePoint3(35, 5, -4)};
    mcDrillingToolpath toolpath("Drill", nullptr, holes, pos, 0.0, 3.0, 2.0, 1.0, false, 0.5, nullptr);
    MemoryArchiveStream stored;
    {
        Archive ar(stored, Archive::Store);
        ar.WriteObject(&toolpath);
    }
    Save(folder / "drilling.rec", stored.Bytes());
}

// Stands in for the packer for the length of one write. It touches none of its outputs and returns
// a nonzero result, on which the bitmap writes its picture plain. The parameter list has to match
// kcCadBitmap::Compressor exactly, since the function is installed by its address.
int FailingCompressor(uint8_t*, size_t*, const LzmaPiece*, size_t, uint8_t*, size_t*, int, unsigned, int, int, int, int,
                      int)
{
    return 2;
}

// Calls Serialize directly, without WriteObject. The bitmap is not const because writing can leave
// a packed form kept inside it, so the order of calls on one bitmap matters.
std::vector<uint8_t> BitmapRecord(kcCadBitmap& bitmap)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    bitmap.Serialize(ar);
    return stream.Bytes();
}

// Bitmap records: a packed picture with transparency, the same written plain, and no picture.
void BitmapSeeds(const fs::path& folder)
{
    // A picture of 12 x 7 pixels whose index is x * 20 + y. The largest is 11 * 20 + 6 = 226,
    // which fits in a byte, and index 0 occurs once, at (0,0). As index 0 is the transparent one,
    // exactly one pixel is transparent.
    auto image = std::make_unique<KorvaneImage>(12, 7, 8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            image->SetPixelIndex(x, y, static_cast<uint8_t>(x * 20 + y));
    image->SetTransIndex(0);
    kcCadBitmap bitmap(std::move(image), {1, 2}, 24, 14, "seed.png");
    // Plain first: once packed, the bitmap writes its kept form again without calling the packer.
    const kcCadBitmap::Compressor saved = kcCadBitmap::SetCompressor(&FailingCompressor);
    Save(folder / "plain.bin", BitmapRecord(bitmap));
    kcCadBitmap::SetCompressor(saved);
    Save(folder / "packed.bin", BitmapRecord(bitmap));
    kcCadBitmap empty;
    Save(folder / "empty.bin", BitmapRecord(empty));
}

} // namespace

// A job's components: a master with an instance of it inside a group, a second instance at the top
// and a texture with a tiler, a blend and a mask.
void FillManager(KorvaneModelManager& manager)
{
    // ModelManagerSeeds casts the second of the top-level nodes to an instance and uses the result
    // at once. The instance added at the top must therefore stay between the group and the
    // texture.
    auto grid = std::make_unique<cmMeshModel>(6, 5, 6.0, 5.0);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            grid->SetHeight(c, r, float(c + r));
    auto master = std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::MergeHeighest, "Master");
    // Taken before the move, which leaves the local pointer null. Both instances name their master
    // by this id.
    const GUID masterId = master->GetId();
    manager.AddMasterModel(std::move(master));
    auto group = std::make_unique<cmGroupNode>("Group");
    const GUID groupId = group->GetId();
    manager.AddNode(std::move(group), true, GUID::Null());
    manager.AddNode(std::make_unique<cmInstanceNode>(masterId, nullptr, &manager), true, groupId);
    manager.AddNode(std::make_unique<cmInstanceNode>(masterId, nullptr, &manager), true, GUID::Null());
    // A flat tile of 3 x 3 at height 1.5 for a texture rectangle of 9 x 9, which has room for
    // three tiles each way.
    auto tile = std::make_unique<cmMeshModel>(3, 3, 3.0, 3.0);
    tile->Reset(1.5f);
    auto texture = std::make_unique<cmTextureNode>(std::move(tile), geBox2(gePoint2(0, 0), gePoint2(9, 9)),
                                                   cmCombineMode::Add, "Texture");
    texture->SetReferencePoints({0, 0}, {0, 1}, {1, 0});
    // The tiler gets a plain pointer to the texture and is then handed to that same texture, so
    // the two refer to each other and the texture is the owner. The tiled grid is built after the
    // brick offset is set and before the tiler is handed over.
    auto tiler = std::make_unique<cmTextureTiler>(texture.get());
    tiler->SetBrickOffset(1.0);
    tiler->BuildTiledGrid();
    texture->SetMapper(std::move(tiler));
    texture->SetBlend(std::make_unique<cmBlendFromCentre>());
    texture->SetBlendOn(true);
    // A mask of 9 x 3 with a single pixel set at (2,1). The identity matrix places it without any
    // shift or scale.
    utMonoBitmap mask;
    InitMonoBitmap(mask, 9, 3);
    mask.Set(2, 1);
    texture->SetMask(mask, geMatrix3::identity());
    manager.AddNode(std::move(texture), true, GUID::Null());
}

// Puts the byte that picks the reader in front of the stored bytes. In ModelManagerSeeds 0 goes
// with a whole manager, and 1 and 2 with the copy form.
std::vector<uint8_t> Tagged(uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out{reader};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The component classes are registered before any of them is made or stored. One filled manager
// then serves for three layouts: as it writes itself, field by field with reliefs, and in the form
// used for copying.
void ModelManagerSeeds(const fs::path& folder)
{
    RegisterComponentClasses();
    KorvaneModelManager manager;
    FillManager(manager);
    {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        manager.Serialize(ar);
        Save(folder / "manager", Tagged(0, stream.Bytes()));
    }
    {
        // The manager's fields written by hand to carry a relief, which only a job can make.
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        // The qualified call writes the tree part alone, and the lines after it supply the
        // manager's own fields. Their order and types have to follow what the manager's Serialize
        // writes, so a change there has to be repeated here.
        manager.cmModelTree::Serialize(ar);
        rlfDrawableRelief relief(4, 3, 8.0, 6.0);
        relief.Reset(0.5f);
        ar << int32_t(5);
        // The same relief is written twice, so the archive meets a repeated object in the middle
        // of the manager's fields.
        ar.WriteObject(&relief);
        ar.WriteObject(&relief);
        // The operator is chosen by the type of each value, and with it the number of bytes
        // written. The casts and the std::string are therefore part of the format: a plain literal
        // could store a different width.
        ar << 1.25 << std::string("wood.png") << uint32_t(0x14C8C8);
        Save(folder / "manager-reliefs", Tagged(0, stream.Bytes()));
    }
    {
        // The copy form: version 2, metric, a texture among the nodes, then the nodes and masters.
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        // The first count is taken from the root group and must match the number of nodes written
        // below. The second, 1, stands for the single master written at the end.
        ar << uint32_t(2) << uint8_t(1) << uint8_t(1) << uint32_t(manager.GetRoot().GetCount()) << uint32_t(1);
        std::vector<cmObjectNode*> nodes;
        cmGroupNode::Position position = manager.GetRoot().GetHeadPosition();
        while (cmObjectNode* node = manager.GetRoot().GetNext(position))
            nodes.push_back(node);
        // A node's parent is cleared while it is written and put back afterwards, so the stored
        // node names no parent and the manager's tree is the same after the loop as before it.
        for (cmObjectNode* node : nodes) {
            cmGroupNode* parent = node->GetParent();
            node->SetParent(nullptr);
            ar.WriteObject(node);
            node->SetParent(parent);
        }
        // Relies on the top-level order made by FillManager: the second node is an instance, and
        // its master is the one object that follows the nodes.
        auto* instance = dynamic_cast<cmInstanceNode*>(nodes[1]);
        ar.WriteObject(manager.GetMaster(instance->GetMasterId()));
        Save(folder / "copy", Tagged(1, stream.Bytes()));
        // The same bytes are saved again behind another reader byte, so one copied block seeds
        // both ways of taking it in.
        Save(folder / "copy-keep", Tagged(2, stream.Bytes()));
    }
}

// Blocks the job document's copy writes, each behind the paste's flags byte: vectors alone, a
// component's preview with a vector, and vectors copied in an inch job.
void ClipboardSeeds(const fs::path& folder)
{
    // Builds one job and copies different selections from it. A seed is saved straight after its
    // copy, because the block is read from the job at that moment and the next copy replaces it.
    RegisterDocumentClasses();
    clipboardtest::ClipboardJob job;
    kcCadObject* square = job.AddSquare(10, 10);
    kcCadObject* other = job.AddSquare(20, 10);
    kcCadObject* preview = job.AddComponent("A", 40, 40);
    // Puts the paste flags in front of the block the job currently holds. It does no copying
    // itself, so calling it twice after one copy gives the same block under different flags, as
    // for the two component seeds.
    const auto save = [&](const char* name, uint8_t flags) {
        std::vector<uint8_t> bytes{flags};
        const std::vector<uint8_t> block = job.ClipboardBlock();
        bytes.insert(bytes.end(), block.begin(), block.end());
        Save(folder / name, bytes);
    };
    kcCadObjectList vectors(false);
    vectors.AddTail(square);
    vectors.AddTail(other);
    if (job.document->CopyToClipboard(&vectors))
        save("vectors", 0);
    kcCadObjectList mixed(false);
    mixed.AddTail(square);
    // The component's preview may be missing. The list then holds the square alone and the copy is
    // still made.
    if (preview)
        mixed.AddTail(preview);
    if (job.document->CopyToClipboard(&mixed)) {
        save("component", 2);
        save("component-own-layers", 3);
    }
    // The unit setting is shared by the whole program, not held by the job. It is switched to
    // inches just for this copy and set back to metric, which the seed functions after this one
    // expect.
    SetMetric(false);
    if (job.document->CopyToClipboard(&vectors))
        save("vectors-inch", 1);
    SetMetric(true);
}

// Depth-camera captures as the frames write them: both depth frames and a picture, a single-frame
// capture, and a picture alone.
void KinectSeeds(const fs::path& folder)
{
    RegisterImportServices();
    // The first frame has 12 readings for 4 x 3 and the second has 6 for 3 x 2. The number of
    // readings has to match width x height in both.
    KinectDepthData first({500, 600, 700, 2047, 800, 900, 1000, 1084, 300, 400, 450, 480}, 4, 3, 0x1234);
    KinectDepthData second({100, 200, 300, 400, 500, 600}, 3, 2);
    // Three bytes for each of 4 x 3 pixels makes 36, all of the same middle grey.
    KinectImageData picture(std::vector<uint8_t>(4 * 3 * 3, 128), 4, 3);
    // Builds a file from the identifier record and whichever parts are asked for. The records are
    // given pointers to the frames and the picture, which outlive the file because they are
    // declared outside the lambda.
    const auto save = [&](const char* name, bool withFirst, bool withSecond, bool withPicture) {
        tfTaggedFile file;
        file.Add(std::make_unique<tfFileIdentifierRecord>());
        if (withFirst)
            file.Add(std::make_unique<tfKinectDepthDataRecord>(&first, 0));
        if (withSecond)
            file.Add(std::make_unique<tfKinectDepthDataRecord>(&second, 1));
        if (withPicture)
            file.Add(std::make_unique<tfKinectImageDataRecord>(&picture));
        tfMemoryIO out;
        file.WriteAll(&out);
        Save(folder / name, out.Bytes());
    };
    save("both-frames-and-picture.kkinect", true, true, true);
    // The single frame is the second one, stored under its own index 1 with no frame 0 before it.
    // A reader can't assume that the first depth record has index 0.
    save("single-frame.kkinect", false, true, false);
    save("picture-only.kkinect", false, false, true);
}

// Images for the tracer: a ring one pixel wide (also at half resolution), two blocks
// touching at a corner, a thick ring with its hole, and three indices side by side.
void TracingSeeds(const fs::path& folder)
{
    using tracingtest::EncodeTracingInput;
    // Turns drawn rows into one index for each pixel: a dot gives 0 and a digit its own value, so
    // ".1.1." becomes 0, 1, 0, 1, 0. The rows must add up to the width and height passed along
    // with them, for instance five rows of five for the ring.
    const auto picture = [](std::initializer_list<const char*> rows) {
        std::vector<uint8_t> pixels;
        for (const char* row : rows)
            for (const char* c = row; *c; ++c)
                pixels.push_back(uint8_t(*c == '.' ? 0 : *c - '0'));
        return pixels;
    };
    Save(folder / "ring", EncodeTracingInput(5, 5, 1 << 1, picture({".....", ".111.", ".1.1.", ".111.", "....."})));
    // The options are packed into one number. Shifts bind more tightly than the bar, so this is 1
    // | 2 = 3: the ring's options with the lowest bit added, which asks for half resolution.
    Save(folder / "ring-half-resolution",
         EncodeTracingInput(5, 5, 1 | 1 << 1, picture({".....", ".111.", ".1.1.", ".111.", "....."})));
    Save(folder / "corner-blocks",
         EncodeTracingInput(6, 6, 1 << 1, picture({"......", ".11...", ".11...", "...11.", "...11.", "......"})));
    // 4 << 3 puts the minimum area of 4 above the lower options, giving 2 | 32 = 34. The hole in
    // this ring is two by two pixels, so its area is that same 4.
    Save(folder / "thick-ring-min-area-4",
         EncodeTracingInput(8, 8, 1 << 1 | 4 << 3,
                            picture({"........", ".111111.", ".111111.", ".11..11.", ".11..11.", ".111111.", ".111111.",
                                     "........"})));
    // Three indices meet here without any background pixel between them, and the last row breaks
    // the columns so that the borders are not all straight lines.
    Save(folder / "three-indices", EncodeTracingInput(6, 3, 2 << 1, picture({"112233", "112233", "333222"})));
}

// Depth frames and colour pictures as the capture wizard hands them over: a landscape and a
// portrait depth frame with readings near and beyond the camera's range, one without any reading,
// a fitted 64 x 48 frame in an inch job, and colour pictures of several colours and of one.
void DepthFrameSeeds(const fs::path& folder)
{
    using depthframetest::EncodeDepthFrameInput;
    // Splits a 16-bit reading into two bytes, low byte first. A reading of 1084, which is 0x043C,
    // becomes 0x3C and then 0x04.
    const auto depth = [](std::initializer_list<uint16_t> raws) {
        std::vector<uint8_t> bytes;
        for (uint16_t raw : raws) {
            bytes.push_back(uint8_t(raw));
            bytes.push_back(uint8_t(raw >> 8));
        }
        return bytes;
    };
    // Twelve readings for 4 x 3 pixels. The values 1084 and 1085 stand side by side, and 0 and
    // 2047 are the extremes among the readings used here.
    Save(folder / "depth-4x3",
         EncodeDepthFrameInput(0, 4, 3, depth({0, 500, 800, 1084, 1085, 2047, 600, 700, 900, 1000, 300, 400})));
    Save(folder / "depth-portrait-3x4",
         EncodeDepthFrameInput(0, 3, 4, depth({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1050, 1080})));
    // All twelve readings are 2047, the value that stands for no reading, so there is no depth in
    // the frame to scale from.
    Save(folder / "depth-no-reading",
         EncodeDepthFrameInput(0, 4, 3,
                               depth({2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047})));
    // The options add 4 for a fitted frame and 2 for an inch job. Five readings are given for a
    // frame of 64 x 48, while the frames that are not fitted list one reading for each pixel.
    Save(folder / "depth-fitted-inch", EncodeDepthFrameInput(4 | 2, 64, 48, depth({450, 620, 2047, 880, 1100})));
    Save(
        folder / "colour-4x3",
        EncodeDepthFrameInput(1, 4, 3, {0,  0,  0,  255, 255, 255, 255, 0, 0, 0,   255, 0, 0, 0,   255, 128, 128, 128,
                                        10, 20, 30, 200, 100, 50,  1,   2, 3, 250, 250, 0, 0, 250, 250, 90,  90,  90}));
    // Option 1 marks a colour picture and 4 a fitted one, so three bytes, one colour, go with a
    // picture of 20 x 10.
    Save(folder / "colour-one-colour-fitted", EncodeDepthFrameInput(1 | 4, 20, 10, {120, 60, 30}));
}

// SVG drawings as the import's tests write them: two layers and a path, layers among other groups
// and nested ones, a label of the fuzz job's own layer, and a drawing without layers.
void SvgLayerSeeds(const fs::path& folder)
{
    using svgtest::Group;
    // Saves a drawing's text as it is, without a terminating zero, so the file is exactly what an
    // importer would read.
    const auto save = [&](const char* name, const std::string& text) {
        Save(folder / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    save("two-layers-and-a-path", svgtest::Drawing({{"Cut", "layer", svgtest::kSquarePath}, {"Engrave", "layer", ""}}));
    // The first group is no layer itself but holds one. The second has blanks around its label,
    // and the third an ampersand, which has a special meaning in XML.
    save("mixed-groups", svgtest::Drawing({{"Outer", "", "<g inkscape:groupmode=\"layer\" inkscape:label=\"In\"/>"},
                                           {" Cut ", "layer", "<circle r=\"3\"/>"},
                                           {"A & B", "layer", ""}}));
    // No group at all: the path is passed as the drawing's loose content.
    save("no-layers", svgtest::Drawing({}, svgtest::kSquarePath));
}

// The converter's tagged text: two pages of a stroke and a fill with a curve, a malformed line,
// paths outside any block.
void PostScriptTaggedSeeds(const fs::path& folder)
{
    const auto save = [&](const char* name, const std::string& text) {
        Save(folder / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    // The first page strokes a closed triangle. The second fills a closed shape made with a curve,
    // whose six numbers are two control points and the end point, and then an open path of one
    // line that is not closed before the block ends.
    save("two-pages", "<Page Number=\"1\">\n<ExtraJobInfo PageSize=\"612,792\">\n<Stroke>\n"
                      "<Path Type=\"Moveto\" Value=\"100,100\">\n<Path Type=\"Lineto\" Value=\"200,100\">\n"
                      "<Path Type=\"Lineto\" Value=\"150,200\">\n<Path Type=\"Close\">\n</Stroke>\n"
                      "<Page Number=\"2\">\n<Fill>\n<Path Type=\"Moveto\" Value=\"100,100\">\n"
                      "<Path Type=\"Curveto\" Value=\"150,200,250,200,300,100\">\n<Path Type=\"Close\">\n"
                      "<Path Type=\"Moveto\" Value=\"0,0\">\n<Path Type=\"Lineto\" Value=\"5,0\">\n</Fill>\n");
    // Differs from a regular block in the blank before the closing bracket of the Close line.
    save("malformed", "<Stroke>\n<Path Type=\"Moveto\" Value=\"1,1\">\n<Path Type=\"Lineto\" Value=\"2,2\">\n"
                      "<Path Type=\"Close\" >\n</Stroke>\n");
    // A path outside any stroke or fill, an image block without content, and a last line whose
    // quote is never closed.
    save("outside-blocks", "<Path Type=\"Moveto\" Value=\"0,0\">\n<ImageData>\n<EndImageData>\n\"open\n");
}

// Structured PostScript headers: boxes (one deferred), needed and supplied sets, a DOS EPS binary
// header, line ends of every kind.
void PostScriptHeaderSeeds(const fs::path& folder)
{
    const auto save = [&](const char* name, const std::string& text) {
        Save(folder / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    // The first bounding box is deferred with (atend) and the second has the numbers, so a reader
    // that stops at the first one finds no box. The same text is used again below behind a binary
    // header.
    const std::string header = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%BoundingBox: 0 0 100 50\n"
                               "%%DocumentProcSets: Pro\n%%IncludeResource: procset Adobe_Tail_Adobe_\n"
                               "%%DocumentSuppliedProcSets: Other\n%%EndComments\n0 0 moveto 1 1 lineto stroke\n";
    save("sets", header);
    // Line ends are carriage return and line feed here, and a blank line ends the header instead
    // of an end-of-comments line. The name "pro" is in lower case, unlike "Pro" above.
    save("crlf", "%!PS-Adobe-2.0\r\n%%BoundingBox: 1 2 3 4\r\n%%DocumentProcSets: pro\r\n\r\n");
    // The length of 8 is given because the literal contains zero bytes. Without it the string
    // would stop at the first of them and lose the last three bytes of the prefix.
    save("binary-eps", std::string("\xC5\xD0\xD3\xC6\x1E\0\0\0", 8) + header);
    // Lines end with a lone carriage return, and the supplied set differs from the needed one in
    // case only.
    save("supplied", "%!PS-Adobe-3.0\r%%DocumentProcSets: Mine\r%%DocumentSuppliedProcSets: MINE\r\r");
}

// The program's own post processors and small files in the shapes the reader's tests use.
void PostProcessorSeeds(const fs::path& folder)
{
    // Copies the installed post processors byte for byte. One that isn't found gives an empty path
    // and is left out, so the number of seeds depends on the installation.
    for (const char* name : {"Calvora RS-274 (mm)", "Calvora RS-274 (inch)", "Calvora Grbl (mm)"}) {
        const std::string path = mcOwnPostProcessorPath(name);
        if (path.empty())
            continue;
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Save(folder / (std::string(name) + ".pp"), bytes);
    }
    // The three settings each snippet starts with. They are kept in one place so that a snippet
    // shows just the part it is about.
    const std::string head = "POST_NAME = \"Test\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\n";
    // Each snippet exercises one area: line numbers, variables and rotary wrap, substitution, tape
    // splitting, blocks for several kinds of move, a body line without quotes, and a script
    // setting with no block behind it. The first counts 10, 20, 30 and so reaches its maximum at
    // the third line.
    const std::string snippets[] = {
        head +
            "LINE_NUMBER_START = 10\nLINE_NUMBER_INCREMENT = 10\nLINE_NUMBER_MAXIMUM = 30\nbegin FEED_MOVE\n\"N[N] X[X]\"\n",
        head + "VAR X_POSITION = [X|C|X|1,2|-1]\nROTARY_WRAP_Y = -A\nbegin FEED_MOVE\n\"G1 [X] [Y]\"\n",
        head +
            "SUBSTITUTE = \"([91])[93]\"\nbegin HEADER\n\"([TOOLPATH_NAME])\"\n\"([TOOLPATH_NOTES])\"\nbegin FEED_MOVE\n\"x\"\n",
        head +
            "TAPE_SPLITTING = 2000 10 %s_%03d.tap 1 YES\nSPINDLE_SPEED_RANGE = 0 100 0 20000\nbegin FEED_MOVE\n\"[S]\"\n",
        head + "begin FEED_RATE_CHANGE\n\"[F]\"\nbegin FEED_MOVE\n\"<!>stop\"\nbegin CW_ARC_MOVE\n\"G2 [I][J]\"\n"
               "begin CCW_ARC_MOVE\n\"G3 [I][J]\"\nbegin DWELL_MOVE\n\"G4 P[DWELL]\"\n",
        head + "begin FEED_MOVE\nG00 X[X] Y[Y]\n",
        head + "SCRIPT = \"x.lua\"\n",
    };
    int i = 0;
    // Numbered by position, snippet0 to snippet6. Adding at the end of the array keeps the
    // existing file names.
    for (const std::string& text : snippets)
        Save(folder / ("snippet" + std::to_string(i++) + ".pp"), std::vector<uint8_t>(text.begin(), text.end()));
}

// The job stream "ToolpathData": a list of two toolpaths with a tiling, an old list without a
// slot table, and an empty one.
void ToolpathManagerSeeds(const fs::path& folder)
{
    // Three records of 32 bytes fill the buffer exactly: start at 0, one feed at 32 and end at 64.
    // The offsets are written out, so another record needs a larger buffer and new offsets.
    std::vector<uint8_t> buffer(96);
    WritePointRecord(mrStart, 0, 0, 20, buffer.data(), 0);
    WriteLineRecord(mrFeed, 0, 0, -1, 50, 20, -1, buffer.data(), 32);
    WritePointRecord(mrEnd, 50, 20, 6, buffer.data(), 64);
    mcToolpathManager manager;
    // Each toolpath gets its own copy of the moves, since SetMoves takes ownership of the array.
    // The first name contains square brackets and the second is plain.
    for (const char* name : {"Profile [1]", "Pocket"}) {
        auto toolpath = std::make_unique<mcToolpath>();
        std::unique_ptr<uint8_t[]> moves(new uint8_t[buffer.size()]);
        std::memcpy(moves.get(), buffer.data(), buffer.size());
        toolpath->SetMoves(std::move(moves), static_cast<int32_t>(buffer.size()));
        toolpath->SetName(name);
        manager.Add(std::move(toolpath));
    }
    mcMaterialBlock block;
    block.SetBlock(true, 100, 40, 10, mcMaterialBlock::XYCentre, {0, 0}, mcMaterialBlock::ZSurface);
    // The job's material block is supplied through program-wide hooks, and this one refers to the
    // local block. The former hooks are put back right after the rebuild, before the block goes
    // out of scope; otherwise a later call would follow a reference to a dead object.
    const utJobHooks saved = InstallJobHooks({{}, [&] { return &block; }, {}});
    // Panels of 60 x 30 on a block of 100 x 40 give the list a tiling to store. This has to come
    // before the manager is serialized.
    manager.GetDicedPanelManager(true)->Rebuild(60, 30, 0, mcDicedBorders(1, 1, 1, 1, 2, 2));
    InstallJobHooks(saved);
    MemoryArchiveStream list;
    {
        Archive ar(list, Archive::Store);
        manager.Serialize(ar);
    }
    Save(folder / "manager.toolpathdata", list.Bytes());
    MemoryArchiveStream old;
    {
        Archive ar(old, Archive::Store);
        // The older layout is written by hand because the manager writes its current one. Two
        // numbers come first, then a single toolpath and a closing zero, with no slot table.
        ar << int32_t{1} << int32_t{1};
        ar.WriteObject(manager.GetToolpath(0));
        ar << int32_t{0};
    }
    Save(folder / "manager_v1.toolpathdata", old.Bytes());
    // A manager without toolpaths, written by the regular code, shows what an empty list looks
    // like in the current layout.
    mcToolpathManager none;
    MemoryArchiveStream empty;
    {
        Archive ar(empty, Archive::Store);
        none.Serialize(ar);
    }
    Save(folder / "manager_empty.toolpathdata", empty.Bytes());
}

// Template files as the save command writes them: a layer-bound toolpath, a group, and one whose
// geometry filter names a layer that a job may lack.
void TemplateSeeds(const fs::path& folder)
{
    // Messages raised while the templates are made go to a local recorder instead of the installed
    // handler. The former handler is put back at the end, before the recorder is destroyed.
    RecordingMessageHandler quiet;
    MessageHandler* savedHandler = InstallMessageHandler(&quiet);
    {
        mcToolpathManager manager;
        KorvaneCadDoc job(&manager);
        job.GetLayers().CreateDefaultLayer();
        auto layer = std::make_unique<kcCadLayer>("Letters");
        // A closed triangle: the last point repeats the first. That it is closed matters for the
        // third toolpath, whose filter selects closed contours.
        auto contour = std::make_unique<kdContour>(0, 0.001);
        contour->MoveTo2D({0, 0});
        contour->LineTo2D({10, 0});
        contour->LineTo2D({10, 10});
        contour->LineTo2D({0, 0});
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // Read before the object is moved into the layer. The toolpaths name their source by this
        // id and hold no pointer to it.
        const GUID objectId = object->GetId();
        layer->AddObject(std::move(object), true);
        job.GetLayers().AddLayer(std::move(layer), -1);
        const GUID group = GUID::Create();
        // Makes "Carve 0", "Carve 1" and "Filtered" with tools of 3, 4 and 5 mm. The first two
        // share a group id, and the third has a geometry filter instead. The save calls below
        // address them by these positions.
        for (int i = 0; i < 3; ++i) {
            mcToolData data;
            data.m_inMM = true;
            data.m_diameter = 3.0 + i;
            auto sources = std::make_unique<keEntityGroup>();
            sources->AddGuid(objectId);
            auto toolpath = std::make_unique<mcToolpath>(i == 2 ? "Filtered" : "Carve " + std::to_string(i),
                                                         std::make_unique<mcEndMillTool>(data), mcToolpathPosData(),
                                                         std::move(sources));
            toolpath->SetString("EditingDialog", "ChamfrelFlatToolpathDialog");
            toolpath->SetActiveSheet(0);
            if (i < 2)
                toolpath->SetGroupId(group);
            if (i == 2) {
                kcGeometryFilter filter;
                filter.filterUsed = true;
                filter.selectClosed = true;
                // "Letters" is the layer added to this job above, while "Gone" exists nowhere in
                // it. The filter thus names one layer that can be found and one that can't.
                filter.layerNames = {"Letters", "Gone"};
                filter.WriteParameters(&toolpath->GetParameters());
            }
            manager.Add(std::move(toolpath));
        }
        // The templates are written by path and not through Save, so the folder has to be there
        // first.
        fs::create_directories(folder);
        manager.SaveToolpathTemplate((folder / "one.ToolpathTemplate").string(), false, manager.GetToolpath(0));
        // With no toolpath named, the whole list goes into the template. The calls before and
        // after it name the one toolpath to save.
        manager.SaveToolpathTemplate((folder / "all.ToolpathTemplate").string(), false, nullptr);
        manager.SaveToolpathTemplate((folder / "filtered.ToolpathTemplate").string(), false, manager.GetToolpath(2));
        // The job is declared after the manager and so is destroyed first. Emptying the manager
        // here removes the toolpaths while the job they were made for still exists.
        manager.RemoveAll();
    }
    InstallMessageHandler(savedHandler);
}

// STL files of a small tetrahedron as other programs write them: binary (also with a header that
// begins with "solid"), and ASCII in lower and upper case.
std::string StlBinary(const triIndexedTriMesh& mesh, const std::string& header)
{
    // Builds the binary layout: 80 bytes of header, a count of faces, then 50 bytes for each face,
    // made of a normal, three corners and a 16-bit field. The tetrahedron's four faces give 84 +
    // 200 = 284 bytes.
    std::string bytes = header;
    // Fills a short header up to 80 bytes with blanks and cuts a longer one, so the count is
    // always found at byte 80.
    bytes.resize(80, ' ');
    // Copies a value as it lies in memory. The format is little-endian, so this expects a
    // little-endian machine.
    const auto put = [&bytes](const void* value, size_t size) { bytes.append(static_cast<const char*>(value), size); };
    const uint32_t count = uint32_t(mesh.GetFaceCount());
    put(&count, 4);
    for (int32_t f = 0; f < mesh.GetFaceCount(); ++f) {
        const triFace& face = mesh.GetFaces()[f];
        put(face.normal, 12);
        for (int32_t index : face.v)
            put(&mesh.GetVertices()[size_t(index)], 12);
        const uint16_t attributes = 0;
        put(&attributes, 2);
    }
    return bytes;
}

// Writes the same faces as text. Corners are written out for each face, so a vertex shared by
// three faces appears three times, as the format has no index table.
std::string StlAscii(const triIndexedTriMesh& mesh, bool upper)
{
    std::string text = "solid tetra\n";
    char line[128];
    for (int32_t f = 0; f < mesh.GetFaceCount(); ++f) {
        const triFace& face = mesh.GetFaces()[f];
        // %g prints at most six significant digits, so three numbers and the words around them
        // stay well under the 128 characters of the buffer, and snprintf would cut the text at its
        // end in any case.
        std::snprintf(line, sizeof line, "  facet normal %g %g %g\n    outer loop\n", face.normal[0], face.normal[1],
                      face.normal[2]);
        text += line;
        for (int32_t index : face.v) {
            const triVertex& v = mesh.GetVertices()[size_t(index)];
            std::snprintf(line, sizeof line, "      vertex %g %g %g\n", v.x, v.y, v.z);
            text += line;
        }
        text += "    endloop\n  endfacet\n";
    }
    text += "endsolid tetra\n";
    // Changes the whole text after it is complete, keywords and the name of the solid alike. The
    // cast is needed because toupper is undefined for a negative char.
    if (upper)
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Builds one tetrahedron and saves it in several file forms, so that the readers of the different
// formats start from the same shape.
void StlSeeds(const fs::path& folder)
{
    triIndexedTriMesh mesh(4, 4);
    const triVertex corners[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    std::copy(std::begin(corners), std::end(corners), mesh.GetVertices().GetData());
    // The corners of each face are ordered so that the right-hand rule points out of the solid.
    // For the bottom face 0, 2, 1 the product of the edges (0,10,0) and (10,0,0) points down along
    // -Z.
    const int32_t faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (int f = 0; f < 4; ++f)
        mesh.GetFaces()[f] = triFace{{faces[f][0], faces[f][1], faces[f][2]}, {0, 0, 0}};
    // The faces are created with zero normals, and both STL writers copy the normal from the face.
    // The normals therefore have to be computed before the first of them runs.
    mesh.ComputeFaceNormals();
    const auto save = [&folder](const char* name, const std::string& bytes) {
        Save(folder / name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    };
    save("tetra_binary.stl", StlBinary(mesh, "binary tetrahedron"));
    // The same tetrahedron as OFF, and a square pyramid whose base is one face of four corners.
    save("tetra.off", "OFF\n4 4 0\n0 0 0\n10 0 0\n0 10 0\n0 0 10\n3 0 2 1\n3 0 1 3\n3 1 2 3\n3 0 3 2\n");
    // Has a comment on its first line and a colour behind the indexes of the base face. The face
    // count of 5 takes in the four-cornered base and the four triangles.
    save("pyramid.off", "OFF # a comment\n5 5 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1\n4 0 3 2 1 255 0 0\n"
                        "3 0 1 4\n3 1 2 4\n3 2 3 4\n3 3 0 4\n");
    // The header starts with the word that opens an ASCII file, although the content is binary, so
    // a reader can't tell the two forms apart by that word alone.
    save("tetra_solid_header.stl", StlBinary(mesh, "solid tetrahedron"));
    save("tetra_ascii.stl", StlAscii(mesh, false));
    save("tetra_upper.stl", StlAscii(mesh, true));
}

// The 3DM reading script's output: a quad mesh object and a brep face's triangle mesh.
void Meshes3dmSeeds(const fs::path& folder)
{
    std::vector<uint8_t> bytes = {'C', '3', 'D', 'M'};
    // Appends a value's bytes as they lie in memory, so the type of the argument decides how many
    // are written: 4 for a count, 16 for a face of four indexes. It fits plain data without
    // pointers or padding.
    const auto put = [&bytes](const auto& value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    };
    put(int32_t(1));
    put(int32_t(1));
    // Writes one mesh: its origin, then the number of vertices and the vertices, then the number
    // of faces and the faces. Both counts come from the vectors and so can't disagree with what
    // follows them.
    const auto mesh = [&put](int32_t origin, const std::vector<triVertex>& vertices,
                             const std::vector<std::array<int32_t, 4>>& faces) {
        put(origin);
        put(uint32_t(vertices.size()));
        for (const triVertex& v : vertices)
            put(v);
        put(uint32_t(faces.size()));
        for (const auto& f : faces)
            put(f);
    };
    mesh(2, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    // A triangle is stored as a face of four indexes with the last one repeated, as in 0, 1, 2, 2.
    // The two triangles here make up the same kind of square that the first mesh stores as one
    // quad.
    mesh(1, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {{0, 1, 2, 2}, {0, 2, 3, 3}});
    Save(folder / "quad_and_brep.bin", bytes);
}

// Big-endian bytes of a font file.
struct FontBytes {
    std::vector<uint8_t> data;
    // Writes the low 16 bits of v, high byte first, and drops the rest. Negative numbers are cast
    // to uint16_t by the callers and come out in two's complement. Returning the object lets a
    // table's fields be chained in their order.
    FontBytes& u16(unsigned v)
    {
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // The high half goes first, so 0x00010000 is stored as 00 01 00 00.
    FontBytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // Adds n zero bytes at the end. It fills reserved or unused fields and pads tables to their
    // alignment.
    FontBytes& zeros(size_t n)
    {
        data.resize(data.size() + n);
        return *this;
    }
};

// The smallest TrueType font the text library reads: a box for glyph 0, an "A" with a quadratic
// curve, an empty space, the character map of both and a kerning pair of "A" with itself, with
// horizontal-header metrics only (no OS/2 table).
std::vector<uint8_t> TinyTrueTypeFont()
{
    // The font is built from the inside out: first the outlines together with their offsets, then
    // the small tables, and last the directory, which needs the length of each table. Several
    // numbers repeat facts of other tables, such as the three glyphs, so adding a glyph means
    // changing maxp, hhea, hmtx and cmap as well.
    struct Glyph {
        std::vector<std::vector<std::array<int, 3>>> contours; // x, y, on curve
    };
    const std::vector<Glyph> glyphs = {
        {{{{{50, 0, 1}}, {{450, 0, 1}}, {{450, 700, 1}}, {{50, 700, 1}}}}},
        {{{{{0, 0, 1}}, {{300, 700, 1}}, {{600, 0, 1}}, {{300, 200, 0}}}}},
        {},
    };
    FontBytes glyf;
    std::vector<unsigned> loca;
    for (const Glyph& g : glyphs) {
        // The short form of the offset table stores half of the byte offset, which the zero in the
        // second to last field of head announces. Each of the two outlines takes 34 bytes, so the
        // entries are 0, 17, 34 and 34.
        loca.push_back(static_cast<unsigned>(glyf.data.size() / 2));
        // A glyph without contours adds no bytes. Its offset equals the next one, which is how the
        // format marks an empty glyph such as the space.
        if (g.contours.empty())
            continue;
        glyf.u16(static_cast<unsigned>(g.contours.size())).u16(0).u16(0).u16(600).u16(700);
        unsigned last = 0;
        // The format wants the index of each contour's last point, counted through the whole
        // glyph. The sum runs on from contour to contour, so one contour of four points gives 3.
        for (const auto& c : g.contours)
            glyf.u16((last += static_cast<unsigned>(c.size())) - 1);
        glyf.u16(0); // no instructions
        // One flag byte for each point with just the on-curve bit set or clear. As the bits for
        // short and repeated coordinates stay zero, the coordinates below have to be full 16-bit
        // differences.
        for (const auto& c : g.contours)
            for (const auto& p : c)
                glyf.data.push_back(static_cast<uint8_t>(p[2]));
        // All x differences come first and then all y differences. The previous value starts at
        // zero for each axis and runs on across contours. The box's x values 50, 450, 450, 50
        // become 50, 400, 0 and -400.
        for (int axis = 0; axis < 2; ++axis) {
            int previous = 0;
            for (const auto& c : g.contours)
                for (const auto& p : c) {
                    glyf.u16(static_cast<uint16_t>(p[axis] - previous));
                    previous = p[axis];
                }
        }
        // Halved offsets can express even positions only, so an outline of odd length gets a
        // filling byte before the next one starts.
        if (glyf.data.size() % 2)
            glyf.data.push_back(0);
    }
    // One entry more than there are glyphs: the end of the last outline, from which its length is
    // worked out.
    loca.push_back(static_cast<unsigned>(glyf.data.size() / 2));

    FontBytes head, hhea, maxp, hmtx, locaTable, cmap, kern;
    // 0x5F0F3CF5 is the fixed magic number of the head table, and 1000 is the number of units to
    // the em, the scale of all coordinates and widths here. The 16 zero bytes stand for the two
    // dates.
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(1000).zeros(16);
    head.u16(0).u16(0).u16(600).u16(700).u16(0).u16(8).u16(2).u16(0).u16(0);
    // Gives the ascent of 800 and the descent of -200. The last field, 3, says how many width
    // entries hmtx has and must match it.
    hhea.u32(0x00010000).u16(800).u16(static_cast<uint16_t>(-200)).u16(0).u16(700).u16(0).u16(0).u16(600);
    hhea.u16(1).u16(0).u16(0).zeros(8).u16(0).u16(3);
    maxp.u32(0x00010000).u16(3).u16(8).u16(1).u16(0).u16(0).u16(2).zeros(16);
    // Pairs of advance width and left side bearing in glyph order: 500 and 50 for the box, 650 and
    // 0 for the "A", 300 and 0 for the space.
    hmtx.u16(500).u16(50).u16(650).u16(0).u16(300).u16(0);
    for (unsigned offset : loca)
        locaTable.u16(offset);
    // Format 4: space to glyph 2, "A" to glyph 1, and the closing segment.
    cmap.u16(0).u16(1).u16(3).u16(1).u32(12);
    // The length is 16 bytes of fixed fields and four 2-byte values for each of the three
    // segments, 40 in all. The next numbers are twice the segment count and the three search
    // values that follow from it.
    cmap.u16(4).u16(16 + 4 * 2 * 3).u16(0).u16(6).u16(4).u16(1).u16(2);
    cmap.u16(0x20).u16(0x41).u16(0xFFFF).u16(0);
    cmap.u16(0x20).u16(0x41).u16(0xFFFF);
    // The delta is added to the character code modulo 65536: 0x20 + (2 - 0x20) gives glyph 2, 0x41
    // + (1 - 0x41) gives glyph 1, and 0xFFFF + 1 wraps round to glyph 0.
    cmap.u16(static_cast<uint16_t>(2 - 0x20)).u16(static_cast<uint16_t>(1 - 0x41)).u16(1);
    cmap.u16(0).u16(0).u16(0);
    // The length of the subtable is its header of 6 bytes, 8 bytes of search fields and one pair
    // of 6 bytes, 20 together. The pair below brings glyph 1 closer to itself by 50 units.
    kern.u16(0).u16(1).u16(0).u16(6 + 8 + 6).u16(0x0001).u16(1).u16(6).u16(0).u16(0);
    kern.u16(1).u16(1).u16(static_cast<uint16_t>(-50));

    // The directory has to list its tables in ascending order of their tags, so a new table goes
    // in at its alphabetical place.
    const std::vector<std::pair<const char*, const FontBytes*>> tables = {
        {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head},      {"hhea", &hhea},
        {"hmtx", &hmtx}, {"kern", &kern}, {"loca", &locaTable}, {"maxp", &maxp}};
    FontBytes font;
    // The search fields belong to eight tables: 8 * 16 = 128, the base-2 logarithm 3, and a
    // remainder of 0. The count follows the list, but these three have to be changed by hand with
    // it.
    font.u32(0x00010000).u16(static_cast<unsigned>(tables.size())).u16(128).u16(3).u16(0);
    // Table data starts behind the 12-byte header and 16 bytes of directory for each table, at 140
    // for eight tables.
    size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, table] : tables) {
        font.data.insert(font.data.end(), tag, tag + 4);
        font.u32(0).u32(static_cast<uint32_t>(offset)).u32(static_cast<uint32_t>(table->data.size()));
        // Tables start on multiples of four, while the directory gives their true length. The head
        // table has 54 bytes and takes up 56.
        offset += (table->data.size() + 3) & ~size_t(3);
    }
    // Writes the tables in the same order and with the same rounding as the directory loop. If the
    // two loops differed, the offsets would point into the wrong table.
    for (const auto& entry : tables) {
        font.data.insert(font.data.end(), entry.second->data.begin(), entry.second->data.end());
        font.zeros(((entry.second->data.size() + 3) & ~size_t(3)) - entry.second->data.size());
    }
    return font.data;
}

// Writes seeds for four targets and so takes the corpus root instead of one folder. The built font
// comes first, because it needs nothing from the system; what follows depends on an installed
// font.
void TextSeeds(const fs::path& root)
{
    const std::vector<uint8_t> tiny = TinyTrueTypeFont();
    Save(root / "fuzz_fontfile" / "tiny.ttf", tiny);
    // Loads the font just saved, as a check that the tables above still fit together. A failure is
    // reported, but the seed stays and the run goes on.
    txtTtfFont tinyFont(txtLogFont::ForFace("Tiny", false, false), tiny.data(), tiny.size());
    if (tinyFont.HasFailed())
        std::fprintf(stderr, "fuzz_seeds: the tiny font does not load\n");
    // The rest is written with the system's DejaVu Sans, when it is there.
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    if (font.HasFailed()) {
        std::fprintf(stderr, "fuzz_seeds: DejaVu Sans missing (fonts-dejavu-core); text seeds left out\n");
        return;
    }
    font.SetSize(5.0);
    // The text has an empty line between two others, a line that begins with a blank, and the pair
    // "AV", which fonts commonly kern. The size has to be set before, as the block is laid out
    // with this font.
    txtBlock block(u"AV Wo\n\n 1 g", font, {1, 2}, {1, 0}, false);
    block.Transform(geMatrix3::rotation(20, {0, 0}));
    Save(root / "fuzz_textrecords" / "block", Stored({&block}));
    txtBlock vertical(u"Ti", font, {0, 0}, {0, -1}, true);
    vertical.SetJustification(txtBlock::Centre);
    // The second object is a line taken from the other block, so a text line is also stored on its
    // own and not just inside its block.
    Save(root / "fuzz_textrecords" / "vertical", Stored({&vertical, block.GetLine(0)}));

    const std::string description = Utf16ToUtf8(font.GetDescription());
    Save(root / "fuzz_fontdescription" / "dejavu", std::vector<uint8_t>(description.begin(), description.end()));
    // An older description written out by hand, since the call above gives the current form only.
    const std::string old = "2,1,Engraving,1.0000,0.001,1.2,0.3,1000.000000,1.0000,0,400,1,7,";
    Save(root / "fuzz_fontdescription" / "version2", std::vector<uint8_t>(old.begin(), old.end()));

    std::vector<uint8_t> outline;
    int32_t advance = 0;
    // One file for each character, named after it. The vector and the advance are reused, and a
    // character whose outline can't be had is passed over.
    for (char code : {'O', '1', 'g'})
        if (font.GetNativeOutline(code, outline, advance))
            Save(root / "fuzz_nativeoutline" / std::string(1, code), outline);
}

// Engraving fonts as the font writer makes them, as files and as their two streams' bytes.
void KorvaneFontSeeds(const fs::path& folder)
{
    // The font writes its files by path, so the folder is made here.
    fs::create_directories(folder);
    auto face = text_test::SmallFace("Small");
    if (!face->WriteFile((folder / "small.kfont").string()))
        std::fprintf(stderr, "fuzz_seeds: the small engraving font was not written\n");
    // The kerning pair is set after the first file is written and before the second, so the two
    // fonts differ in just that. The stream seed below is made from the kerned font.
    face->SetKerning(std::make_unique<txtKerningPairs>(std::vector<txtKerningPairs::Pair>{{'A', 'O', -3}}, 1.0));
    face->WriteFile((folder / "kerned.kfont").string());
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        // The version information goes before the glyph data in the one stream, and the target has
        // to read them back in this order.
        face->SerializeVersionInfo(ar);
        face->SerializeGlyphData(ar);
    }
    Save(folder / "streams", stream.Bytes());
}

// Text blocks with arc layouts: straight, on an arc, flipped, of two lines, and the layout alone.
void ArcTextSeeds(const fs::path& folder)
{
    // Uses the small engraving face of the tests, so these seeds don't depend on the fonts
    // installed. The blocks are laid out with this face, which has to outlive them.
    auto face = text_test::SmallFace("Small");
    face->SetSize(10.0);
    txtBlock straight(u"AOA O", *face, {0, 0}, {1, 0}, false);
    // The length of the straight base curve is set to the width of the text before the arc layout
    // is created from it. The bent block leaves this out and is given an arc instead.
    straight.SetStraightBaseCurveLength(straight.GetLine(0)->GetWidth());
    straight.CreateArcText();
    Save(folder / "straight", Stored({&straight}));
    txtBlock bent(u"AOAOA", *face, {0, 0}, {1, 0}, false);
    bent.CreateArcText();
    // After the arc's values are set, the base curve has to be rebuilt to follow them. The
    // rotation comes last and so acts on the finished layout.
    bent.GetArcText()->SetArc(30.0, {25, -30}, {25, 0});
    bent.GetArcText()->RebuildBaseCurve();
    bent.Transform(geMatrix3::rotation(15, {0, 0}));
    Save(folder / "bent", Stored({&bent, bent.GetArcText()}));
    txtBlock flipped(u"OAO\nAA", *face, {0, 0}, {1, 0}, false);
    flipped.SetStraightBaseCurveLength(flipped.GetLine(0)->GetWidth());
    flipped.CreateArcText();
    flipped.GetArcText()->Flip();
    Save(folder / "flipped", Stored({&flipped}));
}

// A kind byte and then a record alone, as the text variables' and constraints' targets read them.
std::vector<uint8_t> KindAndRecord(uint8_t kind, SerialObject& record)
{
    // Calls the record's Serialize directly and puts the kind in front. Callers use kinds from 1
    // up, as 0 is what KindAndObjects writes for objects stored with WriteObject.
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        record.Serialize(ar);
    }
    std::vector<uint8_t> bytes{kind};
    const std::vector<uint8_t>& rest = stream.Bytes();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// The counterpart of KindAndRecord for whole objects: kind 0, and then the list as Stored writes
// it.
std::vector<uint8_t> KindAndObjects(const std::vector<const SerialObject*>& objects)
{
    std::vector<uint8_t> bytes{0};
    const std::vector<uint8_t> rest = Stored(objects);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Plate production's data files and field records, as the dialog writes them.
void PlateDataSeeds(const fs::path& folder)
{
    // Kind 0 leads a data file and kind 1 a field record. The text is taken as raw bytes, so it
    // may hold characters that are not valid UTF-8.
    auto kindAnd = [](uint8_t kind, std::string_view text) {
        std::vector<uint8_t> bytes{kind};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    };
    Save(folder / "datafile", kindAnd(0, "Name,Number\r\nAnna,1\r\nBen,2\r\n"));
    // The bytes 0xE9 and 0xF6 are accented letters in Windows-1252 and not valid UTF-8 where they
    // stand. This file also uses semicolons and bare line feeds, unlike the one above.
    Save(folder / "datafile-1252", kindAnd(0, "Name;City\nJos\xe9;K\xf6ln\n"));
    // Built with true because its variables come from new and are left to the list. In
    // TextLayoutAndVariableSeeds the list is built with false, as its variables are locals.
    txtVariableList variables(true);
    auto* name = new txtVariable("Name", GUID{}, txtPosition(), txtPosition());
    name->SetDataColumn(0);
    auto* counter = new txtVariable("No", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter);
    counter->SetMinimumDigits(5);
    counter->SetStartAndIncrement(100, 5);
    variables.Add(name);
    variables.Add(counter);
    Save(folder / "fielddata", kindAnd(1, WriteFieldData(variables)));
}

void TextLayoutAndVariableSeeds(const fs::path& root)
{
    // The same constraints are stored in both forms, once as an object behind kind 0 and once as a
    // bare record behind kind 1.
    txtConstraints constraints(2, 1, 3, 1);
    Save(root / "fuzz_textconstraints" / "object", KindAndObjects({&constraints}));
    Save(root / "fuzz_textconstraints" / "record", KindAndRecord(1, constraints));

    const fs::path variables = root / "fuzz_textvariables";
    txtPosition position(1, 2, 3);
    Save(variables / "position", KindAndRecord(1, position));
    // The id starts as zeros and gets one fixed field instead of coming from GUID::Create(), so
    // these seeds hold the same id on each run.
    GUID blockId{};
    blockId.Data1 = 0x6b5a4f31;
    txtVariable counter("CITY", blockId, {0, 1, 0}, {0, 1, 7}, txtVariable::Counter);
    counter.SetMinimumDigits(3);
    counter.SetDecimals(2);
    counter.SetDataColumn(1);
    Save(variables / "variable", KindAndRecord(2, counter));
    // Both variables live on the stack, so the list is built with false and must not delete them.
    // It holds pointers to them, which is why they are declared in this same function.
    txtVariableList list(false);
    txtVariable name("NAME", blockId, {0, 0, 0}, {0, 0, 7});
    list.Add(&counter);
    list.Add(&name);
    Save(variables / "list", KindAndRecord(3, list));
    plTextData data;
    // The separator is set before the lines are added, as they are written with semicolons. The
    // second line has four fields under two headings, the third of them empty.
    data.SetSeparator(plTextData::Semicolon, '|');
    data.SetFirstLineIsHeadings(true);
    data.AddLine("Name;City");
    data.AddLine("Ann;Oslo;;x");
    Save(variables / "textdata", KindAndRecord(4, data));
    plTextLine line("a,,b", plTextData::Comma, '|');
    Save(variables / "textline", KindAndRecord(5, line));
    // Four objects of different classes in one archive. The list refers to the variables, which
    // are not passed as objects of their own.
    Save(variables / "objects", KindAndObjects({&list, &data, &line, &position}));
}

// Jobs the program writes: a whole job file (the drawing, a component, toolpaths), its "Version"
// and "DocumentData" streams, and a 2D job's version record.
// A seed of the job file's target: the reader's byte, then its input.
void SaveForReader(const fs::path& file, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    // Does what Save does, with one byte in front that tells the target which reader to use. The
    // byte is written straight to the file, so the job's bytes need no second copy. It is not part
    // of the format behind it, and other programs can't open the seed as it stands.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a small job and saves it through the program's own writer into a scratch folder, then
// reads the files back to put the reader byte in front. Byte 0 goes with a whole job file, 1 with
// a version stream and 2 with the document data.
void JobFileSeeds(const fs::path& folder)
{
    RegisterView2dClasses();
    mcMaterialBlock block;
    block.SetBlock(true, 120, 80, 12, 0, {0, 0}, 0);
    // The hooks refer to the local block and are installed for the whole program. They are reset
    // at the end of this function, after the last document is gone and while the block still
    // exists.
    InstallJobHooks({{}, [&block] { return &block; }, [&block] { return &block; }});
    const fs::path scratch = System::MakeTemporaryFolder("calvora-jobseeds-");
    {
        // The document is given a pointer to the manager, so the manager is declared first and
        // destroyed last.
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        auto layer = std::make_unique<kcCadLayer>("Layer 1");
        // The plain pointer is kept because the layer list becomes the owner. It is needed to make
        // the layer active and to add the outline.
        kcCadLayer* vectors = layer.get();
        document.GetLayers().AddLayer(std::move(layer), -1);
        document.GetLayers().SetActiveLayer(vectors);
        auto contour = std::make_unique<kdContour>(-1, 0.001);
        contour->AddLine2D({10, 10}, {50, 10}, kdSpan::TypeLine);
        contour->AddLine2D({50, 10}, {30, 40}, kdSpan::TypeLine);
        contour->AddLine2D({30, 40}, {10, 10}, kdSpan::TypeLine);
        vectors->AddObject(std::make_unique<kcCadContour>(std::move(contour)), false);
        KorvaneModelManager* models = document.GetModelManager();
        // The component is added just when a working model can be made. Without one the job is
        // still saved, with its drawing and toolpath alone.
        if (models->CreateWorkingModel(2000, false, false)) {
            std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
            // The copy starts without any heights, and a patch of 10 x 10 points gets values from
            // 0.4 to 2.2. The component therefore covers a part of the model and leaves the rest
            // empty.
            relief->Reset(utFloatGrid::NoValue);
            for (int r = 2; r < 12; ++r)
                for (int c = 2; c < 12; ++c)
                    relief->SetHeight(c, r, float(c + r) * 0.1f);
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Seed", false, nullptr, true, false);
        }
        manager.Add(std::make_unique<mcToolpath>());
        // Saves the one document twice, as a job with a model and as a flat one without. The last
        // value of the tuple also decides whether the file is used for the merge target.
        for (const auto& [name, product, model] :
             {std::tuple{"job.kjb3d", "Calvora", true}, std::tuple{"flat.kjb", "Chamfrel Pro", false}}) {
            const fs::path path = scratch / name;
            if (document.SaveJobFile(path.string(), product, model, true)) {
                std::ifstream in(path, std::ios::binary);
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                 std::istreambuf_iterator<char>());
                SaveForReader(folder / name, 0, bytes);
                // The same job read into another one: its vectors merged (0), its relief as a
                // component (1).
                if (model) {
                    // The merge target's folder lies beside this one, so it is reached through the
                    // parent. Its leading byte is an option of that target and not the reader
                    // number used in this folder.
                    SaveForReader(folder.parent_path() / "fuzz_jobmerge" / "vectors.kjb3d", 0, bytes);
                    SaveForReader(folder.parent_path() / "fuzz_jobmerge" / "component.kjb3d", 1, bytes);
                }
            }
            MemoryArchiveStream version;
            Archive ar(version, Archive::Store);
            kcdVersionRecord unused;
            // The version stream is written without the job file around it, so this seed is made
            // even if saving the job failed above.
            document.SerializeVersionInfo(ar, unused, product);
            SaveForReader(folder / (std::string(name) + ".version"), 1, version.Bytes());
        }
        MemoryArchiveStream data;
        Archive ar(data, Archive::Store);
        int32_t version = 0;
        document.DoSerialize(ar, version);
        SaveForReader(folder / "documentdata", 2, data.Bytes());
    }
    {
        // The example job: text, a component made from a selection, the full set of streams.
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        samplejob::PreviewView view(document);
        std::string error;
        const fs::path path = scratch / "example.kjb3d";
        // The example has to be built before it can be saved, and a failure of either step leads
        // to the message below. The preview view is declared after the document and so is gone
        // before it.
        if (samplejob::Build(document, error) && document.SaveJobFile(path.string(), "Calvora", true, true)) {
            std::ifstream in(path, std::ios::binary);
            SaveForReader(folder / "example.kjb3d", 0,
                          std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        } else {
            std::fprintf(stderr, "fuzz_seeds: the example job gives no seed: %s\n", error.c_str());
        }
    }
    // Takes the hooks away before the block they refer to is destroyed.
    InstallJobHooks({});
    std::error_code error;
    // The error code overload does not throw if something in the scratch folder can't be removed;
    // the seeds are already written by then.
    fs::remove_all(scratch, error);
}

// Older machining model and photo-carving files as the fixtures of the tests write them: the
// whole file, and one without its toolpaths.
void OlderFileSeeds(const fs::path& root)
{
    // The writers of the older formats create their files by path, so both target folders are made
    // here. One block and one toolpath serve all four files.
    mcMaterialBlock block;
    block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
    const auto toolpath = olderfiles::CarvingToolpath("Finish");
    fs::create_directories(root / "fuzz_k3d");
    olderfiles::WriteCompound(root / "fuzz_k3d" / "model.k3d", olderfiles::K3dStreams(block, *toolpath));
    olderfiles::WriteCompound(root / "fuzz_k3d" / "count3.k3d", olderfiles::K3dStreams(block, *toolpath, 3));
    KorvaneImage photo(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            photo.SetPixelColor(x, y, {uint8_t(x * 60), uint8_t(y * 60), 90, 0});
    // The mask has no value in its first row and 1 in the others, so both covered and empty cells
    // occur in it.
    const auto mask =
        olderfiles::Relief(4, 4, 4, 4, 0, 0, [](int, int r) { return r == 0 ? utFloatGrid::NoValue : 1.0f; });
    fs::create_directories(root / "fuzz_fln");
    olderfiles::WriteCompound(root / "fuzz_fln" / "photo.fln",
                              olderfiles::FlnStreams(block, photo, *mask, toolpath.get()));
    olderfiles::WriteCompound(root / "fuzz_fln" / "blank.fln", olderfiles::FlnStreams(block, photo, *mask, nullptr));
}

// Image streams: the format code, the byte count and a picture in each format files store.
void ImageStreamSeeds(const fs::path& folder)
{
    // The colours are computed from the position, at most 25 * 8 = 200 and 50 * 4 = 200, so they
    // stay within a byte and no two pixels are alike.
    KorvaneImage picture(9, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            picture.SetPixelColor(x, y, {uint8_t(25 * x), uint8_t(50 * y), 90, 0});
    const std::pair<const char*, int32_t> formats[] = {{"bmp", KorvaneImage::FormatBmp},
                                                       {"jpeg", KorvaneImage::FormatJpeg},
                                                       {"png", KorvaneImage::FormatPng},
                                                       {"tiff", KorvaneImage::FormatTiff},
                                                       {"gif", KorvaneImage::FormatGif}};
    for (const auto& [name, format] : formats) {
        uint8_t* block = nullptr;
        int32_t size = 0;
        // A format the image library can't encode is passed over, so the number of seeds may vary.
        if (!picture.Encode(block, size, format))
            continue;
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        // Code and length are both int32_t and come before the picture's bytes. The length is the
        // one Encode reported, so it matches the data that follows.
        ar << format << size;
        ar.Write(block, size_t(size));
        // Encode allocates the block and leaves it to the caller. It has to go back through the
        // image class's own release function, after the bytes are in the stream.
        KorvaneImage::FreeMemory(block);
        Save(folder / (std::string(name) + ".bin"), stream.Bytes());
    }
}

// Grey picture files for fuzz_greypicture: the program's own BMP files of every depth, bottom-up,
// and the grey one top-down.
void GreyPictureSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    // One picture for each bit depth, with the same colours asked for. The values, at most 230,
    // 200 and 50, fit into a byte; at low depths the image has to map them to what it can hold.
    for (int bits : {1, 4, 8, 24, 32}) {
        KorvaneImage picture(11, 6, bits);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x)
                picture.SetPixelColor(x, y, {uint8_t(23 * x), uint8_t(40 * y), uint8_t(x * y), 0});
        picture.SetResolution(254, 254);
        Save(folder / ("picture" + std::to_string(bits) + ".bmp"), picturetest::BmpBytes(picture));
    }
    // The grey value c * 30 + r is largest at 6 * 30 + 4 = 184. It tells rows apart, so a picture
    // read upside down has different values.
    std::vector<uint8_t> topDown =
        picturetest::BmpBytes(picturetest::GreyPicture(7, 5, [](int c, int r) { return c * 30 + r; }));
    const int32_t height = -5;
    // The height is at byte 22 of a BMP file: 14 bytes of file header, then the info header's size
    // and the width at 4 bytes each. A negative height marks rows stored from the top down, and
    // the 5 matches the number of rows.
    std::memcpy(&topDown[22], &height, 4);
    Save(folder / "topdown.bmp", topDown);
}

// Older model files in both layouts and units for fuzz_k3m, and job and tagged files with and
// without previews for fuzz_thumbnail, each behind the byte that sets its target's options.
void K3mAndPreviewSeeds(const fs::path& root)
{
    // The fixture writers make files by path, so everything is made in a scratch folder first and
    // then saved again with the option byte in front.
    const fs::path scratch = System::MakeTemporaryFolder("calvora-seeds-");
    // Reads a finished file back and saves it behind its options. The name in the corpus is given
    // apart from the source, so one file can give several seeds.
    auto seed = [&](const fs::path& file, uint8_t options, const fs::path& made) {
        std::ifstream in(made, std::ios::binary);
        SaveForReader(file, options,
                      std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    // Starts from the second of the two small models and changes its units, position version and
    // combine value, so the inch seed differs from the other files in those fields.
    k3mfiles::K3mFile inches = k3mfiles::SmallK3m(1);
    inches.record.units = 1;
    inches.positionVersion = 1;
    inches.record.combine = 1;
    const std::tuple<const char*, k3mfiles::K3mFile, uint8_t> models[] = {
        {"older.k3m", k3mfiles::SmallK3m(0), 0}, {"stored.k3m", k3mfiles::SmallK3m(1), 2}, {"inches.k3m", inches, 0}};
    for (const auto& [name, model, options] : models)
        if (k3mfiles::WriteK3mFile(scratch / name, model))
            seed(root / "fuzz_k3m" / name, options, scratch / name);
    const k3mfiles::Bytes png = k3mfiles::PictureBytes(12, 6, KorvaneImage::FormatPng, true);
    const k3mfiles::Bytes gif = k3mfiles::PictureBytes(12, 6, KorvaneImage::FormatGif, false);
    // Both previews are in one job file, which is saved twice: the option byte is what tells the
    // two seeds apart.
    if (k3mfiles::WritePreviewJob(scratch / "both.kjb3d", &gif, &png)) {
        seed(root / "fuzz_thumbnail" / "both.kjb3d", 0, scratch / "both.kjb3d");
        seed(root / "fuzz_thumbnail" / "both-2d.kjb3d", 1, scratch / "both.kjb3d");
    }
    if (k3mfiles::WriteTaggedFile(scratch / "clip.3dClip", &png))
        seed(root / "fuzz_thumbnail" / "clip.3dClip", 0, scratch / "clip.3dClip");
    // A null picture gives a tagged file without a preview, the case where the thumbnail reader
    // has nothing to show.
    if (k3mfiles::WriteTaggedFile(scratch / "bare.3dClip", nullptr))
        seed(root / "fuzz_thumbnail" / "bare.3dClip", 0, scratch / "bare.3dClip");
    std::error_code error;
    fs::remove_all(scratch, error);
}

// The DXF import starts from the fixtures its tests read (scripts/make_dxf_fixtures.py and
// make_dxf_outside.py: ezdxf's files, the damaged ones, and the DXF forms of the DWG samples).
void DxfSeeds(const fs::path& folder)
{
#ifdef CALVORA_DXF_FIXTURES
    fs::create_directories(folder);
    std::error_code error;
    // Subfolders are searched too, but the files land side by side under their bare names. Two
    // fixtures of the same name would leave just the one copied later. A missing fixture folder
    // sets the error code and gives no seeds.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(CALVORA_DXF_FIXTURES, error))
        if (entry.path().extension() == ".dxf")
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing, error);
#else
    (void)folder;
#endif
}

// One answer of the DWG converter as fuzz_dwgbridge reads it: how node ended, its exit status,
// the flags (1: a drawing written), its errors and the drawing.
std::vector<uint8_t> DwgAnswer(uint8_t status, uint8_t exitCode, bool wrote, const std::string& errors,
                               const std::string& drawing)
{
    // Five bytes come first: status, exit code, the flag, and the length of the errors with its
    // low byte first. The drawing needs no length, as it takes the rest. Two bytes hold lengths up
    // to 65535; 300 characters are stored as 0x2C and 0x01.
    std::vector<uint8_t> bytes = {status, exitCode, uint8_t(wrote ? 1 : 0), uint8_t(errors.size() & 0xff),
                                  uint8_t(errors.size() >> 8)};
    bytes.insert(bytes.end(), errors.begin(), errors.end());
    bytes.insert(bytes.end(), drawing.begin(), drawing.end());
    return bytes;
}

// node's answers for the shared DWG sample drawings (CALVORA_DWG_SAMPLES, else shared/testdata/dwg
// beside the checkout), when node and its package are there, and its ways of failing.
void DwgBridgeSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    // The failing answers are made up here and need neither node nor samples, so the target has
    // these seeds on any machine.
    Save(folder / "failed.bin", DwgAnswer(0, 1, false, "Error: the file is not a DWG drawing\n", ""));
    // The literal is split after \x7f because a hex escape takes in as many hex digits as follow,
    // and the E would become part of it. As the text contains zero bytes, its length is taken from
    // the array, less the terminator.
    static constexpr char kBinary[] = "\x7f"
                                      "ELF\x02\0\0\x1b[1mRuntimeError: unreachable\n";
    Save(folder / "binary-errors.bin", DwgAnswer(0, 7, false, std::string(kBinary, sizeof kBinary - 1), ""));
    Save(folder / "nothing-written.bin", DwgAnswer(0, 0, false, "", ""));
    Save(folder / "signalled.bin", DwgAnswer(1, 11, false, "", ""));
    std::error_code error;
    // An unset variable gives an empty path, which the search below skips. The folders are tried
    // in the order listed, and the first that exists is used.
    const char* set = std::getenv("CALVORA_DWG_SAMPLES");
    std::vector<fs::path> folders = {set ? fs::path(set) : fs::path()};
#ifdef CALVORA_SOURCE_ROOT
    folders.push_back(fs::path(CALVORA_SOURCE_ROOT) / ".." / "shared" / "testdata" / "dwg");
#endif
    folders.push_back("/work/shared/testdata/dwg");
    fs::path samples;
    for (const fs::path& candidate : folders)
        if (samples.empty() && !candidate.empty() && fs::is_directory(candidate, error))
            samples = candidate;
    const fs::path tools = FindNodeToolsFolder("@mlightcad/libredwg-web");
    // Without the node package, the script or the samples there is nothing to convert, and the
    // answers made above remain the only seeds.
    const fs::path script = FindResourceScript("dwg/readdwg.mjs");
    if (tools.empty() || script.empty() || samples.empty())
        return;
    const System::TemporaryFolderScope scratch("calvora-dwgseeds-");
    for (const fs::directory_entry& entry : fs::directory_iterator(samples, error)) {
        if (entry.path().extension() != ".dwg")
            continue;
        const fs::path out = scratch.path / "drawing.dxf";
        // Runs the converter on one sample with a limit of one minute. NODE_PATH lets the script
        // find its package outside its own folder, and absolute paths keep it independent of the
        // working folder, which is the scratch one.
        const ChildProcessResult run =
            RunChildProcess("node", {script.string(), fs::absolute(entry.path()).string(), out.string()}, scratch.path,
                            std::chrono::minutes(1), {{"NODE_PATH", (tools / "node_modules").string()}});
        std::ifstream in(out, std::ios::binary);
        // Whether the output can be opened decides the flag, not the exit code, so an answer can
        // report a failure and still carry a drawing.
        const bool wrote = in.is_open();
        const std::string drawing{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Save(folder / (entry.path().stem().string() + ".bin"),
             DwgAnswer(uint8_t(run.status), uint8_t(run.exitCode), wrote, run.errors.substr(0, 0xffff), drawing));
        // All samples use the same output name. Without the removal, a sample for which nothing is
        // written would be credited with the drawing of the one before.
        fs::remove(out, error);
    }
}

// The default tool files as the forms and the V-bit carving calculation write them: the pocket's
// version 2 with both tools or none in the second slot and its older version 1, the V-bit
// carving's two tools and its one object stored twice, and the bevel carving's one V-bit.
void DefaultToolSeeds(const fs::path& folder)
{
    // One data object is changed between the constructions, so the tools depend on this order: an
    // end mill of 3 mm, two V-bits of 12 mm, and a ball nose of 0.25 inches.
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 3;
    data.m_stepover = 1.2;
    data.m_stepdown = 1.5;
    const mcEndMillTool endMill(data);
    data.m_diameter = 12;
    const mcVBitTool vbit(90.0, data), narrow(60.0, data);
    data.m_inMM = false;
    data.m_diameter = 0.25;
    const mcBallNoseTool ballNose(data);
    // Describes one file. The flag is needed beside the second pointer because a null there has
    // two meanings: an empty second slot in a file of two, or a file with one slot.
    struct Seed {
        const char* name;
        int version;
        const mcTool* first;
        const mcTool* second; // none: a file of one slot
        bool twoSlots;
    };
    // The tools are referred to by address and must live until the loop is done. One entry gives
    // the same object for both slots, so the writer meets a repeated pointer.
    const Seed seeds[] = {
        {"pocket-v2.default", 2, &endMill, &vbit, true},      {"pocket-v2-one.default", 2, &endMill, nullptr, true},
        {"pocket-v1.default", 1, &ballNose, nullptr, false},  {"chamfrel.default", 1, &narrow, &endMill, true},
        {"chamfrel-same.default", 1, &narrow, &narrow, true}, {"bevel.default", 1, &vbit, nullptr, false}};
    fs::create_directories(folder);
    for (const Seed& seed : seeds) {
        // The length of the list passed sets the number of slots in the file, so a null second
        // tool is passed on when there are two.
        if (seed.twoSlots)
            (void)WriteDefaultToolFile(folder / seed.name, seed.version, {seed.first, seed.second});
        else
            (void)WriteDefaultToolFile(folder / seed.name, seed.version, {seed.first});
    }
}

// Stored toolpaths as the pocket, V-bit carving and bevel carving calculations tag them, and one
// of an older file with the plain keys only (inches, a direction out of range).
// The drilling, drill bank, fluting and texture records as their creations tag them, with the
// older plain keys of the drilling and texture forms.
template <class Save, class Made> void
DrillFluteTextureRecordSeeds(Save& save, Made& made, const mcSequencingData& sequencing, const kcGeometryFilter& filter)
{
    // One set of drilling values serves both the drill and the drill bank record. The latter works
    // on a copy, so its name and its extra option don't reach the first.
    mcDrillParameterData drill;
    drill.m_toolpathName = "Holes";
    drill.m_startDepth = 2;
    drill.m_cutDepth = 5;
    drill.m_cutDepthFormula = "z+1";
    drill.m_peckDrill = true;
    drill.m_retractGap = 1;
    drill.m_useDwell = true;
    drill.m_dwellTime = 0.5;
    {
        // Each record gets a toolpath of its own in its own block, so tags set by one creation
        // can't show up in the next seed.
        mcToolpath toolpath = made("Holes");
        TagDrillToolpath(kDrillKind, &toolpath, drill, sequencing, filter);
        save(toolpath, "drill.rec");
    }
    {
        // The head is used for the toolpath's construction twice over, as a tool and as a
        // template, and has to stay alive until the toolpath is saved.
        const std::unique_ptr<mcDrillBankTemplate> bank = SeedDrillBankHead();
        mcDrillParameterData record = drill;
        record.m_toolpathName = "Bank";
        record.m_retractAboveModel = true;
        mcDrillBankToolpath toolpath(record, bank.get(), mcToolpathPosData(), nullptr, *bank);
        TagDrillBankToolpath(kDrillBankKind, &toolpath, record, sequencing);
        save(toolpath, "drillbank.rec");
    }
    {
        mcFlutingParameterData fluting;
        fluting.m_toolpathName = "Flutes";
        fluting.m_startDepth = 0.5;
        fluting.m_cutDepth = 10;
        fluting.m_fluteType = 2;
        fluting.m_rampType = 1;
        fluting.m_rampRatio = 0.25;
        fluting.m_rampLength = 30;
        mcToolpath toolpath = made("Flutes");
        TagFlutingToolpath("Fluting", toolpath, fluting, sequencing, filter);
        save(toolpath, "fluting.rec");
    }
    {
        mcTextureParameterData texture;
        texture.m_toolpathName = "Texture";
        texture.m_startDepth = 0.2;
        texture.m_startDepthFormula = "z/10";
        texture.m_selectionIsPattern = true;
        mcToolpath toolpath = made("Texture");
        TagTextureToolpath(toolpath, texture, filter);
        save(toolpath, "texture.rec");
    }
    // The older forms are imitated by setting single keys by name, without any of the tagging
    // functions. The stored toolpath then has the plain keys and none of the newer records.
    mcToolpath olderDrill = made("Old (Drill)");
    olderDrill.SetString("EditingDialog", "uiDrillForm");
    olderDrill.SetBool("InMM", false);
    olderDrill.SetDouble("StartDepth", 0.1);
    olderDrill.SetDouble("CutDepth", 0.5);
    olderDrill.SetBool("PeckDrill", true);
    olderDrill.SetDouble("RetractGap", 0.04);
    save(olderDrill, "older-drill.rec");
    mcToolpath olderTexture = made("Old (Texture)");
    olderTexture.SetString("EditingDialog", "TextureForm");
    // All six lengths get the same 2.5 and all sliders the same 30, as here the presence of the
    // keys counts more than their values.
    for (const char* key : {"Depth", "Length", "Stepover", "Stepalong", "Angle", "StartDepth"})
        olderTexture.SetDouble(key, 2.5);
    for (const char* key : {"LengthSliderVal", "DepthSliderVal", "StepoverSliderVal", "OverlapSliderVal"})
        olderTexture.SetInt(key, 30);
    save(olderTexture, "older-texture.rec");
}

// Sets up one sequencing choice, one filter and two helpers and uses them for all the records,
// including those of DrillFluteTextureRecordSeeds. The seeds then differ in the part their
// creation adds.
void ToolpathRecordSeeds(const fs::path& folder)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6;
    mcSequencingData sequencing;
    sequencing.SetSingleOption(4);
    kcGeometryFilter filter;
    filter.filterUsed = true;
    filter.layerNames = {"Letters"};
    auto save = [&folder](const mcToolpath& toolpath, const char* name) {
        MemoryArchiveStream stream;
        {
            Archive ar(stream, Archive::Store);
            ar.WriteObject(&toolpath);
        }
        Save(folder / name, stream.Bytes());
    };
    // Gives a new toolpath with a 90 degree V-bit and no moves on each call. The tagging functions
    // change the toolpath they get, so each seed needs a fresh one.
    auto made = [&data](const char* name) {
        return mcToolpath(name, std::make_unique<mcVBitTool>(90.0, data), mcToolpathPosData(), nullptr);
    };
    mcPocketParameterData pocket;
    pocket.m_toolpathName = "Pocket 1";
    pocket.m_cutDepth = 4;
    pocket.m_useAreaClearTool = true;
    pocket.m_doRaster = true;
    // The pocket toolpath and its clearance are tagged from this same data and so carry the same
    // group id. The id is created anew, so these seeds differ from run to run.
    pocket.m_calculationGroupId = GUID::Create();
    {
        mcToolpath toolpath = made("Pocket 1");
        TagPocketToolpath("PocketToolpath", toolpath, pocket, sequencing, filter);
        save(toolpath, "pocket.rec");
        mcToolpath clearing = made("Pocket 1 Area Clearance");
        TagPocketToolpath("AreaClearToolpath", clearing, pocket, sequencing, filter);
        save(clearing, "pocket-clearance.rec");
    }
    {
        mcChamfrelParameterData chamfrel;
        chamfrel.m_toolpathName = "V-Carve 1";
        chamfrel.m_doFlatBottom = true;
        chamfrel.m_flatDepth = 2;
        chamfrel.m_flatDepthFormula = "z/4";
        chamfrel.m_useAreaClearTool = true;
        mcToolpath toolpath = made("V-Carve 1");
        TagChamfrelToolpath("ChamfrelToolpath", chamfrel, pocket, sequencing, filter, toolpath);
        // Set after the tagging, as a further key beside those the creation writes.
        toolpath.SetString("mcBaseToolpathName", "V-Carve 1");
        save(toolpath, "chamfrel.rec");
    }
    {
        mcBevelCarveParameterData bevel;
        bevel.m_toolpathName = "Bevel 1";
        bevel.m_cutDepth = 3;
        bevel.m_cutDirection = 1;
        mcToolpath toolpath = made("Bevel 1");
        TagBevelCarveToolpath("BevelCarveToolpath", toolpath, bevel, sequencing, filter);
        save(toolpath, "bevel.rec");
    }
    mcToolpath older = made("Old (Pocket)");
    // This dialog name together with plain keys marks a record of the older pocket form. Inches
    // are chosen by a false InMM, which the lengths below rely on.
    older.SetString("EditingDialog", "uiPocketMachineForm");
    older.SetBool("InMM", false);
    older.SetDouble("StartDepth", 0.1);
    older.SetDouble("CutDepth", 0.25);
    older.SetDouble("Allowance", 0.01);
    older.SetDouble("Tolerance", 0.001);
    older.SetInt("CutDirection", 7);
    older.SetDouble("FlatDepth", 0.05);
    older.SetBool("DoFlatBottom", true);
    save(older, "older-plain.rec");
    // The two helpers are passed on as template arguments, since each lambda has a type of its
    // own. They refer to the folder and the tool data of this function, which stay alive during
    // the call.
    DrillFluteTextureRecordSeeds(save, made, sequencing, filter);
}

// Takes the corpus folder and calls each seed function with the folder of its target. Two
// functions cover several targets' folders through the root, others share a folder and so need
// distinct file names. A missing argument gives the usage line and exit status 2.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Tools and text objects are stored by several of the functions below, so their classes are
    // registered first. The component, document and view classes are registered by the functions
    // that need them.
    RegisterToolClasses();
    RegisterTextClasses();
    const fs::path root = argv[1];
    ArchiveSeeds(root / "fuzz_archive");
    GradientSeeds(root / "fuzz_gradient");
    TaggedSeeds(root / "fuzz_tagged");
    ClipartSeeds(root / "fuzz_clipart");
    HeightFileSeeds(root / "fuzz_heightfile");
    CompoundSeeds(root / "fuzz_compound");
    ProfileSeeds(root / "fuzz_profile");
    ExpressionSeeds(root / "fuzz_expression");
    DirectiveSeeds(root / "fuzz_directives");
    TextureFileSeeds(root / "fuzz_texturefile");
    // The same database seeds two targets, so it is written twice into separate folders.
    ToolDatabaseSeeds(root / "fuzz_tooldb");
    ToolDatabaseSeeds(root / "fuzz_tooldb_tree");
    BitmapSeeds(root / "fuzz_bitmap");
    ModelManagerSeeds(root / "fuzz_modelmanager");
    ClipboardSeeds(root / "fuzz_clipboard");
    // Three functions write into this folder, and ToolpathSeeds brings in KindSeeds as a fourth. A
    // file name used twice among them would silently replace the earlier seed.
    ToolpathSeeds(root / "fuzz_toolpath");
    DrillingSeeds(root / "fuzz_toolpath");
    ToolpathManagerSeeds(root / "fuzz_toolpath");
    PostProcessorSeeds(root / "fuzz_postprocessor");
    TemplateSeeds(root / "fuzz_template");
    DrillBankDatabaseSeeds(root / "fuzz_tooldb");
    StlSeeds(root / "fuzz_stl");
    TextSeeds(root);
    KorvaneFontSeeds(root / "fuzz_kfont");
    ArcTextSeeds(root / "fuzz_arctext");
    TextLayoutAndVariableSeeds(root);
    PlateDataSeeds(root / "fuzz_platedata");
    Meshes3dmSeeds(root / "fuzz_3dmmeshes");
    JobFileSeeds(root / "fuzz_jobfile");
    OlderFileSeeds(root);
    K3mAndPreviewSeeds(root);
    ImageStreamSeeds(root / "fuzz_imagestream");
    DepthFrameSeeds(root / "fuzz_depthframe");
    KinectSeeds(root / "fuzz_kinect");
    TracingSeeds(root / "fuzz_tracing");
    SvgLayerSeeds(root / "fuzz_svglayers");
    PostScriptTaggedSeeds(root / "fuzz_pstagged");
    PostScriptHeaderSeeds(root / "fuzz_psheader");
    GreyPictureSeeds(root / "fuzz_greypicture");
    // Both DXF targets start from the same fixtures, copied into a folder for each.
    DxfSeeds(root / "fuzz_dxf");
    DxfSeeds(root / "fuzz_dxfprepass");
    DwgBridgeSeeds(root / "fuzz_dwgbridge");
    DefaultToolSeeds(root / "fuzz_defaulttools");
    ToolpathRecordSeeds(root / "fuzz_toolpathrecords");
    return 0;
}
