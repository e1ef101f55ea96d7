// The importer list, the import commands of models, greyscale bitmaps, bitmap objects and
// clipart, the outside model reader's import and the placing of a dropped component.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "cad/kcCadBitmap.h"
#include "calc/models/triModel.h"
#include "components/ComponentPreviews.h"
#include "components/cmClipartData.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/kcdImporterList.h"
#include "document/kcdModelImport.h"
#include "document/tests/CommandFixture.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/text/mcKeyedTexts.h"
#include "testsupport/TestEnvironment.h"

using namespace documenttest;

namespace {

// Joins the descriptions into one string, each closed by a semicolon and with "none" for a null
// entry, so one comparison checks a whole chain of searches: which entries came, in what order,
// and where the chain ended.
std::string Texts(std::initializer_list<const ioFileImporterType*> entries)
{
    std::string text;
    for (const ioFileImporterType* entry : entries)
        text += (entry ? entry->description : std::string("none")) + ";";
    return text;
}

} // namespace

// -- The importer list

TEST(ioFileImporterList, FindForExtensionComparesEachPatternWholeWithoutCase)
{
    ioFileImporterList list;
    list.AddReaderKind(6, "3D Studio", "*.3ds;*.asc;*.prj");
    list.AddReaderKind(27, "DirectX", "*.x");
    list.AddOwnKind("STL", "*.stl", 3);
    list.AddOwnKind("Clipart", "*.3dClip", 5);
    list.AddReaderKind(0, "DXF", "*.dxf");
    // The combined entry repeats the patterns of the others and goes to the head of the list. A
    // search that did not pass over it would return it for any extension, which the check of the
    // kind in the loop rules out.
    list.AddCombinedKind("All", true, true, true);
    struct Case {
        const char* extension;
        // Null where the search must find nothing.
        const char* found;
    };
    // The dot before the extension is optional and case does not count. "ASC" is the second of
    // three patterns, so each pattern of an entry is compared. "d", "st" and "3d" are pieces of
    // listed patterns: a search by substring or prefix would wrongly accept them.
    const Case cases[] = {
        {"ASC", "3D Studio"}, {".prj", "3D Studio"}, {"x", "DirectX"}, {".X", "DirectX"}, {"3DCLIP", "Clipart"},
        {"dxf", "DXF"},       {"", nullptr},         {"d", nullptr},   {"st", nullptr},   {"3d", nullptr},
        {"xx", nullptr},      {"stl;", nullptr},     {"*", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const ioFileImporterType* entry = list.FindForExtension(c.extension);
        if (!c.found) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->description, c.found);
        EXPECT_NE(entry->kind, ioFileImporterType::Combined);
    }
}

TEST(ioFileImporterList, ASearchAfterAnEntryFindsTheNextThatClaimsTheExtension)
{
    // Two entries claim .obj, one in lower and one in upper case, with an unrelated entry between
    // them that the second search has to step over.
    ioFileImporterList list;
    list.AddReaderKind(8, "Wavefront", "*.obj");
    list.AddOwnKind("Job", "*.kjb3d", 0);
    list.AddReaderKind(9, "Other OBJ", "*.OBJ;*.mtl");
    list.AddCombinedKind("All", true, true, true);
    const ioFileImporterType* first = list.FindForExtension("obj");
    // Passing the previous find resumes the search behind it. That is how an import goes on to
    // another kind for the same file once the first has failed to read it.
    const ioFileImporterType* second = list.FindForExtension("obj", first);
    // The third search ends in null although the combined entry also holds *.obj, so a caller that
    // loops until null does not go round again.
    EXPECT_EQ(Texts({first, second, list.FindForExtension("obj", second)}), "Wavefront;Other OBJ;none;");
    // An entry that is not in the list gives nothing rather than a search from the head.
    const ioFileImporterType stranger;
    EXPECT_EQ(list.FindForExtension("obj", &stranger), nullptr);
}

