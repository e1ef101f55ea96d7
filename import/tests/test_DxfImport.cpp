// The DXF import end to end on the fixtures of scripts/make_dxf_fixtures.py (ezdxf, R12 and
// R2018): what lands on which layer, chained or not, at which height, and what the strict and
// lenient reads make of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "calc/models/NodeTools.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/utDialogTemplate.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "import/DxfDrawing.h"
#include "import/ExSimpleView.h"
#include "import/OdGiConveyorGeometryDumper.h"
#include "import/odaAuditDialog.h"
#include "import/odaOpenDwgReader.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(CALVORA_TESTDATA) / "dxf";

// A snapshot of one imported contour, held by value, so that a list of them stays usable after the
// layers it came from are emptied and read into again.
struct Piece {
    std::string layer;
    bool closed = false;
    // The height the import noted in the contour's DXF_Z parameter. The geometry itself is
    // expected to lie at z 0.
    double z = 0.0;
    geBox2 bounds;
    // Arc spans, not arcs as drawn: a whole circle counts 4 here.
    int arcs = 0;
    // The flattened outline. The helpers walk it from each point to the next and add no closing
    // side, so a closed contour must end on its first point: the 100 x 140 rectangle measures 480
    // only that way.
    std::vector<gePoint2> polygon;
};

// Goes through the layers in the manager's order and through each layer's objects in theirs,
// leaving out what is not a contour. Tests that pick a piece by its index rely on that order.
std::vector<Piece> Pieces(kcCadLayerManager& layers)
{
    std::vector<Piece> pieces;
    for (kcCadLayer* layer : layers.GetLayers())
        for (kcCadObject* object : layer->GetObjects()) {
            auto* contour = dynamic_cast<kcCadContour*>(object);
            if (!contour)
                continue;
            Piece piece;
            piece.layer = layer->GetName();
            const kdContour& c = *contour->GetContour();
            piece.closed = c.IsClosed();
            // No test here expects a height of -99, so that value cannot pass for an elevation
            // that was read.
            piece.z = contour->GetDoubleParameter("DXF_Z", -99.0, false);
            piece.bounds = c.GetBounds();
            for (const kdSpan* span : c.GetSpanList())
                piece.arcs += span->IsArc() ? 1 : 0;
            // A tenth of the 0.001 the curve tests allow, so that flattening here uses up little
            // of what they measure.
            c.GetPolyline(piece.polygon, 0.0001);
            double lowest = 0, highest = 0;
            c.GetZRange(lowest, highest);
            EXPECT_EQ(highest, 0.0) << "contours lie at z 0";
            pieces.push_back(piece);
        }
    return pieces;
}

// The name must match in full, and the pieces keep their order. A layer without contours gives an
// empty list, so a test checks the size before it takes an element.
std::vector<Piece> OnLayer(const std::vector<Piece>& pieces, const std::string& layer)
{
    std::vector<Piece> found;
    for (const Piece& piece : pieces)
        if (piece.layer == layer)
            found.push_back(piece);
    return found;
}

// Projects p onto each side, holds the foot between the side's ends and keeps the least distance.
// For the side (0, 0)-(10, 0) and p (12, 3), s is 120 / 100, held to 1, and the distance is
// hypot(2, 3), about 3.61. Fewer than two points give 1e300, which fails any tolerance used here.
double DistanceToPolyline(const gePoint2& p, const std::vector<gePoint2>& polyline)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < polyline.size(); ++i) {
        const gePoint2& a = polyline[i];
        const gePoint2& b = polyline[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
        // A side of no length takes s = 0, the distance to its one point, instead of dividing by
        // zero.
        const double s = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - a.x - s * dx, p.y - a.y - s * dy));
    }
    return best;
}

// The state the tests share: one reader and one set of layers, fresh for each test. Reports and
// failure text are asked of the reader after a read, so they must be looked at before the next
// one.
struct DxfImport : ::testing::Test {
    void SetUp() override { testsupport::Messages().Clear(); }
    // Reads a fixture straight through the reader.
    bool Read(const std::string& name, bool lenient)
    {
        // Emptied first, so that what Pieces returns afterwards comes from this read alone, also
        // where a test reads several files or the same file twice.
        layers.DeleteAllLayers();
        return reader.ReadDrawing((kFixtures / name).string(), &layers, lenient);
    }
    // The leading :: is needed: inside the struct the member's name hides the free function's, and
    // the call with an argument would not compile.
    std::vector<Piece> Pieces() { return ::Pieces(layers); }
    // Counts the reports marked as errors. Those that only inform, such as the one naming the
    // drawing's units, are left out.
    int Errors() const
    {
        int errors = 0;
        for (const odaAuditReport& report : reader.GetReports())
            errors += report.error ? 1 : 0;
        return errors;
    }

    // Declared first so that the job is metric before the layers and the reader are built, and
    // stays so until they are gone. A test that needs inches puts a scope of its own on top.
    testsupport::ScopedUnits units{true};
    kcCadLayerManager layers;
    odaOpenDwgReader reader;
};

// The limit for chaining is exclusive: a gap of 0.0005 is bridged, one of exactly 0.001 is not, so
// layer "0" holds one contour from the first pair and two from the second. Layers A and B get one
// contour each, since a chain ends where the layer changes.
TEST_F(DxfImport, LinesChainWithinAThousandthAndSplitAtALayerChange)
{
    ASSERT_TRUE(Read("chains.dxf", false)) << reader.GetFailure();
    const std::vector<Piece> pieces = Pieces();
    // 0.0005 apart: one contour; 0.001 apart: two.
    ASSERT_EQ(OnLayer(pieces, "0").size(), 3u);
    EXPECT_NEAR(OnLayer(pieces, "0")[0].bounds.max.y, 10.0, 1e-9);
    EXPECT_NEAR(OnLayer(pieces, "0")[0].bounds.max.x, 10.0, 1e-9);
    EXPECT_EQ(OnLayer(pieces, "A").size(), 1u);
    EXPECT_EQ(OnLayer(pieces, "B").size(), 1u);
}