TEST(ioFileImporterList, FilterTextAndTheCombinedEntry)
{
    ioFileImporterList list;
    // The closing bar is there even without entries, so the empty list gives "|" and not an empty
    // text.
    EXPECT_EQ(list.FilterText(), "|");
    EXPECT_EQ(list.FirstPatterns(), "");
    // With nothing to combine the call adds no entry, which keeps a choice without patterns out of
    // the dialog.
    list.AddCombinedKind("All", true, true, true);
    EXPECT_EQ(list.GetCount(), 0u) << "nothing to combine";

    list.AddOwnKind("Jobs (*.kjb3d)", "*.kjb3d", 0);
    list.AddReaderKind(6, "3D Studio", "*.3ds;*.asc");
    list.AddOwnKind("STL", "*.stl", 3);
    // The expected text below shows what the flags do: the first takes in the own kinds, the
    // second the reader kinds, and the third puts the entry at the head. "Readers" therefore holds
    // *.3ds;*.asc alone and stays last.
    list.AddCombinedKind("Readers", false, true, false);
    // "Readers" is itself combined and is not combined again; otherwise *.3ds;*.asc would stand
    // twice in the patterns of "All".
    list.AddCombinedKind("All", true, true, true);
    ASSERT_EQ(list.GetCount(), 5u);
    // Each entry gives its description, a bar, its patterns and a bar. One more bar closes the
    // list, hence the two at the end.
    EXPECT_EQ(list.FilterText(), "All|*.kjb3d;*.3ds;*.asc;*.stl|Jobs (*.kjb3d)|*.kjb3d|3D Studio|*.3ds;*.asc|"
                                 "STL|*.stl|Readers|*.3ds;*.asc||");
    EXPECT_EQ(list.FirstPatterns(), "*.kjb3d;*.3ds;*.asc;*.stl");
    EXPECT_EQ(list.GetAt(0).kind, ioFileImporterType::Combined);
    // A combined entry has no import code or reader kind of its own; -1 stands in that place.
    EXPECT_EQ(list.GetAt(0).value, -1);
    list.DeleteFileImporterTypes();
    EXPECT_EQ(list.FilterText(), "|");
}

// Checks the list the program builds at start-up: its size, its order, that the reader's numbers
// agree with the reader's own table, and what the shell finds through it.
TEST(ioFileImporterList, TheProgramsListHoldsItsOwnAndTheReadersKindsUnderTheCombinedHead)
{
    // Text 661 names the combined head. It has to be in the table before the list is built,
    // because the entry takes its description then.
    SetStringTable({{661, "All Models"}});
    BuildImporterList();
    BuildImporterList(); // start-up twice still gives one list
    const ioFileImporterList& list = GetImporterList();
    // The combined head plus one entry for each of the 16 patterns in its text. A second build
    // that appended instead of starting over would give more.
    ASSERT_EQ(list.GetCount(), 17u);
    EXPECT_EQ(list.GetAt(0).description, "All Models");
    EXPECT_EQ(list.GetAt(0).patterns, "*.kjb3d;*.3dClip;*.stl;*.k3m;*.3dm;*.off;*.3ds;*.3mf;*.dae;*.x;*.dxf;*.fbx;"
                                      "*.gltf;*.glb;*.lwo;*.obj");
    // Each reader entry names the outside reader's own kind for its extension.
    for (size_t i = 1; i < list.GetCount(); ++i) {
        const ioFileImporterType& entry = list.GetAt(i);
        if (entry.kind == ioFileImporterType::Reader) {
            // The pattern itself serves as the path, since "*.3ds" ends in the extension.
            // Comparing with a vector of one number also demands that the reader knows exactly one
            // kind for it; a second would make the choice a guess.
            EXPECT_EQ(std::vector<int>{entry.value}, At3dxKindsForPath(entry.patterns)) << entry.patterns;
        }
    }
    IKorvaneAppShell& shell = GetAppShell();
    // The shell takes a whole path, cuts the extension out itself and ignores its case.
    EXPECT_EQ(shell.FindImporter("/jobs/Part.STL")->value, kImportStl);
    EXPECT_EQ(shell.FindImporter("/jobs/flower.3dclip")->value, kImportClipart);
    EXPECT_EQ(shell.FindImporter("/jobs/ring.off")->value, kImportOtherMesh);
    // What nothing here reads is not offered, nor an extension whose format would be guessed.
    for (const char* path : {"/jobs/no extension", "", "/jobs/scene.wrl", "/jobs/tower.asc", "/jobs/tower.prj"})
        EXPECT_EQ(shell.FindImporter(path), nullptr) << path;
    std::string filter, first;
    // The dialog needs both texts, the filter and the patterns of the first entry, and gets them
    // in one call from the same list.
    shell.GetImporterFilters(filter, first);
    EXPECT_EQ(filter, list.FilterText());
    EXPECT_EQ(first, list.GetAt(0).patterns);
    // The list and the string table outlive the test, so both are emptied before the next one
    // starts.
    GetImporterList().DeleteFileImporterTypes();
    SetStringTable({});
}

TEST(ioFileImporterList, EveryOfferedModelKindImportsItsFixture)
{
    // The fixtures of scripts/make_model_fixtures.sh: a cube of 12 triangles in each outside
    // kind, and a twelve-sided prism (caps of twelve corners, 44 triangles) as OFF.
    const std::filesystem::path models = std::filesystem::path(CALVORA_TESTDATA) / "models";
    BuildImporterList();
    const ioFileImporterList& list = GetImporterList();
    int imported = 0;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const ioFileImporterType& entry = list.GetAt(i);
        // Cuts the star off, so "*.off" becomes ".off". This works only while an entry has a
        // single pattern; with "*.3ds;*.asc" the file name built from it would be nonsense.
        const std::string extension = entry.patterns.substr(1);
        // Of the own kinds just the other mesh kind has a fixture here. The rest, such as jobs and
        // clipart, are skipped.
        const bool model = entry.kind == ioFileImporterType::Reader || entry.value == kImportOtherMesh;
        if (entry.kind == ioFileImporterType::Combined || !model)
            continue;
        SCOPED_TRACE(entry.description);
        const std::string path = (models / ((extension == ".off" ? "prism" : "cube") + extension)).string();
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        // Compares addresses, not descriptions: the search has to come back to this very entry, so
        // no earlier one may claim its extension.
        ASSERT_EQ(GetAppShell().FindImporter(path), &entry);
        std::string error;
        std::unique_ptr<triModel> read;
        if (entry.kind == ioFileImporterType::Reader) {
            triAt3dReader reader;
            // The list of kinds holds this entry's number alone, so a success cannot come from
            // falling back on another kind.
            read = triImportAt3dModel(path, {entry.value}, reader, &error);
        } else {
            read = triModel::LoadModelFile(path, triModel::kOffFile, nullptr);
        }
        ASSERT_TRUE(read) << error;
        // A cap of twelve corners splits into 10 triangles, so two caps give 20; the twelve sides
        // give 2 each, 24 more, and 44 together. A reader that took only three corners of a face
        // would fall short.
        EXPECT_EQ(read->GetTriangleCount(), extension == ".off" ? 44 : 12);
        ++imported;
    }
    // The ten reader patterns from .3ds to .obj, and OFF. Without this count a loop that skipped
    // each entry would still pass.
    EXPECT_EQ(imported, 11);
    GetImporterList().DeleteFileImporterTypes();
}

// -- The commands