// One file covers what a planar entity brings along: closed or open, its elevation as DXF_Z, its
// bulges as arcs, and the colour of its layer. Each entity sits on a layer of its own, so it is
// found by name and not by order.
TEST_F(DxfImport, PolylinesCirclesHeightsAndLayerColours)
{
    ASSERT_TRUE(Read("polylines.dxf", false)) << reader.GetFailure();
    const std::vector<Piece> pieces = Pieces();
    const std::vector<Piece> white = OnLayer(pieces, "White");
    ASSERT_EQ(white.size(), 1u);
    EXPECT_TRUE(white[0].closed);
    EXPECT_DOUBLE_EQ(white[0].z, 5.0) << "the elevation becomes DXF_Z";
    EXPECT_EQ(white[0].arcs, 1);
    EXPECT_NEAR(white[0].bounds.max.x, 12.5, 1e-9) << "bulge 0.5 over a chord of 10 rises 2.5";

    // Seen from below: x mirrored and the bulge negated, so the arc still dips below y 0.
    const std::vector<Piece> red = OnLayer(pieces, "Red");
    ASSERT_EQ(red.size(), 1u);
    EXPECT_FALSE(red[0].closed);
    EXPECT_DOUBLE_EQ(red[0].z, 0.0);
    EXPECT_NEAR(red[0].bounds.min.x, -30.0, 1e-9);
    EXPECT_NEAR(red[0].bounds.max.x, -20.0, 1e-9);
    // An arc rises by its bulge times half its chord: over a chord of 10, a bulge of 0.25 gives
    // 0.25 * 5 = 1.25.
    EXPECT_NEAR(red[0].bounds.min.y, -1.25, 1e-9);

    const std::vector<Piece> circle = OnLayer(pieces, "True");
    ASSERT_EQ(circle.size(), 1u);
    EXPECT_TRUE(circle[0].closed);
    EXPECT_DOUBLE_EQ(circle[0].z, 12.0);
    EXPECT_NEAR(circle[0].bounds.min.x, 45.0, 1e-9);
    EXPECT_NEAR(circle[0].bounds.max.y, 55.0, 1e-9);

    // Colours are packed with red in the lowest byte, then green, then blue. Pure red is 255, and
    // (10, 20, 30) becomes 10 + 5120 + 1966080 = 1971210. The layer called White is expected as 0,
    // which is black.
    const struct {
        const char* layer;
        int32_t colour;
    } colours[] = {{"0", 0}, {"White", 0}, {"Red", 255}, {"True", 10 + 256 * 20 + 65536 * 30}};
    for (const auto& c : colours) {
        const kcCadLayer* layer = layers.FindLayerByName(c.layer);
        ASSERT_NE(layer, nullptr) << c.layer;
        EXPECT_EQ(layer->GetColour(), c.colour) << c.layer;
    }
}

// Without a layer table the contour still needs a layer, and the import makes the one named "DXF
// Data". The second file checks that a layer name is converted from its code page before it is
// used: the single byte 0xE9 of code page 1252 becomes the two bytes C3 A9, and looking it up by
// the UTF-8 name must succeed.
TEST_F(DxfImport, LayersWithoutATableAndTextsOfACodePage)
{
    ASSERT_TRUE(Read("no-layers.dxf", false)) << reader.GetFailure();
    ASSERT_EQ(layers.GetLayerCount(), 1u);
    EXPECT_EQ(layers.GetLayers()[0]->GetName(), "DXF Data");
    EXPECT_EQ(Pieces().size(), 1u);

    ASSERT_TRUE(Read("cafe-r12.dxf", false)) << reader.GetFailure();
    ASSERT_NE(layers.FindLayerByName("Caf\xc3\xa9"), nullptr) << "code page 1252 arrives as UTF-8";
    EXPECT_EQ(OnLayer(Pieces(), "Caf\xc3\xa9").size(), 1u);
}

// The same block is inserted twice, once turned with equal scales and once with unequal ones. The
// pieces of each layer come in the order of the inserts, so index 0 is the turned insert and index
// 1 the stretched one.
TEST_F(DxfImport, InsertsLandWhereTheirTransformSays)
{
    ASSERT_TRUE(Read("blocks.dxf", false)) << reader.GetFailure();
    const std::vector<Piece> pieces = Pieces();
    // The block's line is on layer "0": it takes the insert's layer.
    const std::vector<Piece> outer = OnLayer(pieces, "Outer");
    ASSERT_EQ(outer.size(), 2u);
    // At (50, 50), turned 90 degrees and scaled 2: (0, 0)-(10, 0) becomes (50, 50)-(50, 70).
    EXPECT_NEAR(outer[0].bounds.min.x, 50.0, 1e-9);
    EXPECT_NEAR(outer[0].bounds.max.x, 50.0, 1e-9);
    EXPECT_NEAR(outer[0].bounds.min.y, 50.0, 1e-9);
    EXPECT_NEAR(outer[0].bounds.max.y, 70.0, 1e-9);
    // At (0, 100) scaled 2 x 1: (0, 100)-(20, 100).
    EXPECT_NEAR(outer[1].bounds.max.x, 20.0, 1e-9);
    EXPECT_NEAR(outer[1].bounds.min.y, 100.0, 1e-9);

    const std::vector<Piece> inner = OnLayer(pieces, "Inner");
    ASSERT_EQ(inner.size(), 2u);
    // The circle (5, 5) r 1 turned and scaled stays a circle: centre (40, 60), radius 2.
    EXPECT_TRUE(inner[0].closed);
    // Equal scales keep a circle a circle, so it is still made of four arcs. Its centre (5, 5) is
    // scaled to (10, 10), turned to (-10, 10) and moved by (50, 50) to (40, 60).
    EXPECT_EQ(inner[0].arcs, 4);
    EXPECT_NEAR(inner[0].bounds.min.x, 38.0, 1e-9);
    EXPECT_NEAR(inner[0].bounds.max.y, 62.0, 1e-9);
    // Scaled 2 x 1 it is the ellipse about (10, 105) with half axes 2 and 1, as a polyline.
    EXPECT_EQ(inner[1].arcs, 0);
    EXPECT_TRUE(inner[1].closed);
    // Measured from the true ellipse to the polyline: 1000 points are computed from its equation,
    // and the one farthest from the import's outline decides. A gap in the outline would show,
    // since the points run all the way round.
    double worst = 0.0;
    for (int i = 0; i < 1000; ++i) {
        const double t = 2.0 * M_PI * i / 1000.0;
        worst = std::max(worst, DistanceToPolyline({10.0 + 2.0 * std::cos(t), 105.0 + std::sin(t)}, inner[1].polygon));
    }
    EXPECT_LE(worst, 0.001);
}