namespace {

// An outside model reader recording every call: "wall" has four vertices and two faces, "points"
// three vertices and no face. A read succeeds for the kinds in readable.
struct FakeModelReader {
    // In the order the calls came. The tests compare this list whole or look at its last entry, so
    // a new Note in an entry point changes their expected values.
    std::vector<std::string> calls;
    std::vector<std::string> layers = {"wall", "points"};
    // 3 is the kind the program's list gives for *.3ds, so a .3ds file is read at the first try
    // unless a test changes this.
    std::set<int> readable = {3};
    bool throwOnRead = false;
    bool loadable = true;
};
// The entry points capture nothing, so they reach the fixture's reader through this pointer. It is
// valid only between the fixture's SetUp and TearDown.
FakeModelReader* g_reader = nullptr;

// Needs g_reader to be set.
void Note(const std::string& call) { g_reader->calls.push_back(call); }

At3dxEntryPoints FakeEntries()
{
    At3dxEntryPoints e;
    e.WriteFlag = [](int flag, int value) { Note("flag " + std::to_string(flag) + "=" + std::to_string(value)); };
    // Notes the kind and ignores the path, so no file has to exist. The note comes before the
    // throw, which leaves the attempt on record even when it raises.
    e.Read = [](int kind, const char*, double) {
        Note("read " + std::to_string(kind));
        if (g_reader->throwOnRead)
            throw std::runtime_error("damaged");
        return g_reader->readable.count(kind) ? 1 : 0;
    };
    e.Clear = [] { Note("clear"); };
    e.GetNextLayer = [](void* previous, char* name) -> void* {
        // The handle is no address but the index of the next layer. Null starts at 0, "wall" comes
        // back with 1, "points" with 2, and 2 is past the end and gives null. Adding 1 keeps the
        // first layer's handle apart from the null that means the end.
        const size_t next = reinterpret_cast<size_t>(previous);
        if (next >= g_reader->layers.size())
            return nullptr;
        std::strcpy(name, g_reader->layers[next].c_str());
        return reinterpret_cast<void*>(next + 1);
    };
    // Any name but "wall" gets the three vertices.
    e.VertexCount = [](const char* layer) { return std::string(layer) == "wall" ? 4 : 3; };
    // "points" has vertices but no face: the layer an import has to leave out.
    e.FaceCount = [](const char* layer) { return std::string(layer) == "wall" ? 2 : 0; };
    e.GetAllFloatVertices = [](const char*, int count, float* xyz) {
        // The values run 0 to 4 over and over, so the four vertices of "wall" are (0,1,2),
        // (3,4,0), (1,2,3) and (4,0,1): no two alike, and no corner can be merged with another.
        for (int i = 0; i < 3 * count; ++i)
            xyz[i] = float(i % 5);
    };
    e.GetFace = [](int face, const char*, int* indices) {
        // Two triangles sharing the edge from vertex 0 to 2. Only faces 0 and 1 exist, which the
        // face count of "wall" keeps to.
        const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
        std::memcpy(indices, faces[face], sizeof(faces[face]));
    };
    e.LayerCount = [] { return int(g_reader->layers.size()); };
    e.Start = [] { Note("start"); };
    e.Stop = [] { Note("stop"); };
    return e;
}

// Runs the import commands with a recording model reader and a scripted file dialog in place of
// the installed ones. SetUp keeps what was installed before and TearDown puts it back, so a test
// neither loads a library nor opens a window.
class DocumentImport : public DocumentCommands {
protected:
    void SetUp() override
    {
        DocumentCommands::SetUp();
        LoadEnglishTexts();
        BuildImporterList();
        // Set before the reader's hooks go in, because loading and releasing are both noted
        // through it.
        g_reader = &reader;
        // "load" is noted before the reader is asked whether it can load, so a failed attempt
        // shows as well. The entries are filled in only on success.
        savedReader = InstallImportModelReader({[this](At3dxEntryPoints& entries) {
                                                    Note("load");
                                                    if (!reader.loadable)
                                                        return false;
                                                    entries = FakeEntries();
                                                    return true;
                                                },
                                                [] { Note("release"); }});
        // Keeps a copy of each request for the test to check and replies with the answer set
        // beforehand; an answer without a value is a Cancel.
        savedDialog = InstallOpenFileDialog([this](const utOpenFileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
        folder = testsupport::FreshFolder("import");
    }
    void TearDown() override
    {
        // The installed hooks hold a pointer to this fixture, so they have to be out before it
        // goes. The reader pointer is cleared after them because the hooks write through it.
        InstallOpenFileDialog(std::move(savedDialog));
        InstallImportModelReader(std::move(savedReader));
        g_reader = nullptr;
        GetImporterList().DeleteFileImporterTypes();
        DocumentCommands::TearDown();
    }
    // The text of a message with the path filled in, as the user would see it.
    std::string Text(unsigned id, const std::string& path) { return mcFormatText(LoadStringId(id), {path}); }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A square of two facets as an ASCII STL file.
    std::string SquareStl(const std::string& name)
    {
        std::string text = "solid square\n";
        // Both facets list their corners anticlockwise as seen from above, which agrees with the
        // normal 0 0 1 written for each. They share the diagonal from (0,0) to (10,10).
        const char* facets[2][3] = {{"0 0 0", "10 0 0", "10 10 0"}, {"0 0 0", "10 10 0", "0 10 0"}};
        for (const auto& facet : facets) {
            text += "facet normal 0 0 1\nouter loop\n";
            for (const char* corner : facet)
                text += std::string("vertex ") + corner + "\n";
            text += "endloop\nendfacet\n";
        }
        return WriteFile(name, text + "endsolid square\n");
    }
    // A component over a 10 x 10 mm grid at (x, y), with its preview.
    cmObjectNode* AddComponent(const std::string& name, double x, double y)
    {
        auto relief = std::make_unique<cmMeshModel>(10, 10, 10.0, 10.0);
        // The grid starts without heights, and then only the 4 x 4 cells of columns and rows 2 to
        // 5 get one.
        relief->Reset(cmMeshModel::NoValue);
        relief->SetOrigin(float(x), float(y), 0.0f);
        for (int r = 2; r <= 5; ++r)
            for (int c = 2; c <= 5; ++c)
                relief->SetHeight(c, r, 1.0f);
        return document->GetModelManager()->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false,
                                                                   nullptr, true, false);
    }
    // The preview has to be that of a component, since the result of the lookup is used at once.
    geBox2 Extents(kcCadObject* preview)
    {
        geBox2 box;
        kcGetComponentPreview(preview)->GetObjectExtents(box);
        return box;
    }

    FakeModelReader reader;
    // No value means that the user cancels the dialog.
    std::optional<std::string> answer;
    std::vector<utOpenFileDialogRequest> requests;
    std::filesystem::path folder;

private:
    triAt3dReader::Library savedReader;
    utOpenFileDialog savedDialog;
};

} // namespace

TEST_F(DocumentImport, AFormInTheDrawingToolboxIsClosedAndTheCommandPostedAgain)
{
    MakeModel();
    // 33211 imports a model as a component and 33218 a greyscale picture. Either may find a form
    // open in the drawing toolbox.
    for (int id : {33211, 33218}) {
        SCOPED_TRACE(id);
        shell.drawing.formClasses = {"MoveForm"};
        shell.log.clear();
        EXPECT_TRUE(Run(id));
        // The first pass closes the form and posts the command again, and does nothing else. The
        // work waits for the posted command, which then finds no form in its way.
        EXPECT_EQ(shell.log, std::vector<std::string>{"repost " + std::to_string(id)});
        EXPECT_FALSE(shell.drawing.HasForm());
        EXPECT_TRUE(requests.empty()) << "no file asked for";
    }
    // Busy: nothing at all, the form stays.
    shell.drawing.formClasses = {"MoveForm"};
    shell.log.clear();
    {
        // The program counts as busy while this object lives, and the commands have to return
        // without a log entry or a file request. The block ends that state before the checks.
        utWorkingFlag busy;
        for (int id : {33211, 33218, 33125})
            kcdCommandTable::Execute(*document, id);
    }
    EXPECT_TRUE(shell.log.empty());
    EXPECT_TRUE(requests.empty());
}

TEST_F(DocumentImport, TheComponentDialogTakesTheImporterListsFilters)
{
    MakeModel();
    Select({AddSquare(0)});
    answer = std::nullopt;
    EXPECT_TRUE(Run(33211));
    ASSERT_EQ(requests.size(), 1u);
    // The dialog shows what the importer list holds at that moment, so an entry added to the list
    // is offered without a change to the command.
    EXPECT_EQ(requests[0].filter, GetImporterList().FilterText());
    EXPECT_EQ(requests[0].defaultExtension, GetImporterList().FirstPatterns());
    EXPECT_EQ(document->GetSelection().GetCount(), 1u) << "Cancel leaves the selection";

    // No entry claims .xyz, so message 662 is the outcome. The selection is gone all the same: it
    // is cleared once a file has been chosen, not once an importer has been found.
    answer = (folder / "drawing.xyz").string();
    EXPECT_TRUE(Run(33211));
    EXPECT_EQ(document->GetSelection().GetCount(), 0u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(662, *answer)});
}

TEST_F(DocumentImport, EachOwnKindReportsItsFailureWithThePath)
{
    MakeModel();
    // Adds entries for import codes that no extension of the program's list leads to, so the
    // branch for an unknown code, here 42, is reached through a file name too.
    GetImporterList().AddOwnKind("Stub", "*.stub", kImportModelStub);
    GetImporterList().AddOwnKind("Old", "*.k3d", kImportK3d);
    GetImporterList().AddOwnKind("Unknown", "*.unk", 42);
    struct Case {
        const char* name;
        std::string message; // the last one shown; %s is the path
        size_t before;       // what the reader told of its own first
    };
    // The job reader reports its numbered load error and the machining-model reader its category
    // and code; the older machining model's 376 is its own, never shown twice.
    const Case cases[] = {
        {"other.kjb3d", LoadStringId(564), 1},
        {"old.k3m", LoadStringId(376), 0},
        {"old.k3d", LoadStringId(376), 1},
        {"broken.3dClip", LoadStringId(564), 0},
        {"broken.stl", LoadStringId(564), 0},
        {"stub.stub", "Format Not Implemented", 0},
        {"unknown.unk", "Format Not Implemented", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // The content suits none of the formats, so each importer gets as far as opening the file
        // and then has to refuse it.
        const std::string path = WriteFile(c.name, "not a model");
        EXPECT_FALSE(document->ImportModelFile(path));
        const std::vector<std::string> shown = Boxes();
        // Counts the boxes as well as comparing the last one, so a message shown twice, or a
        // reader that goes quiet, is noticed. For other.kjb3d the reader speaks first and 564
        // follows: two boxes.
        ASSERT_EQ(shown.size(), c.before + 1);
        EXPECT_EQ(shown.back(), mcFormatText(c.message, {path}));
    }
    // A refused file leaves nothing behind: the job is not modified, there is no component, and no
    // form was opened for a model that never came.
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetModelManager()->GetRoot().GetCount(), 0u);
    EXPECT_TRUE(forms.made.empty());
}