// The sample file gives points that lie on the exact curves, one a line with its kind in front.
// The piece at index 0 must be the ellipse and the one at index 1 the spline, since the kind is
// turned straight into that index.
TEST_F(DxfImport, EllipsesAndSplinesStayWithinTheDeviation)
{
    ASSERT_TRUE(Read("curves.dxf", false)) << reader.GetFailure();
    const std::vector<Piece> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    std::ifstream samples(kFixtures / "curves-samples.txt");
    std::string line;
    int counted[2] = {0, 0};
    double worst[2] = {0.0, 0.0};
    while (std::getline(samples, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind;
        gePoint2 p;
        fields >> kind >> p.x >> p.y;
        // A kind other than "ellipse" counts as the spline. The counts of 1000 each, checked after
        // the loop, catch a mixed up, short or missing sample file, which would otherwise leave
        // worst at 0 and pass.
        const int k = kind == "ellipse" ? 0 : 1;
        ++counted[k];
        worst[k] = std::max(worst[k], DistanceToPolyline(p, pieces[size_t(k)].polygon));
    }
    EXPECT_EQ(counted[0], 1000);
    EXPECT_EQ(counted[1], 1000);
    EXPECT_LE(worst[0], 0.001) << "ellipse";
    EXPECT_LE(worst[1], 0.001) << "spline";
}

// The four pieces are taken by index in this order: the face, the solid, the 3D polyline and the
// heavy polyline with its bulge.
TEST_F(DxfImport, FacesSolidsAndHeavyPolylines)
{
    ASSERT_TRUE(Read("faces-r12.dxf", false)) << reader.GetFailure();
    const std::vector<Piece> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 4u);
    // A face is a chain through its corners without the closing side.
    EXPECT_FALSE(pieces[0].closed);
    // Four points make three sides; a closing side would have brought the first corner back as a
    // fifth.
    EXPECT_EQ(pieces[0].polygon.size(), 4u);
    // A solid's corners 3 and 4 run the other way: (20,0) (30,0) (30,10) (20,10).
    ASSERT_EQ(pieces[1].polygon.size(), 4u);
    // DXF stores the last two corners of a solid crosswise, so the import has to swap them.
    // Unswapped, the third point would be at x 20 and the fourth at x 30, and the outline would
    // cross itself.
    EXPECT_NEAR(pieces[1].polygon[2].x, 30.0, 1e-9);
    EXPECT_NEAR(pieces[1].polygon[3].x, 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(pieces[2].z, 0.0) << "a 3D polyline is not planar";
    EXPECT_EQ(pieces[3].arcs, 1);
    // With a bulge of 1 the rise equals half the chord, so a depth of 5 belongs to a chord of 10.
    EXPECT_NEAR(pieces[3].bounds.min.y, -5.0, 1e-9) << "bulge 1: a half circle below the chord";
}

// The setting is a global that has to be set before a read to affect it, so the same drawing is
// read once each way. The first read gives the number of text contours, and the second must exceed
// it. The old value is put back once the second list of pieces has been taken.
TEST_F(DxfImport, HatchesFollowTheSettingAndTextsBecomeOutlines)
{
    const bool saved = odaIgnoreHatching;
    odaIgnoreHatching = true;
    ASSERT_TRUE(Read("hatch-text.dxf", false)) << reader.GetFailure();
    std::vector<Piece> pieces = Pieces();
    ASSERT_FALSE(pieces.empty());
    for (const Piece& piece : pieces)
        EXPECT_GE(piece.bounds.min.x, 100.0) << "only the text, right of x 100";
    const size_t text = pieces.size();
    // The union of the glyph bounds gives the height of the whole text. The limits are wide
    // because the exact outline depends on the font.
    geBox2 box;
    for (const Piece& piece : pieces) {
        box.extend(piece.bounds.min);
        box.extend(piece.bounds.max);
    }
    EXPECT_GT(box.max.y, 5.0);
    EXPECT_LT(box.max.y, 15.0);

    odaIgnoreHatching = false;
    ASSERT_TRUE(Read("hatch-text.dxf", false)) << reader.GetFailure();
    pieces = Pieces();
    odaIgnoreHatching = saved;
    EXPECT_GT(pieces.size(), text) << "the hatch's edges come in too";
    // More contours alone would not prove that they are the hatch's, so one of them must span
    // exactly x 20 to 30, away from the text, which starts at x 100.
    bool triangle = false;
    for (const Piece& piece : pieces)
        triangle =
            triangle || (std::fabs(piece.bounds.min.x - 20.0) < 1e-9 && std::fabs(piece.bounds.max.x - 30.0) < 1e-9);
    EXPECT_TRUE(triangle);
}

// -- Damaged drawings: the strict read fails; the lenient one leaves out what is damaged.

TEST_F(DxfImport, StrictReadsFailAndLenientOnesDropTheEntity)
{
    // The number of errors and of contours belongs to the lenient read, which comes second. A file
    // cut short has no single entity to leave out, so it fails in both modes and reports no error
    // entry. A drawing nested 17 deep does read leniently, but nothing of it is left to draw.
    const struct {
        const char* file;
        bool lenientReads;
        int errors;
        size_t contours; // after a lenient read
    } cases[] = {
        {"bad-nan.dxf", true, 1, 5},     {"bad-huge.dxf", true, 1, 5},  {"zero-radius.dxf", true, 1, 1},
        {"self-insert.dxf", true, 1, 2}, {"nested-17.dxf", true, 1, 0}, {"truncated.dxf", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(Read(c.file, false));
        EXPECT_FALSE(reader.GetFailure().empty());
        EXPECT_FALSE(reader.IsRefused()) << "a damaged file may be recovered";
        EXPECT_EQ(Read(c.file, true), c.lenientReads);
        EXPECT_EQ(Errors(), c.errors);
        if (c.lenientReads) {
            EXPECT_EQ(Pieces().size(), c.contours);
        }
    }
    // Nested 16 deep is still read.
    ASSERT_TRUE(Read("nested-16.dxf", false)) << reader.GetFailure();
    // Together with nested-17.dxf above, this fixes the limit from both sides: 16 levels pass, 17
    // are damage.
    EXPECT_EQ(Pieces().size(), 1u);
}

// A missing block is the user's choice in a lenient read: Yes goes on without the insert, No makes
// the read fail. Either way the error is in the reports, once.
TEST_F(DxfImport, AMissingBlockWarnsAndNoStopsTheRead)
{
    EXPECT_FALSE(Read("missing-block.dxf", false));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty()) << "the strict read only fails";
    for (const int answer : {IDYES, IDNO}) {
        // Cleared for each answer, so that the count of boxes below belongs to this read. The
        // answer must be queued before reading, since the question comes up during the read.
        testsupport::Messages().Clear();
        testsupport::Messages().QueueAnswer(answer);
        EXPECT_EQ(Read("missing-block.dxf", true), answer == IDYES);
        const auto& boxes = testsupport::Messages().Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Warning!");
        EXPECT_EQ(boxes[0].flags, unsigned(MB_YESNO | MB_ICONWARNING));
        EXPECT_NE(boxes[0].text.find("Nowhere"), std::string::npos);
        EXPECT_NE(boxes[0].text.find("\n\nDo you want to continue processing the file ?"), std::string::npos);
        EXPECT_EQ(Errors(), 1);
    }
}

// A refusal differs from damage: the damaged files above fail with IsRefused false, which leaves
// recovery open, while a binary file sets it and brings a text for the user.
TEST_F(DxfImport, BinaryFilesAreRefusedWithTheirText)
{
    EXPECT_FALSE(Read("binary.dxf", false));
    EXPECT_TRUE(reader.IsRefused());
    EXPECT_EQ(reader.GetRefusal(),
              "Binary DXF files cannot be read here: save the drawing as ASCII DXF and import that.");
}

// -- The importer: the question, the recovering read and the audit dialog.

class DialogShell : public IKorvaneAppShell {
public:
    // Puts itself in place of the application shell for as long as it lives and keeps the one it
    // displaced, which the destructor installs again. Declare it before the import, so that the
    // dialog has a shell to run in.
    DialogShell() : m_saved(InstallAppShell(this)) {}
    ~DialogShell() override { InstallAppShell(m_saved); }
    // Stands in for showing the dialog: keeps a copy of its reports and answers OK at once, so the
    // import goes on without a window. A dialog of another kind fails the test.
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        auto* audit = dynamic_cast<odaAuditDialog*>(&dialog);
        EXPECT_NE(audit, nullptr);
        if (audit)
            shown.push_back(audit->GetReports());
        return IDOK;
    }
    // One entry for each audit dialog run, in order, so its size is the number of dialogs.
    std::vector<std::vector<odaAuditReport>> shown;

private:
    // Only borrowed: it is handed back and never deleted here.
    IKorvaneAppShell* m_saved;
};