TEST_F(DocumentImport, ATriangleModelOpensTheOrientationFormInTheModellingToolbox)
{
    MakeModel();
    const std::string path = SquareStl("square.stl");
    answer = path;
    EXPECT_TRUE(Run(33211));
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(forms.Classes(), std::vector<std::string>{"ui3dModelOrientateDialog"});
    // The command does not place the model itself. It hands the model and its path to the form,
    // which takes over from there.
    const kcFormArguments& arguments = forms.made[0].second;
    EXPECT_EQ(arguments.path, path);
    ASSERT_NE(arguments.model, nullptr);
    EXPECT_EQ(arguments.model->GetTriangleCount(), 2);
    // The name is the file's, without folder and extension.
    EXPECT_EQ(arguments.model->GetName(), "square");
    EXPECT_EQ(shell.modelling.shown, (std::vector<CommandToolbox::Shown>{{"ui3dModelOrientateDialog", 524, 567, 524}}));
    // The order counts: the form is shown in the modelling toolbox before the pane and the 3D view
    // are switched.
    EXPECT_EQ(shell.log, (std::vector<std::string>{"selection status", "show ui3dModelOrientateDialog in modelling",
                                                   "modelling pane 0", "3d view"}));
}

TEST_F(DocumentImport, TheOutsideReaderKeepsItsCallOrderAndTriesTheNextKindForTheExtension)
{
    MakeModel();
    // A second entry for the same extension, in the other case, whose kind is the only one the
    // reader will accept.
    GetImporterList().AddReaderKind(7, "Other 3D Studio", "*.3DS");
    reader.readable = {7};
    const std::string path = (folder / "tower.3ds").string();
    const ioFileImporterType* importer = GetAppShell().FindImporter(path);
    ASSERT_NE(importer, nullptr);
    // The search gives the program's own entry first, so kind 3 is tried before kind 7.
    EXPECT_EQ(importer->value, 3);
    const std::unique_ptr<triModel> model = document->ReadModelWithAt3d(path, importer);
    ASSERT_NE(model, nullptr);
    // The flags are set once, after the start and before the first read. A refused read goes
    // straight on to the next kind without a restart. The layers are fetched between "read 7" and
    // "clear" by entry points that note nothing, so the model has to own its data by the time
    // "clear" comes.
    EXPECT_EQ(reader.calls,
              (std::vector<std::string>{"load", "start", "flag 62=0", "flag 133=0", "flag 77=0", "flag 91=0",
                                        "flag 87=0", "read 3", "read 7", "clear", "stop", "release"}));
    ASSERT_EQ(model->GetMeshCount(), 1u) << "the layer without faces is left out";
    EXPECT_EQ(model->GetMesh(0)->GetName(), "wall");
    EXPECT_EQ(model->GetName(), "tower");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DocumentImport, OutsideReaderFailuresTellTheUserOnce)
{
    MakeModel();
    const std::string path = (folder / "tower.3ds").string();
    struct Case {
        const char* what;
        // Changes a reader that has just been reset, so a case names only what differs from a
        // reader that works.
        std::function<void(FakeModelReader&)> set;
        std::string message;
    };
    const Case cases[] = {
        {"no layer with faces", [](FakeModelReader& r) { r.layers = {"points"}; }, Text(564, path)},
        {"no layer", [](FakeModelReader& r) { r.layers.clear(); }, Text(564, path)},
        {"no kind reads it", [](FakeModelReader& r) { r.readable.clear(); }, Text(564, path)},
        {"library missing", [](FakeModelReader& r) { r.loadable = false; }, "Failed to load At3d.dll!"},
        {"reader raises", [](FakeModelReader& r) { r.throwOnRead = true; },
         "A Serious error occured while trying to read file - check file is valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a new value wipes the calls and settings of the last case but keeps the
        // object's address, so g_reader stays valid.
        reader = FakeModelReader();
        c.set(reader);
        boxes.Clear();
        EXPECT_FALSE(document->ImportModelFile(path));
        // Exactly one box for each failure. When the reader raises, the exception ends in a
        // message and does not leave the import.
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        // After a failed load nothing is bound, so a release is asked for only when the load
        // succeeded, and then even after an exception.
        if (reader.loadable) {
            EXPECT_EQ(reader.calls.back(), "release") << "the binding is let go";
        }
    }
    EXPECT_TRUE(forms.made.empty());
}

TEST_F(DocumentImport, APathBeyondTheReadersLimitIsNotHandedToIt)
{
    MakeModel();
    // One slash, the limit less 5 letters, and 4 characters of extension add up to the limit
    // exactly: the longest path that may still be handed over.
    const std::string longest = "/" + std::string(kAt3dxMaxPathBytes - 5, 'a') + ".3ds";
    ASSERT_EQ(longest.size(), kAt3dxMaxPathBytes);
    const ioFileImporterType* importer = GetAppShell().FindImporter(longest);
    // The result does not matter here, only that the read was tried.
    document->ReadModelWithAt3d(longest, importer);
    EXPECT_NE(std::find(reader.calls.begin(), reader.calls.end(), "read 3"), reader.calls.end());
    reader.calls.clear();
    // Two bytes over the limit. The refusal comes before the read, so the reader never sees the
    // path.
    EXPECT_EQ(document->ReadModelWithAt3d("/a" + longest, importer), nullptr);
    // Counts the calls that begin with "read", whatever the kind, so a fallback to another kind
    // would be caught as well.
    EXPECT_EQ(std::count_if(reader.calls.begin(), reader.calls.end(),
                            [](const std::string& call) { return call.rfind("read", 0) == 0; }),
              0);
    EXPECT_EQ(reader.calls.back(), "release");
}

TEST_F(DocumentImport, TheGreyscaleCommandConvertsOrAsksOrShowsTheWizard)
{
    MakeModel();
    // Shift and Ctrl: the wizard, made once and shown while hidden.
    keys = {kKeyShift, kKeyControl};
    EXPECT_TRUE(Run(33218));
    EXPECT_TRUE(Run(33218));
    EXPECT_EQ(forms.Classes(), std::vector<std::string>{"uiKinectWizardDialog"});
    // One entry after two runs: the second finds the wizard there and neither makes nor shows
    // another.
    EXPECT_EQ(std::count(shell.log.begin(), shell.log.end(), "modeless uiKinectWizardDialog"), 1);
    EXPECT_TRUE(requests.empty());

    // Otherwise a picture file is asked for; a file that is no picture gets the reader's own
    // message, then 376.
    keys = {kKeyControl};
    // Nothing writes relief.png, so the picture reader fails and reports first, and 376 with the
    // path follows.
    answer = (folder / "relief.png").string();
    EXPECT_TRUE(Run(33218));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter,
              "Bitmaps (*.tif;*.tiff;*.bmp;*.gif;*.jpg;*.png)|*.tif;*.tiff;*.bmp;*.gif;*.jpg;*.png||");
    EXPECT_EQ(requests[0].defaultExtension, "tif");
    const std::vector<std::string> shown = Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back(), Text(376, *answer));

    // One selected bitmap is converted without a dialog.
    keys.clear();
    auto bitmap = std::make_unique<kcCadBitmap>();
    // The document takes the bitmap over; the plain pointer is kept just to select it.
    kcCadBitmap* raw = AddObject(std::move(bitmap));
    Select({raw});
    EXPECT_TRUE(Run(33218));
    // Still the one request from the run before, so the selected bitmap went in without the
    // dialog.
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(DocumentImport, TheBitmapCommandAddsTheChosenPictureAsABitmapObject)
{
    // This test does without MakeModel: a bitmap object is added to the drawing, not to the
    // component model.
    KorvaneImage picture(4, 3, 24);
    uint8_t* block = nullptr;
    int32_t size = 0;
    // Encode allocates the block and the caller owns it. The bytes are copied into the file first
    // and the block is then given back through FreeMemory, not with delete or free.
    ASSERT_TRUE(picture.Encode(block, size, KorvaneImage::FormatPng));
    const std::string path = WriteFile("photo.png", std::string(reinterpret_cast<char*>(block), size_t(size)));
    KorvaneImage::FreeMemory(block);
    answer = path;
    EXPECT_TRUE(Run(33125));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, LoadStringId(414));
    EXPECT_EQ(requests[0].defaultExtension, "bmp");
    ASSERT_EQ(document->GetSelection().GetCount(), 1u);
    // The new object ends up as the only one selected, which is how the test gets hold of it.
    EXPECT_NE(dynamic_cast<kcCadBitmap*>(document->GetSelection().GetHead()), nullptr);
}

TEST_F(DocumentImport, ClipartDroppedOffTheDrawingKeepsItsStoredPlaceAndUndoesInOneStep)
{
    MakeModel();
    cmObjectNode* source = AddComponent("Rose", 20, 30);
    ASSERT_NE(source, nullptr);
    const std::string path = (folder / "rose.3dClip").string();
    ASSERT_TRUE(SaveComponentAsClipart(source, nullptr, nullptr, path));
    // Taken before the import, as the place the clipart has to come back to.
    const geBox2 stored = Extents(document->GetLayers().FindObjectById(source->GetPreviewId()));
    // Drops the steps that building the source component left, so the single step counted below
    // can only be the import's.
    document->GetUndoManager().Clear();
    const size_t before = document->GetModelManager()->GetRoot().GetCount();

    struct OffDrawing : RecordingCadView {
        // Gives an empty point for each pixel, which the import takes as a drop outside the
        // drawing.
        gePoint2 ClientToJob(const utPixelPoint&) override { return {}; }
    } off;
    // The fixture's view has to go first; otherwise the document could still turn the pixel into a
    // point through it.
    document->RemoveView(&view);
    document->AddView(&off);
    const utPixelPoint drop{500, 500};
    ASSERT_TRUE(document->ImportClipartFile(path, "rose.3dClip", &drop, true));
    ASSERT_EQ(document->GetModelManager()->GetRoot().GetCount(), before + 1);
    ASSERT_EQ(document->GetSelection().GetCount(), 1u);
    kcCadObject* preview = document->GetSelection().GetHead();
    const geBox2 placed = Extents(preview);
    EXPECT_NEAR(placed.min.x, stored.min.x, 1e-9);
    EXPECT_NEAR(placed.min.y, stored.min.y, 1e-9);
    // The new component, its preview and the selection make one step, so a single undo takes the
    // whole import back.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().UndoText(), LoadStringId(618));
    EXPECT_NE(dynamic_cast<umComponentImport*>(document->GetUndoManager().GetUndoState(0)), nullptr);
    EXPECT_TRUE(document->IsModified());
    document->OnEditUndo();
    EXPECT_EQ(document->GetModelManager()->GetRoot().GetCount(), before);
    // The view lives on the stack of this test, so the document has to let go of it before it
    // dies. The fixture's view goes back in its place.
    document->RemoveView(&off);
    document->AddView(&view);
}