// The importer first reads strictly, asks when that fails, and on Yes reads again leniently and
// shows what it left out. Holding Shift goes straight to the lenient read. In that case the queued
// answer is No, so a question asked by mistake would end the import and show up in the result as
// well as in the count.
TEST_F(DxfImport, TheImporterAsksBeforeRecoveringAndShowsTheAudit)
{
    const std::string damaged = (kFixtures / "bad-nan.dxf").string();
    const struct {
        const char* what;
        bool shift;
        int answer;
        bool read;
        size_t questions;
        size_t dialogs;
    } cases[] = {
        {"No ends the import", false, IDNO, false, 1, 0},
        {"Yes reads again, recovering", false, IDYES, true, 1, 1},
        {"Shift recovers at once, asking nothing", true, IDNO, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogShell shell;
        testsupport::Messages().Clear();
        testsupport::Messages().QueueAnswer(c.answer);
        odaDxfDwgImporter importer;
        EXPECT_EQ(importer.ReadFile(damaged, c.shift, 714), c.read);
        EXPECT_EQ(testsupport::Messages().Boxes().size(), c.questions);
        if (c.questions == 1) {
            // The low four bits of the flags hold the kind of buttons. Masking them leaves the
            // icon out of the comparison.
            EXPECT_EQ(testsupport::Messages().Boxes()[0].flags & 0xF, unsigned(MB_YESNO));
        }
        ASSERT_EQ(shell.shown.size(), c.dialogs);
        if (c.dialogs == 1) {
            ASSERT_EQ(shell.shown[0].size(), 3u) << "one error, what was left out and the drawing's units";
            EXPECT_TRUE(shell.shown[0][0].error);
            EXPECT_FALSE(shell.shown[0][1].error);
            EXPECT_FALSE(shell.shown[0][2].error);
            EXPECT_NE(shell.shown[0][2].name.find("millimetres"), std::string::npos) << shell.shown[0][2].name;
        }
        EXPECT_EQ(importer.GetLayerManager().GetLayerCount() > 0, c.read) << "a failed read leaves no layer";
        EXPECT_TRUE(importer.GetError().empty());
    }

    // A binary file is refused outright: its text, no question.
    DialogShell shell;
    // The boxes of the last case are cleared, since the check below is that this import adds none.
    testsupport::Messages().Clear();
    odaDxfDwgImporter importer;
    EXPECT_FALSE(importer.ReadFile((kFixtures / "binary.dxf").string(), false, 714));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_NE(importer.GetError().find("Binary DXF"), std::string::npos);
}

// The dialog is filled without a real window. It has to be attached before OnInitDialog, which
// writes the rows, and the template must be registered before the window is made from its id. The
// stale row shows whether the list is emptied first: left in, it would make the count 3.
TEST(odaAuditDialog, ErrorsAndInformationFillTheirLists)
{
    RegisterAuditDialogTemplate();
    odaAuditDialog dialog({{true, "LINE at line 40", "group 10: nan", "a finite number", "Entity left out"},
                           {false, "1 damaged entities were left out of the drawing", {}, {}, {}},
                           {true, "INSERT at line 90", "missing", "a block", "Insert left out"}});
    testsupport::FakeDialogWindow window(odaAuditDialog::kTemplateId);
    window.AddString(odaAuditDialog::Errors, "stale row");
    dialog.Attach(&window);
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_EQ(window.GetCount(odaAuditDialog::Information), 1);
    EXPECT_EQ(window.GetItemText(odaAuditDialog::Information, 0), "1 damaged entities were left out of the drawing");
    ASSERT_EQ(window.GetCount(odaAuditDialog::Errors), 2) << "emptied first";
    const char* expected[2][4] = {{"LINE at line 40", "group 10: nan", "a finite number", "Entity left out"},
                                  {"INSERT at line 90", "missing", "a block", "Insert left out"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(window.GetItemText(odaAuditDialog::Errors, row, column), expected[row][column]);
}

} // namespace

// -- DWG files, through node and LibreDWG's WebAssembly build: the shared sample drawings, when
// they and the package are there.

namespace {

// CALVORA_DWG_SAMPLES, else shared/testdata/dwg beside the checkout, else the machine's shared one.
fs::path DwgSamples()
{
    // With an error code the check for README.md returns false for a folder that is not there,
    // instead of throwing. A folder without that file is passed over, even one named by the
    // environment variable, and the next is tried.
    std::error_code error;
    const char* set = std::getenv("CALVORA_DWG_SAMPLES");
    for (const fs::path& folder :
         {set ? fs::path(set) : fs::path(), fs::path(CALVORA_TESTDATA) / ".." / ".." / "shared" / "testdata" / "dwg",
          fs::path("/work/shared/testdata/dwg")})
        if (!folder.empty() && fs::is_regular_file(folder / "README.md", error))
            return folder;
    return {};
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. In a
// helper it would end the helper, and the test would run on without its samples.
#define SKIP_WITHOUT_DWG() \
    if (DwgSamples().empty() || FindNodeToolsFolder("@mlightcad/libredwg-web").empty()) \
    GTEST_SKIP() << "the DWG samples and node with @mlightcad/libredwg-web (scripts/deps.sh) are needed"

} // namespace

// Each row holds minimums for closed contours and arcs, since texts add outlines in a number that
// depends on the font. Open contours must match exactly, except for the larger drawings handled in
// the loop.
TEST_F(DxfImport, DwgSamplesImportWithTheirEntities)
{
    SKIP_WITHOUT_DWG();
    // Open and closed contours as the samples' entities make them: texts give closed glyphs.
    const struct {
        const char* file;
        size_t open;
        size_t closedAtLeast;
        int arcsAtLeast;
    } cases[] = {
        {"2018_circle.dwg", 0, 1, 4},      {"2018_Arc.dwg", 1, 0, 1},      {"2018_Ellipse.dwg", 0, 1, 0},
        {"2018_Polyline.dwg", 1, 0, 0},    {"2018_Spline.dwg", 1, 0, 0},   {"r14_v.dwg", 16, 1, 0},
        {"sample_2018.dwg", 3, 3, 4}, // 3 lines; the closed lightweight polyline, the circle and the text
        {"2000_entities-2d.dwg", 1, 1, 1}, {"example_2000.dwg", 1, 11, 1}, {"example_r14.dwg", 1, 11, 1},
    };
    std::vector<size_t> examples;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        layers.DeleteAllLayers();
        ASSERT_TRUE(reader.ReadDrawing((DwgSamples() / c.file).string(), &layers, false)) << reader.GetFailure();
        size_t open = 0, closed = 0;
        int arcs = 0;
        for (const Piece& piece : Pieces()) {
            (piece.closed ? closed : open) += 1;
            arcs += piece.arcs;
        }
        if (std::string(c.file).rfind("example", 0) == 0) {
            // Packs both counts into one number so that the two example drawings can be compared
            // in one step: 1 open and 11 closed give 1011.
            examples.push_back(open * 1000 + closed);
            EXPECT_GE(open, c.open);
        } else if (std::string(c.file) == "2000_entities-2d.dwg") {
            EXPECT_GE(open, c.open);
        } else {
            EXPECT_EQ(open, c.open);
        }
        EXPECT_GE(closed, c.closedAtLeast);
        EXPECT_GE(arcs, c.arcsAtLeast);
    }
    ASSERT_EQ(examples.size(), 2u);
    EXPECT_EQ(examples[0], examples[1]) << "the same drawing in R14 and 2000 imports alike";
}

// Unlike a damaged DXF file, a damaged DWG file is not offered for recovery: the importer keeps
// its layers empty and gives the converter's reason as its error.
TEST_F(DxfImport, ADwgFileCutInHalfIsRefusedWithItsReason)
{
    SKIP_WITHOUT_DWG();
    const fs::path folder = testsupport::FreshFolder("dwg-cut");
    // Binary on both sides, so that the bytes are copied unchanged and the cut is the only damage.
    std::ifstream whole(DwgSamples() / "sample_2018.dwg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
    std::ofstream(folder / "cut.dwg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    DialogShell shell;
    odaDxfDwgImporter importer;
    EXPECT_FALSE(importer.ReadFile((folder / "cut.dwg").string(), false, 714));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty()) << "no question: reading again cannot help";
    EXPECT_NE(importer.GetError().find("could not read the drawing"), std::string::npos) << importer.GetError();
    EXPECT_EQ(importer.GetLayerManager().GetLayerCount(), 0u);
}

// The file itself is sound and reads strictly. The failure comes from the view, which expands the
// arrays and must stop when its budget is spent, in both modes: leaving something out is no way
// round the limit.
TEST_F(DxfImport, ArraysOfArraysStopAtTheWorkBudget)
{
    // A hundred million lines: the walk ends at its budget instead of taking the machine's memory.
    std::ifstream in(kFixtures / "arrays.dxf", std::ios::binary);
    DxfDrawing drawing;
    std::vector<odaAuditReport> reports;
    ASSERT_EQ(ReadDxfDrawing(in, false, drawing, reports).status, DxfReadResult::Read);
    for (const bool lenient : {false, true}) {
        // A new target for each mode, so that contours from the strict walk do not reach the
        // lenient one.
        kcCadLayerManager into;
        OdGiConveyorGeometryDumper dumper(into);
        ExSimpleView view(drawing, dumper, 0.001, lenient, reports, 10000);
        EXPECT_FALSE(view.Update());
        EXPECT_NE(view.Failure().find("beyond 10000"), std::string::npos) << view.Failure();
    }
}

// The variable points to a folder that does not exist, so no package is found even on a machine
// that has one. The file holds nothing but the version mark of a DWG, which is enough, as the
// error is about the converter and not the content.
TEST_F(DxfImport, ADwgFileWithoutTheConverterIsRefusedWithTheReason)
{
    const fs::path folder = testsupport::FreshFolder("dwg-no-node");
    std::ofstream(folder / "plan.dwg") << "AC1032";
    const testsupport::ScopedEnv tools("CALVORA_NODE_TOOLS", (folder / "nothing").string().c_str());
    DialogShell shell;
    odaDxfDwgImporter importer;
    EXPECT_FALSE(importer.ReadFile((folder / "plan.dwg").string(), false, 714));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_NE(importer.GetError().find("libredwg-web package for node is not installed"), std::string::npos)
        << importer.GetError();
}

// Three texts share the drawing, and their glyphs are told apart by where they stand: left of x 50
// the TEXT, up to 200 the MTEXT, beyond that the centred one near x 300. Each group is merged into
// one box. The limits leave some room for the shapes of the glyphs.
TEST_F(DxfImport, TurnedTextsRunUpTheirBaseline)
{
    ASSERT_TRUE(Read("turned-text.dxf", false)) << reader.GetFailure();
    geBox2 text, mtext, centred;
    for (const Piece& piece : Pieces()) {
        geBox2& box = piece.bounds.min.x > 200.0 ? centred : piece.bounds.min.x > 50.0 ? mtext : text;
        box.extend(piece.bounds.min);
        box.extend(piece.bounds.max);
    }
    // Turned 90 degrees the letters run up from the insertion point: the TEXT's stand on it
    // (left of it), the MTEXT's hang from it by their top left corner (right of it).
    ASSERT_FALSE(text.isUnset());
    ASSERT_FALSE(mtext.isUnset());
    EXPECT_LE(text.max.x, 0.5);
    EXPECT_GE(text.min.x, -12.0);
    EXPECT_GE(mtext.min.x, 99.5);
    EXPECT_LE(mtext.max.x, 112.0);
    for (const geBox2* box : {&text, &mtext}) {
        EXPECT_GE(box->min.y, -0.5);
        EXPECT_GT(box->max.y, 10.0);
    }
    // A text centred on its point, across and up: its box stands about it.
    ASSERT_FALSE(centred.isUnset());
    EXPECT_NEAR((centred.min.x + centred.max.x) / 2.0, 300.0, 1.0);
    EXPECT_NEAR(centred.min.y, -5.0, 0.5);
    EXPECT_NEAR(centred.max.y, 5.0, 1.0);
}

// An empty file name drops the whole second line of the message, not just the name.
TEST_F(DxfImport, AnAssertionReportNamesItsExpressionAndFile)
{
    ReportKitAssertion("count > 0", "reader.cpp");
    ReportKitAssertion("size", "");
    const auto& boxes = testsupport::Messages().Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "ODA Assertion Failed: count > 0\nfile:  reader.cpp");
    EXPECT_EQ(boxes[1].text, "ODA Assertion Failed: size");
}

TEST_F(DxfImport, ArraysOfAnEmptyBlockEndAtTheBudgetToo)
{
    // Found by the fuzz target (the first file): arrays of inserts of a block with nothing to
    // draw walked their cells without end, since only what was drawn counted.
    for (const fs::path& file : {fs::path(CALVORA_TESTDATA) / "fuzz" / "dxf" / "array-of-an-empty-block.dxf",
                                 kFixtures / "empty-arrays.dxf"}) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        DxfDrawing drawing;
        std::vector<odaAuditReport> reports;
        ASSERT_EQ(ReadDxfDrawing(in, true, drawing, reports).status, DxfReadResult::Read);
        kcCadLayerManager into;
        OdGiConveyorGeometryDumper dumper(into);
        ExSimpleView view(drawing, dumper, 0.001, true, reports, 100000);
        EXPECT_FALSE(view.Update());
        EXPECT_NE(view.Failure().find("beyond 100000"), std::string::npos) << view.Failure();
    }
}

TEST_F(DxfImport, ATextWithoutItsAlignmentYStandsOnItsInsertionPoint)
{
    // Found by the fuzz target: dxflib gives the missing y of a centred text's alignment point
    // as NaN, and its letters came in as contours at NaN.
    layers.DeleteAllLayers();
    ASSERT_TRUE(reader.ReadDrawing(
        (fs::path(CALVORA_TESTDATA) / "fuzz" / "dxf" / "text-without-its-alignment-y.dxf").string(), &layers, false));
    const std::vector<Piece> pieces = Pieces();
    // Without this a reader that dropped the text altogether would pass, since the loop would have
    // nothing to check.
    ASSERT_FALSE(pieces.empty());
    for (const Piece& piece : pieces) {
        EXPECT_TRUE(std::isfinite(piece.bounds.min.x) && std::isfinite(piece.bounds.min.y));
        EXPECT_TRUE(std::isfinite(piece.bounds.max.x) && std::isfinite(piece.bounds.max.y));
    }
}

// -- Against an independent reader: scripts/make_dxf_outside.py wrote the drawings and what ezdxf
// (with LibreDWG's own reading for the DWG samples) makes of them into outside-expected.tsv.

namespace {

// A whole drawing reduced to a few sums, so that two readers can be compared although they order
// or split their points differently. The bounds start reversed, so that the first piece sets them.
struct Measure {
    size_t contours = 0;
    double length = 0.0, area = 0.0;
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
};

// Adds up the sides for the length and their cross products for the area, which come to twice the
// enclosed area. The 100 x 140 rectangle gives length 480, cross products of 28000 and area 14000.
Measure Measured(const std::vector<Piece>& pieces)
{
    Measure m;
    for (const Piece& piece : pieces) {
        ++m.contours;
        double area = 0.0;
        for (size_t i = 0; i + 1 < piece.polygon.size(); ++i) {
            const gePoint2& p = piece.polygon[i];
            const gePoint2& q = piece.polygon[i + 1];
            m.length += std::hypot(q.x - p.x, q.y - p.y);
            area += p.x * q.y - q.x * p.y;
        }
        // Open contours count for length and bounds only. The absolute value makes the direction
        // of travel irrelevant, so the area of an inner outline is added too, not taken off; a
        // reference has to be summed the same way.
        if (piece.closed)
            m.area += std::fabs(area) / 2.0;
        m.low[0] = std::min(m.low[0], piece.bounds.min.x);
        m.low[1] = std::min(m.low[1], piece.bounds.min.y);
        m.high[0] = std::max(m.high[0], piece.bounds.max.x);
        m.high[1] = std::max(m.high[1], piece.bounds.max.y);
    }
    return m;
}

// One line of the reference: the contour count, length, area and bounds, tab-separated.
Measure Parsed(const std::string& line)
{
    // The order of reading is the order of the columns. A missing or malformed column puts the
    // stream in its failed state, which the expectation below reports together with the line.
    std::istringstream in(line);
    Measure m;
    in >> m.contours >> m.length >> m.area >> m.low[0] >> m.low[1] >> m.high[0] >> m.high[1];
    EXPECT_TRUE(in) << "a reference line: " << line;
    return m;
}

// Within 0.01 mm: the lengths and bounds; the area by 0.01 mm along the outline.
void ExpectAlike(const Measure& ours, const Measure& reference)
{
    EXPECT_EQ(ours.contours, reference.contours);
    EXPECT_NEAR(ours.length, reference.length, 0.01);
    // A shift of the outline changes the area in proportion to its length, so the tolerance grows
    // with it: for a length of 480 it is 0.01 * 480 + 0.01 = 4.81.
    EXPECT_NEAR(ours.area, reference.area, 0.01 * reference.length + 0.01);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(ours.low[i], reference.low[i], 0.01);
        EXPECT_NEAR(ours.high[i], reference.high[i], 0.01);
    }
}

// The reference tool's line for a drawing when ezdxf is there to run it now, else empty.
std::string LiveReference(const fs::path& drawing)
{
    // Being static, the probe for Python with ezdxf and numpy runs once, and later calls reuse its
    // answer. A failing run of the script also gives an empty line, so the caller then goes by the
    // committed figures alone.
    static const bool there = std::system("/usr/bin/python3 -c 'import ezdxf, numpy' >/dev/null 2>&1") == 0;
    if (!there)
        return {};
    const fs::path out = testsupport::FreshFolder("dxf-reference") / "line.txt";
    const std::string command = "/usr/bin/python3 '" +
                                (fs::path(CALVORA_TESTDATA) / ".." / "scripts" / "dxf_reference.py").string() + "' '" +
                                drawing.string() + "' > '" + out.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

// Each row of the table names a drawing and, after a tab, its measures. The import is measured
// once and held against the committed figures and, for DXF files, against the figures the tool
// gives now, where it can run.
TEST_F(DxfImport, OutsideDrawingsMatchAnIndependentReader)
{
    std::ifstream table(kFixtures / "outside-expected.tsv");
    ASSERT_TRUE(table);
    std::string line;
    size_t rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string file = line.substr(0, line.find('\t'));
        SCOPED_TRACE(file);
        // The length is tested first, because size() - 4 would wrap round for a shorter name and
        // compare would throw.
        const bool dwg = file.size() > 4 && file.compare(file.size() - 4, 4, ".dwg") == 0;
        // Passes over this row and not the whole test, so that the DXF rows are compared on a
        // machine without node. The row is not counted either.
        if (dwg && (DwgSamples().empty() || FindNodeToolsFolder("@mlightcad/libredwg-web").empty()))
            continue;
        const fs::path path = dwg ? DwgSamples() / file : kFixtures / file;
        layers.DeleteAllLayers();
        ASSERT_TRUE(reader.ReadDrawing(path.string(), &layers, false)) << reader.GetFailure();
        const Measure ours = Measured(Pieces());
        const Measure committed = Parsed(line.substr(line.find('\t') + 1));
        ExpectAlike(ours, committed);
        if (!dwg)
            if (const std::string live = LiveReference(path); !live.empty()) {
                SCOPED_TRACE("ezdxf now");
                ExpectAlike(ours, Parsed(live));
            }
        ++rows;
    }
    EXPECT_GE(rows, 4u) << "the DXF drawings at least";
}

// The counts are compared as a list in file order, so a polyline cut to the size of the one before
// it, such as 7 where 51 belong, shows up, as does one that is missing or doubled.
TEST_F(DxfImport, PolylinesKeepEveryVertexWhateverCameBefore)
{
    // A lightweight polyline of 7 vertices, then a 3D and a 2D polyline of 51 each.
    for (const char* file : {"outside-r2000.dxf", "outside-r2018.dxf"}) {
        SCOPED_TRACE(file);
        std::ifstream in(kFixtures / file, std::ios::binary);
        DxfDrawing drawing;
        std::vector<odaAuditReport> reports;
        ASSERT_EQ(ReadDxfDrawing(in, false, drawing, reports).status, DxfReadResult::Read);
        std::vector<size_t> counts;
        for (const DxfEntity& e : drawing.entities)
            if (e.kind == DxfEntity::LwPolyline || e.kind == DxfEntity::Polyline3d)
                counts.push_back(e.vertices.size());
        EXPECT_EQ(counts, (std::vector<size_t>{7, 51, 51, 4}));
    }
}

// The factor is the drawing's unit over the job's: a plate 4 inches wide gives 4 * 25.4 = 101.6 in
// a metric job and stays 4 in an inch job, and a millimetre drawing is divided by 25.4 for inches.
// A drawing without units is taken as millimetres, so 300 stays 300.
TEST_F(DxfImport, DrawingUnitsScaleIntoTheJobsUnits)
{
    const struct {
        const char* file;
        bool metric;
        double width; // of the 4 x 2 inch plate, or of the whole drawing
        const char* said;
    } cases[] = {
        {"inches.dxf", true, 101.6, "inches, scaled by 25.4 into millimetres"},
        {"inches.dxf", false, 4.0, "inches, scaled by 1 into inches"},
        {"outside-r2018.dxf", false, 313.177184 / 25.4, "millimetres, scaled by 0.0393700787402 into inches"},
        {"outside-r12.dxf", true, 300.0, "names no units: its lengths are taken as millimetres"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.metric ? " into millimetres" : " into inches"));
        // Lies over the fixture's metric setting for this pass and must be in place before the
        // read, which does the scaling.
        testsupport::ScopedUnits job{c.metric};
        layers.DeleteAllLayers();
        ASSERT_TRUE(reader.ReadDrawing((kFixtures / c.file).string(), &layers, false)) << reader.GetFailure();
        double high = -1e300;
        for (const Piece& piece : Pieces())
            high = std::max(high, piece.bounds.max.x);
        EXPECT_NEAR(high, c.width, 1e-5);
        bool said = false;
        for (const odaAuditReport& report : reader.GetReports())
            said = said || (!report.error && report.name.find(c.said) != std::string::npos);
        EXPECT_TRUE(said) << "the audit list says which units were taken";
    }
    // The codes are those of the DXF header: 1 inches, 2 feet, 6 metres, 9 mils. Zero as an answer
    // means that no unit is known, so a caller must test for it before scaling.
    EXPECT_DOUBLE_EQ(DxfUnitMillimetres(1), 25.4);
    EXPECT_DOUBLE_EQ(DxfUnitMillimetres(2), 304.8);
    EXPECT_DOUBLE_EQ(DxfUnitMillimetres(6), 1000.0);
    EXPECT_DOUBLE_EQ(DxfUnitMillimetres(9), 0.0254);
    EXPECT_EQ(DxfUnitMillimetres(0), 0.0);
    EXPECT_EQ(DxfUnitMillimetres(25), 0.0) << "a code DXF does not define names no units";
}