TEST_F(DocumentImport, ClipartDroppedOnTheDrawingIsCentredOnThePoint)
{
    MakeModel();
    cmObjectNode* source = AddComponent("Rose", 20, 30);
    const std::string path = (folder / "rose.3dClip").string();
    ASSERT_TRUE(SaveComponentAsClipart(source, nullptr, nullptr, path));
    // The recording view maps pixel (x, y) to job point (x / 2, -y / 2).
    const utPixelPoint drop{200, -160};
    // Pixel (200, -160) is job point (100, 80), the centre checked below. The last argument
    // decides the selection: false leaves it empty here, while true in the test before left the
    // new preview selected.
    ASSERT_TRUE(document->ImportClipartFile(path, "rose", &drop, false));
    EXPECT_EQ(document->GetSelection().GetCount(), 0u);
    // The children of the root are counted from 1, so 2 is the import and 1 the source.
    kcCadObject* preview = document->FindComponentPreview(document->GetModelManager()->GetRoot().GetAt(2));
    ASSERT_NE(preview, nullptr);
    const geBox2 box = Extents(preview);
    EXPECT_NEAR((box.min.x + box.max.x) / 2, 100.0, 1e-6);
    EXPECT_NEAR((box.min.y + box.max.y) / 2, 80.0, 1e-6);

    // The command's own import of a clipart file marks the job modified.
    document->SetModifiedFlag(false);
    boxes.Clear();
    EXPECT_FALSE(document->ImportModelFile(path + ".missing.3dClip"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(564, path + ".missing.3dClip")});
    // The flag was cleared just before, so a failed import that set it would show.
    EXPECT_FALSE(document->IsModified());
    // The bytes stop after the first six characters. The import has to fail without leaving a
    // half-read component, so the root keeps its two children.
    EXPECT_FALSE(document->ImportModelFile(WriteFile("damaged.3dClip", "3dClip")));
    EXPECT_EQ(document->GetModelManager()->GetRoot().GetCount(), 2u);
}

TEST_F(DocumentImport, PlacingNeedsAViewAPointAndAPreview)
{
    MakeModel();
    cmObjectNode* node = AddComponent("Rose", 20, 30);
    kcCadObject* preview = document->FindComponentPreview(node);
    ASSERT_NE(preview, nullptr);
    const utPixelPoint point{0, 0};
    // Each refusal takes away one thing the placing needs: the point, the preview, a preview that
    // belongs to a component, and last the view that turns pixels into job points.
    EXPECT_FALSE(document->PlacePreviewAtScreenPoint(nullptr, preview));
    EXPECT_FALSE(document->PlacePreviewAtScreenPoint(&point, nullptr));
    kcCadObject* square = AddSquare(0);
    EXPECT_FALSE(document->PlacePreviewAtScreenPoint(&point, square)) << "not a component's preview";
    document->RemoveView(&view);
    EXPECT_FALSE(document->PlacePreviewAtScreenPoint(&point, preview));
    document->AddView(&view);
    // With the view back the same call succeeds, so the refusal before it was due to the view
    // alone. Pixel (0, 0) is job point (0, 0), which becomes the centre.
    EXPECT_TRUE(document->PlacePreviewAtScreenPoint(&point, preview));
    const geBox2 box = Extents(preview);
    EXPECT_NEAR((box.min.x + box.max.x) / 2, 0.0, 1e-6);
}