// -- Hostile files: each read runs in a child process held to 1 GB and 20 seconds, so that a
// reader that loops or sizes a buffer from a damaged count fails the test instead of the suite.

namespace {

// A drawing of the entities between the sections dxflib needs.
std::string Entities(const std::string& entities)
{
    // The text passed in must be empty or end with a line break, as the group code that closes the
    // section follows it directly.
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nEOF\n";
}

// A sound line from (0, 0) to (5, 5). Placed after a damaged entity, it shows that the reader
// found its way back: one entity is kept.
const std::string kLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n5\n31\n0\n";

// Reads the text strictly, then leniently, in a watched child. With why empty both reads must
// succeed with kept entities; else the strict read fails naming why and the lenient one keeps
// kept entities (-1: fails too).
void ExpectBoundedRead(const std::string& text, const std::string& why, int kept)
{
    // The statement runs in a child process, so the memory limit and the exits below do not touch
    // the test program. The child must end with code 0; an abort for lack of memory, or code 3
    // from the watchdog, fails the test.
    EXPECT_EXIT(
        {
            const System::ScopedAddressSpaceLimit memory(size_t(1) << 30);
            std::thread([] {
                // The watchdog sleeps beside the reads and ends the whole child when they take too
                // long. It is detached because nobody waits for it: the child normally leaves
                // first.
                std::this_thread::sleep_for(std::chrono::seconds(20));
                std::_Exit(3);
            }).detach();
            int status = 0;
            for (const bool lenient : {false, true}) {
                std::istringstream in(text);
                DxfDrawing drawing;
                std::vector<odaAuditReport> reports;
                const DxfReadResult read = ReadDxfDrawing(in, lenient, drawing, reports);
                // With a reason given, the strict read must fail. The lenient one must fail too
                // when kept is -1, and otherwise has to leave exactly kept entities.
                const bool fails = !why.empty() && (!lenient || kept < 0);
                const bool ok = fails ? read.status == DxfReadResult::Failed && read.why.find(why) != std::string::npos
                                      : read.status == DxfReadResult::Read && drawing.entities.size() == size_t(kept);
                if (!ok) {
                    std::fprintf(stderr, "%s read: status %d, %zu entities, %s\n", lenient ? "lenient" : "strict",
                                 int(read.status), drawing.entities.size(), read.why.c_str());
                    // Noted and not acted on at once, so that the other mode still runs and
                    // reports its own result.
                    status = 1;
                }
            }
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

// The length is checked ahead of dxflib, so these lines fail in both modes: such a line is no
// damaged entity that could be left out. The last two rows mark the edge of the rule, which spares
// what follows the end marker and a line of exactly 1023 characters. A bare carriage return ends
// no line, so that file is a single long one.
TEST(HostileDxf, LinesBeyondWhatDxflibReadsAreRefusedBeforeItSeesThem)
{
    const std::string tooLong = "longer than 1023 characters";
    const struct {
        const char* what;
        std::string text;
        std::string why;
        int kept;
    } cases[] = {
        {"a text of 1,100 characters",
         Entities("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\n" + std::string(1100, 'x') + "\n"), tooLong, -1},
        {"a comment of 5,000 characters", "999\n" + std::string(5000, 'c') + "\n" + Entities(kLine), tooLong, -1},
        {"a group code padded to 2,000 characters", Entities(std::string(2000, ' ') + kLine), tooLong, -1},
        {"a file of carriage returns alone", "0\rSECTION\r2\rENTITIES\r" + std::string(3000, '\r'), tooLong, -1},
        {"a line of 5,000 characters after the end marker, where dxflib reads on",
         Entities(kLine) + "999\n" + std::string(5000, 'z') + "\n", "", 1},
        {"a layer name of 1,023 characters, the most dxflib reads",
         Entities("0\nLINE\n8\n" + std::string(1023, 'L') + "\n10\n0\n20\n0\n30\n0\n11\n5\n21\n5\n31\n0\n"), "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectBoundedRead(c.text, c.why, c.kept);
    }
}

// The declared count is held against what the entity really contains before dxflib acts on it.
// Wrapped to 32 bits, 99999999999999 becomes 276447231, still far beyond the three vertices
// present, so a check made after the wrap would not be enough for other values.
TEST(HostileDxf, CountsBeyondWhatTheEntityHoldsAreDamage)
{
    // dxflib sizes its buffers from these counts (wrapped to 32 bits): 99999999999999 vertices
    // would take 8 GB. The lenient read leaves the entity out and keeps the line after it.
    const std::string beyond = "A count beyond what the entity holds";
    // Three vertices: (0, 0), (5, 0) and (5, 5). The true count is therefore 3, as the last read
    // of this test declares it.
    const std::string vertices = "10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n5\n";
    const struct {
        const char* what;
        std::string entity;
        std::string why;
    } cases[] = {
        {"99999999999999 lightweight vertices", "0\nLWPOLYLINE\n8\n0\n90\n99999999999999\n70\n0\n" + vertices, beyond},
        {"a billion lightweight vertices", "0\nLWPOLYLINE\n8\n0\n90\n1000000000\n70\n0\n" + vertices, beyond},
        {"a negative vertex count", "0\nLWPOLYLINE\n8\n0\n90\n-3\n70\n0\n" + vertices, beyond},
        {"vertices without their count", "0\nLWPOLYLINE\n8\n0\n70\n0\n" + vertices, "Vertices without their count"},
        {"a billion knots", "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n1000000000\n73\n0\n74\n0\n", beyond},
        {"a billion control points", "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n1000000000\n74\n0\n", beyond},
        {"a billion fit points", "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n0\n74\n1000000000\n11\n0\n21\n0\n31\n0\n",
         beyond},
        {"a leader of a billion vertices", "0\nLEADER\n8\n0\n76\n1000000000\n10\n0\n20\n0\n30\n0\n", beyond},
        {"a hatch of a billion loops", "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1000000000\n", beyond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectBoundedRead(Entities(c.entity + kLine), c.why, 1);
    }
    // Counts the entity can hold read as ever.
    ExpectBoundedRead(Entities("0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n" + vertices + kLine), "", 2);
}

// Checks the DWG route in two halves: first the stored DXF forms, which need no converter, then
// the DWG files themselves, whose contours and length must agree with their forms. A difference in
// the second half points to the converter, as both sides go through the same reader.
TEST_F(DxfImport, DwgPolylinesArriveClosedAndWhole)
{
    // example_2000 as LibreDWG reads it: each polyline's vertex count and closed flag (flags 0, 512
    // and 528 of its lightweight polylines, 1 of its 3D one), in the DXF form the DWG route makes.
    const std::vector<std::pair<size_t, bool>> expected{{7, false}, {6, true}, {4, true}, {25, true},
                                                        {4, true},  {4, true}, {5, true}, {4, true},
                                                        {13, true}, {5, true}, {3, true}, {3635, true}};
    std::ifstream in(kFixtures / "dwg-forms" / "example_2000.dxf", std::ios::binary);
    DxfDrawing drawing;
    std::vector<odaAuditReport> reports;
    ASSERT_EQ(ReadDxfDrawing(in, false, drawing, reports).status, DxfReadResult::Read);
    std::vector<std::pair<size_t, bool>> polylines;
    for (const DxfEntity& e : drawing.entities)
        if (e.kind == DxfEntity::LwPolyline || e.kind == DxfEntity::Polyline3d)
            polylines.emplace_back(e.vertices.size(), e.closed);
    EXPECT_EQ(polylines, expected);

    // sample_2018's 100 x 140 rectangle is one closed contour of length 480, through either route.
    const auto rectangle = [&](const fs::path& file) {
        // Reads the file and looks for one closed contour with the right length and extent;
        // returns whether it was found and the length of the whole drawing. It uses EXPECT because
        // ASSERT returns without a value, which a lambda returning a pair cannot do.
        layers.DeleteAllLayers();
        EXPECT_TRUE(reader.ReadDrawing(file.string(), &layers, false)) << reader.GetFailure();
        const Measure whole = Measured(Pieces());
        for (const Piece& piece : Pieces()) {
            const Measure one = Measured({piece});
            if (piece.closed && std::fabs(one.length - 480.0) < 1e-6 &&
                std::fabs(one.high[0] - one.low[0] - 100.0) < 1e-6 &&
                std::fabs(one.high[1] - one.low[1] - 140.0) < 1e-6)
                return std::make_pair(true, whole.length);
        }
        return std::make_pair(false, whole.length);
    };
    const auto form = rectangle(kFixtures / "dwg-forms" / "sample_2018.dxf");
    EXPECT_TRUE(form.first) << "the rectangle of the DXF form";
    // Placed after the checks of the DXF form, so that those have run even where the DWG half is
    // skipped.
    if (DwgSamples().empty() || FindNodeToolsFolder("@mlightcad/libredwg-web").empty())
        GTEST_SKIP() << "the DWG route needs the samples and node with @mlightcad/libredwg-web";
    const auto dwg = rectangle(DwgSamples() / "sample_2018.dwg");
    EXPECT_TRUE(dwg.first) << "the rectangle of the DWG file";
    EXPECT_NEAR(dwg.second, form.second, 1e-9) << "the DWG route reads what its DXF form holds";
    // And every sample's form is what the DWG route reads now.
    for (const fs::directory_entry& entry : fs::directory_iterator(DwgSamples())) {
        if (entry.path().extension() != ".dwg")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        layers.DeleteAllLayers();
        ASSERT_TRUE(reader.ReadDrawing(entry.path().string(), &layers, false)) << reader.GetFailure();
        // Measured before the layers are emptied for the form; the sums are plain values and
        // outlast them.
        const Measure fromDwg = Measured(Pieces());
        layers.DeleteAllLayers();
        // The form carries the sample's name with the other extension, as sample_2018.dwg and
        // sample_2018.dxf. A sample added to the folder therefore needs its form among the
        // fixtures, or this test fails.
        const fs::path formFile = kFixtures / "dwg-forms" / entry.path().filename().replace_extension(".dxf");
        ASSERT_TRUE(reader.ReadDrawing(formFile.string(), &layers, false)) << reader.GetFailure();
        const Measure fromForm = Measured(Pieces());
        EXPECT_EQ(fromDwg.contours, fromForm.contours);
        EXPECT_NEAR(fromDwg.length, fromForm.length, 1e-6);
    }
}
