#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triModel.h"
#include "foundation/ge/geArchive.h"
#include "foundation/imaging/FastSqrt.h"
#include "platform/Archive.h"
#include "testsupport/RecordingGraphicsView.h"
#include "testsupport/TestEnvironment.h"

namespace {

using Corners = std::array<triVertex, 3>;

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = (testsupport::FreshFolder("stl") / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

template <class T> void Append(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A binary STL: the header text padded to 80 bytes, the stated count, then the facets.
std::string BinaryStl(const std::vector<Corners>& facets, uint32_t statedCount, const std::string& header = "binary")
{
    std::string bytes = header;
    bytes.resize(80, ' ');
    Append(bytes, statedCount);
    for (const Corners& facet : facets) {
        const float normal[3] = {9, 9, 9}; // replaced on reading
        Append(bytes, normal);
        for (const triVertex& v : facet)
            Append(bytes, v);
        Append(bytes, uint16_t{0});
    }
    return bytes;
}

std::string AsciiStl(const std::vector<Corners>& facets, const char* vertexWord = "vertex")
{
    std::string text = "solid part\n";
    for (const Corners& facet : facets) {
        text += "  facet normal 0 0 1\n    outer loop\n";
        for (const triVertex& v : facet)
            text += "      " + std::string(vertexWord) + " " + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
                    std::to_string(v.z) + "\n";
        text += "    endloop\n  endfacet\n";
    }
    return text + "endsolid part\n";
}

// Two facets of the unit square in the XY plane, sharing the corners (1, 0, 0) and (0, 1, 0).
const std::vector<Corners> kSquare = {Corners{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                      Corners{{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}};

std::vector<Corners> Triangles(const triModel& model)
{
    std::vector<Corners> out;
    model.ForEachTriangle(
        [](const gePoint3& a, const gePoint3& b, const gePoint3& c, void* context) {
            const auto corner = [](const gePoint3& p) { return triVertex{float(p.x), float(p.y), float(p.z)}; };
            static_cast<std::vector<Corners>*>(context)->push_back({corner(a), corner(b), corner(c)});
            return true;
        },
        &out);
    return out;
}

bool Same(const Corners& a, const Corners& b) { return std::memcmp(a.data(), b.data(), sizeof(Corners)) == 0; }

} // namespace

TEST(triModelStl, BinaryFacetsShareMergedCornersAndGetFreshNormals)
{
    triModel model;
    ASSERT_TRUE(model.ReadStl(WriteFile("square.stl", BinaryStl(kSquare, 2)), nullptr));
    ASSERT_EQ(model.GetMeshCount(), 1u);
    const triIndexedTriMesh& mesh = *model.GetMesh(0);
    EXPECT_EQ(mesh.GetFaceCount(), 2);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    const std::vector<Corners> triangles = Triangles(model);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(Same(triangles[0], kSquare[0]));
    EXPECT_TRUE(Same(triangles[1], kSquare[1]));
    // Anticlockwise seen from +Z: the negated cross product points down.
    for (int f = 0; f < 2; ++f) {
        EXPECT_FLOAT_EQ(mesh.GetFaces()[f].normal[0], 0);
        EXPECT_FLOAT_EQ(mesh.GetFaces()[f].normal[1], 0);
        EXPECT_FLOAT_EQ(mesh.GetFaces()[f].normal[2], -1);
    }
}

TEST(triModelStl, BinaryReadingGivesTheMergeOfEveryFacetsOwnCorners)
{
    // Exact repeats, corners closer than the tolerance but not equal, a -0 beside a 0, a chain of
    // near corners and ones just beyond the tolerance, in a scattered order.
    std::vector<Corners> facets;
    const float e = 0.000004f;
    for (int i = 0; i < 40; ++i) {
        const float x = float(i % 7), y = float(i % 5);
        facets.push_back(Corners{{{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}}});
        facets.push_back(Corners{{{x + e * float(i % 3), y, 0}, {x + 1, y + 1, -0.0f}, {x, y + 1 + 0.00002f, 0}}});
    }
    triModel model;
    ASSERT_TRUE(model.ReadStl(WriteFile("scattered.stl", BinaryStl(facets, uint32_t(facets.size()))), nullptr));
    const triIndexedTriMesh& read = *model.GetMesh(0);

    // The same facets with their own corners, merged in memory.
    triIndexedTriMesh own(int32_t(facets.size()), uint32_t(3 * facets.size()));
    for (size_t f = 0; f < facets.size(); ++f) {
        own.GetFaces()[f] = triFace{{int32_t(3 * f), int32_t(3 * f + 1), int32_t(3 * f + 2)}, {0, 0, 0}};
        for (size_t k = 0; k < 3; ++k)
            own.GetVertices()[3 * f + k] = facets[f][k];
    }
    own.InvalidateBounds();
    own.MergeVertices(false);
    ASSERT_EQ(read.GetVertexCount(), own.GetVertexCount());
    EXPECT_EQ(std::memcmp(read.GetVertices().GetData(), own.GetVertices().GetData(),
                          sizeof(triVertex) * own.GetVertexCount()),
              0);
    for (size_t f = 0; f < facets.size(); ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(read.GetFaces()[f].v[k], own.GetFaces()[f].v[k]) << f << " " << k;
}

TEST(triModelStl, AsciiFacetsKeepTheirOwnCorners)
{
    triModel model;
    const std::string path = WriteFile("square.stl", AsciiStl(kSquare));
    EXPECT_TRUE(triModel::IsAsciiStl(path));
    ASSERT_TRUE(model.ReadStl(path, nullptr));
    ASSERT_EQ(model.GetMeshCount(), 1u);
    EXPECT_EQ(model.GetMesh(0)->GetVertexCount(), 6u);
    const std::vector<Corners> triangles = Triangles(model);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(Same(triangles[1], kSquare[1]));
}

TEST(triModelStl, RefusedFilesAddNothing)
{
    std::string truncated = BinaryStl(kSquare, 2);
    truncated.resize(truncated.size() - 10);
    std::string tooMany = BinaryStl(kSquare, 2);
    const uint32_t over = triModel::kMaxStlFacets + 1;
    std::memcpy(tooMany.data() + 80, &over, 4);
    std::string strayVertex = AsciiStl(kSquare);
    strayVertex.insert(strayVertex.find("endloop"), "vertex\n");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no facets", BinaryStl({}, 0)},
        {"count above the limit", tooMany},
        {"truncated", truncated},
        {"header only", std::string(40, 'x')},
        {"a vertex line of the word alone", strayVertex},
        {"four corners in one facet",
         AsciiStl({Corners{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}})
             .insert(std::string("solid part\n  facet normal 0 0 1\n    outer loop\n").size(), "vertex 5 5 5\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        triModel model;
        EXPECT_FALSE(model.ReadStl(WriteFile("bad.stl", c.bytes), nullptr));
        EXPECT_TRUE(model.IsEmpty());
    }
    triModel model;
    EXPECT_FALSE(model.ReadStl("", nullptr));
    EXPECT_FALSE(model.ReadStl((testsupport::FreshFolder("none") / "missing.stl").string(), nullptr));
}

TEST(triModelStl, TrianglesWithCornersThatAreNotNumbersAreLeftOutWithOneMessage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<Corners> facets = {Corners{{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                   kSquare[0],
                                   Corners{{{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}},
                                   Corners{{{0, 0, 0}, {1, 0, 0}, {0, 1, -inf}}},
                                   kSquare[1],
                                   Corners{{{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}}}};
    const struct {
        const char* what;
        std::string bytes;
        uint32_t vertices; // binary facets share merged corners, ASCII ones keep their own
    } cases[] = {{"binary", BinaryStl(facets, uint32_t(facets.size())), 4}, {"ascii", AsciiStl(facets), 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Messages().Clear();
        triModel model;
        ASSERT_TRUE(model.ReadStl(WriteFile("nan.stl", c.bytes), nullptr));
        ASSERT_EQ(model.GetMeshCount(), 1u);
        EXPECT_EQ(model.GetMesh(0)->GetVertexCount(), c.vertices);
        const std::vector<Corners> triangles = Triangles(model);
        ASSERT_EQ(triangles.size(), 2u);
        EXPECT_TRUE(Same(triangles[0], kSquare[0]));
        EXPECT_TRUE(Same(triangles[1], kSquare[1]));
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
                  "4 triangles with corners that are not numbers were left out of the model.");
    }
    // Nothing but such triangles: no model, and the same one message.
    testsupport::Messages().Clear();
    triModel model;
    EXPECT_FALSE(model.ReadStl(WriteFile("all-nan.stl", BinaryStl({facets[0]}, 1)), nullptr));
    EXPECT_EQ(testsupport::Messages().Boxes().size(), 1u);
}

TEST(triModelStl, AnAsciiFileCutShortSaysHowManyFacetsWereRead)
{
    const std::vector<Corners> three = {kSquare[0], kSquare[1], Corners{{{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}}};
    const std::string whole = AsciiStl(three);
    const size_t third = whole.find("facet", whole.find("endfacet", whole.find("endfacet") + 8) + 8);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        // In the third facet, after its first corner: the two whole ones come in.
        {"inside a facet", whole.substr(0, whole.find("vertex", whole.find("vertex", third) + 6))},
        {"between facets", whole.substr(0, third)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Messages().Clear();
        triModel model;
        ASSERT_TRUE(model.ReadStl(WriteFile("cut.stl", c.text), nullptr));
        const std::vector<Corners> triangles = Triangles(model);
        ASSERT_EQ(triangles.size(), 2u);
        EXPECT_TRUE(Same(triangles[0], kSquare[0]));
        EXPECT_TRUE(Same(triangles[1], kSquare[1]));
        EXPECT_EQ(model.GetMesh(0)->GetVertexCount(), 6u);
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
                  "The STL file ended early: 2 facets were read before its end.");
    }
    // A whole file says nothing.
    testsupport::Messages().Clear();
    triModel model;
    ASSERT_TRUE(model.ReadStl(WriteFile("whole.stl", whole), nullptr));
    EXPECT_EQ(model.GetTriangleCount(), 3);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(triModelStl, CaseOfVertexLinesIsIgnored)
{
    std::string upper = AsciiStl(kSquare, "VERTEX");
    for (const char* word : {"facet normal", "endfacet", "outer loop"})
        for (size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, at + 1))
            for (size_t k = 0; k < std::strlen(word); ++k)
                upper[at + k] = char(std::toupper(static_cast<unsigned char>(upper[at + k])));
    triModel model;
    ASSERT_TRUE(model.ReadStl(WriteFile("upper.stl", upper), nullptr));
    const std::vector<Corners> triangles = Triangles(model);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(Same(triangles[0], kSquare[0]));
}

TEST(triModelStl, SolidHeaderWithoutFacetNormalLinesIsBinary)
{
    // Binary files often begin their header with "solid"; the facets then follow as bytes.
    const std::string path = WriteFile("solid.stl", BinaryStl(kSquare, 2, "solid exported by a CAD program"));
    EXPECT_FALSE(triModel::IsAsciiStl(path));
    triModel model;
    ASSERT_TRUE(model.ReadStl(path, nullptr));
    EXPECT_EQ(model.GetMesh(0)->GetVertexCount(), 4u);

    std::string late = "solid late\n";
    for (int i = 0; i < 10; ++i)
        late += "comment\n";
    late += "facet normal 0 0 1\n";
    EXPECT_FALSE(triModel::IsAsciiStl(WriteFile("late.stl", late)));
    EXPECT_TRUE(triModel::IsAsciiStl(WriteFile("early.stl", "  SOLID x \r\n\n  Facet Normal 0 0 1\n")));
    EXPECT_FALSE(triModel::IsAsciiStl(WriteFile("short.stl", "solid\nfacet normal\n")));
}

TEST(triModelStl, LoadModelFileNamesTheModelAfterTheFile)
{
    const std::string path = WriteFile("Bracket.v2.stl", BinaryStl(kSquare, 2));
    const std::unique_ptr<triModel> model = triModel::LoadModelFile(path, triModel::kStlFile, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), "Bracket.v2");
    EXPECT_EQ(model->GetTriangleCount(), 2);
    EXPECT_EQ(triModel::LoadModelFile(path, 4, nullptr), nullptr);
    EXPECT_EQ(triModel::LoadModelFile(WriteFile("bad.stl", "solid"), triModel::kStlFile, nullptr), nullptr);
}

TEST(triIndexedTriMesh, MergeReportsTheReduction)
{
    triModel model;
    ASSERT_TRUE(model.ReadStl(WriteFile("square.stl", AsciiStl(kSquare)), nullptr));
    triIndexedTriMesh& mesh = *model.GetMesh(0);
    testsupport::Messages().Clear();
    mesh.MergeVertices(true);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              "Original number of vertices \t= \t6\nNumber merged vertices \t= \t4\n\nReduction = 33.33%  - 66.67% "
              "remaining");
    EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 0x80u);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_TRUE(Same(Triangles(model)[1], kSquare[1]));
}

TEST(triIndexedTriMesh, MergeJoinsOnlyCornersCloserThanTheTolerance)
{
    // Two corners 0.000005 apart merge; 0.00002 apart they stay two.
    triIndexedTriMesh mesh(2, 6);
    const triVertex corners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.000005f, 0, 0}, {2, 0, 0}, {1.00002f, 1, 0}};
    std::copy_n(corners, 6, mesh.GetVertices().GetData());
    mesh.GetFaces()[0] = triFace{{0, 1, 2}, {0, 0, 0}};
    mesh.GetFaces()[1] = triFace{{3, 4, 5}, {0, 0, 0}};
    mesh.MergeVertices(false);
    EXPECT_EQ(mesh.GetVertexCount(), 5u);
    EXPECT_EQ(mesh.GetFaces()[0].v[1], mesh.GetFaces()[1].v[0]);
}

// The merge as its steps read, walked over every vertex without joining exact repeats first:
// the oracle of the merge's output (vertex order and face indices).
struct ReferenceMerge {
    std::vector<triVertex> vertices;
    std::vector<std::array<int32_t, 3>> faces;
};
ReferenceMerge MergeByTheSteps(const std::vector<triVertex>& v, const std::vector<std::array<int32_t, 3>>& faces)
{
    geBox3 bounds;
    for (const triVertex& p : v)
        bounds.extend(p.x, p.y, p.z);
    const gePoint3 reference = bounds.min + 1.1 * (bounds.max - bounds.min);
    struct Entry {
        float key;
        size_t index;
        size_t representative;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < v.size(); ++i) {
        const gePoint3 d = gePoint3(v[i].x, v[i].y, v[i].z) - reference;
        entries.push_back({FastSqrt(float(d.x * d.x + d.y * d.y + d.z * d.z)), i, i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const auto distance = [&](size_t a, size_t b) {
        return (gePoint3(v[a].x, v[a].y, v[a].z) - gePoint3(v[b].x, v[b].y, v[b].z)).length();
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].representative != entries[i].index)
            continue;
        for (size_t j = i + 1; j < entries.size() && entries[j].key - entries[i].key <= 0.00001f; ++j)
            if (entries[j].representative == entries[j].index &&
                distance(entries[i].index, entries[j].index) < 0.00001f)
                entries[j].representative = entries[i].index;
    }
    ReferenceMerge out;
    std::vector<int32_t> newIndex(v.size(), -1);
    for (const Entry& e : entries)
        if (e.representative == e.index) {
            newIndex[e.index] = int32_t(out.vertices.size());
            out.vertices.push_back(v[e.index]);
        }
    for (const Entry& e : entries)
        newIndex[e.index] = newIndex[e.representative];
    for (const auto& f : faces)
        out.faces.push_back({newIndex[size_t(f[0])], newIndex[size_t(f[1])], newIndex[size_t(f[2])]});
    return out;
}

TEST(triIndexedTriMesh, MergeGivesTheResultOfItsStepsOverEveryVertex)
{
    // A grid of positions, each used many times over: exact repeats, repeats moved by less than
    // the tolerance (a chain of them), -0 beside 0, positions just beyond the tolerance and
    // vertices no face uses, in a scattered order, with faces that name them out of order.
    std::vector<triVertex> vertices;
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int i = 0; i < 6000; ++i) {
        const uint32_t r = next();
        float x = float(r % 23) * 0.5f, y = float((r / 23) % 19) * 0.25f, z = (r % 7 == 0) ? -0.0f : 0.0f;
        switch (next() % 6) {
        case 0: x += 0.000004f; break;
        case 1: x += 0.000008f; break;
        case 2: y += 0.000011f; break;
        case 3: z = float(next() % 3); break;
        default: break;
        }
        vertices.push_back({x, y, z});
    }
    std::vector<std::array<int32_t, 3>> faces;
    for (int f = 0; f < 2500; ++f)
        faces.push_back({int32_t(next() % 6000), int32_t(next() % 6000), int32_t(next() % 6000)});

    triIndexedTriMesh mesh(int32_t(faces.size()), uint32_t(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), mesh.GetVertices().GetData());
    for (size_t f = 0; f < faces.size(); ++f)
        mesh.GetFaces()[f] = triFace{{faces[f][0], faces[f][1], faces[f][2]}, {0, 0, 0}};
    mesh.MergeVertices(false);

    const ReferenceMerge expected = MergeByTheSteps(vertices, faces);
    ASSERT_LT(expected.vertices.size(), vertices.size() / 4);
    ASSERT_EQ(mesh.GetVertexCount(), expected.vertices.size());
    EXPECT_EQ(std::memcmp(mesh.GetVertices().GetData(), expected.vertices.data(),
                          sizeof(triVertex) * expected.vertices.size()),
              0);
    for (size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(mesh.GetFaces()[f].v[k], expected.faces[f][size_t(k)]) << f << " " << k;
}

TEST(triIndexedTriMesh, PositionsThatAreNotNumbersDoNotChangeTheMergeOfTheOthers)
{
    // A grid of facets with corners of their own, merged alone and with facets of NaN and
    // infinite corners between them: the finite corners merge alike either way.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<Corners> grid;
    for (int i = 0; i < 400; ++i) {
        const float x = float(i % 20), y = float(i / 20);
        grid.push_back(Corners{{{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}}});
    }
    const auto merged = [](const std::vector<Corners>& facets) {
        auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(facets.size()), uint32_t(3 * facets.size()));
        for (size_t f = 0; f < facets.size(); ++f) {
            mesh->GetFaces()[f] = triFace{{int32_t(3 * f), int32_t(3 * f + 1), int32_t(3 * f + 2)}, {0, 0, 0}};
            for (size_t k = 0; k < 3; ++k)
                mesh->GetVertices()[3 * f + k] = facets[f][k];
        }
        mesh->InvalidateBounds();
        mesh->MergeVertices(false);
        return mesh;
    };
    std::vector<Corners> mixed;
    for (size_t i = 0; i < grid.size(); ++i) {
        mixed.push_back(grid[i]);
        const float odd = i % 2 ? nan : (i % 3 ? inf : -nan);
        mixed.push_back(Corners{{{odd, 0, 0}, {float(i), odd, 0}, {0, 0, odd}}});
    }
    const std::unique_ptr<triIndexedTriMesh> alone = merged(grid), among = merged(mixed);
    const uint32_t odd = 3 * uint32_t(grid.size()); // every non-finite corner stays one of its own
    ASSERT_EQ(among->GetVertexCount(), alone->GetVertexCount() + odd);
    for (size_t f = 0; f < grid.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const triVertex& a = alone->GetVertices()[size_t(alone->GetFaces()[f].v[k])];
            const triVertex& b = among->GetVertices()[size_t(among->GetFaces()[2 * f].v[k])];
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << f << " " << k;
        }
    // Corners the grid's facets share are one vertex among the others too.
    EXPECT_EQ(among->GetFaces()[0].v[1], among->GetFaces()[2].v[0]);
}

TEST(triIndexedTriMesh, NormalsOfDegenerateFacesAndUnusedVertices)
{
    triIndexedTriMesh mesh(2, 7);
    const triVertex corners[7] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}};
    std::copy_n(corners, 7, mesh.GetVertices().GetData());
    mesh.GetFaces()[0] = triFace{{0, 1, 2}, {}}; // clockwise from +Z: normal up
    mesh.GetFaces()[1] = triFace{{3, 4, 5}, {}}; // collinear
    mesh.ComputeFaceNormals();
    const float* up = mesh.GetFaces()[0].normal;
    EXPECT_FLOAT_EQ(up[2], 1);
    const float* degenerate = mesh.GetFaces()[1].normal;
    EXPECT_EQ(degenerate[0], 0);
    EXPECT_EQ(degenerate[1], 0);
    EXPECT_EQ(degenerate[2], 1);
    ASSERT_TRUE(mesh.ComputeVertexNormals());
    const triVertex unused = mesh.GetVertexNormals()[6];
    EXPECT_EQ(unused.x, 0);
    EXPECT_EQ(unused.y, 0);
    EXPECT_EQ(unused.z, 0);
    EXPECT_FLOAT_EQ(mesh.GetVertexNormals()[0].z, 1);
    EXPECT_FALSE(triIndexedTriMesh().ComputeVertexNormals());
}

TEST(triModel, QuadsSplitAlongTheShorterDiagonal)
{
    // A square has equal diagonals: split along 0-2. The kite's 1-3 diagonal is the shorter.
    const std::vector<triVertex> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<triVertex> kite = {{0, 0, 0}, {2, -0.5f, 0}, {4, 0, 0}, {2, 0.5f, 0}};
    const struct {
        const char* what;
        std::vector<triVertex> corners;
        int first[3];
        int second[3];
    } cases[] = {
        {"equal diagonals", square, {0, 1, 2}, {0, 2, 3}},
        {"shorter 1-3", kite, {1, 2, 3}, {1, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<triIndexedTriMesh> mesh = triConvertPolygonMesh(c.corners, {{0, 1, 2, 3}});
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), 4u);
        triModel model;
        model.AddMesh(std::move(mesh));
        const std::vector<Corners> triangles = Triangles(model);
        ASSERT_EQ(triangles.size(), 2u);
        const auto pick = [&](const int(&k)[3]) {
            return Corners{c.corners[size_t(k[0])], c.corners[size_t(k[1])], c.corners[size_t(k[2])]};
        };
        EXPECT_TRUE(Same(triangles[0], pick(c.first)));
        EXPECT_TRUE(Same(triangles[1], pick(c.second)));
    }
    // A triangle repeats its third index; a shared corner of two faces is merged.
    std::unique_ptr<triIndexedTriMesh> pair = triConvertPolygonMesh(square, {{0, 1, 2, 2}, {0, 2, 3, 3}});
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->GetFaceCount(), 2);
    EXPECT_EQ(pair->GetVertexCount(), 4u);
    EXPECT_EQ(triConvertPolygonMesh(square, {{0, 1, 2, 4}}), nullptr);
    EXPECT_EQ(triConvertPolygonMesh(square, {}), nullptr);
}

TEST(triModel, MeshesAreFoundAndRemovedByNameWithoutRegardToCase)
{
    triModel model;
    for (const char* name : {"Lid", "base", "LID"}) {
        auto mesh = std::make_unique<triIndexedTriMesh>(0, 0);
        mesh->SetName(name);
        model.AddMesh(std::move(mesh));
    }
    model.AddMesh(std::make_unique<triIndexedTriMesh>()); // no face array: dropped
    EXPECT_EQ(model.GetMeshCount(), 3u);
    EXPECT_EQ(model.FindMesh("lid"), model.GetMesh(0));
    EXPECT_FALSE(model.HasMesh(""));
    EXPECT_TRUE(model.RemoveMeshes("lId"));
    ASSERT_EQ(model.GetMeshCount(), 1u);
    EXPECT_EQ(model.GetMesh(0)->GetName(), "base");
    EXPECT_FALSE(model.RemoveMeshes("lid"));
}

namespace {

std::unique_ptr<triModel> SquareModel()
{
    auto model = std::make_unique<triModel>();
    EXPECT_TRUE(model->ReadStl(WriteFile("square.stl", BinaryStl(kSquare, 2)), nullptr));
    model->GetMesh(0)->SetName("square");
    return model;
}

std::unique_ptr<triModel> ReadModel(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive in(stream, Archive::Load);
    return std::unique_ptr<triModel>(in.ReadObjectAs<triModel>());
}

// The record of a model as a writer of the given version lays it out, led by its class tag.
std::vector<uint8_t> ModelRecord(int32_t version, const triModel& model)
{
    MemoryArchiveStream stream;
    Archive out(stream, Archive::Store);
    out << uint16_t{0xFFFF} << uint16_t{1} << uint16_t{8};
    out.Write("triModel", 8);
    out << version << model.GetName() << model.GetColour();
    geMatrix4 transform = model.GetTransform();
    SerializeGeMatrix4(out, transform);
    out << model.GetShowAxes() << int32_t(model.GetMeshCount());
    for (size_t i = 0; i < model.GetMeshCount(); ++i)
        out.WriteObject(model.GetMesh(i));
    if (version >= 2)
        out << int32_t{0x123456} << true;
    return stream.Bytes();
}

} // namespace

TEST(triModelArchive, RoundTripKeepsMeshesAndSettings)
{
    std::unique_ptr<triModel> model = SquareModel();
    model->SetName("Bracket");
    model->SetColour(0x00FF00);
    model->SetWireframe(true);
    model->SetWireframeColour(0x0000FF);
    model->SetShowAxes(true);
    model->SetTransform(geMatrix4::translation({1, 2, 3}));
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(model.get());
    }
    const std::unique_ptr<triModel> read = ReadModel(stream.Bytes());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "Bracket");
    EXPECT_EQ(read->GetColour(), 0x00FF00u);
    EXPECT_TRUE(read->IsWireframe());
    EXPECT_EQ(read->GetWireframeColour(), 0x0000FFu);
    EXPECT_TRUE(read->GetShowAxes());
    EXPECT_EQ(read->GetTransform()[1].w, 2);
    ASSERT_EQ(read->GetMeshCount(), 1u);
    EXPECT_EQ(read->GetMesh(0)->GetName(), "square");
    EXPECT_EQ(std::memcmp(read->GetMesh(0)->GetFaces(), model->GetMesh(0)->GetFaces(), 2 * sizeof(triFace)), 0);
    const std::vector<Corners> triangles = Triangles(*read);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(Same(triangles[1], kSquare[1]));
    EXPECT_EQ(read->GetBounds().max.x, 1);
}

TEST(triModelArchive, VersionsOfTheModelRecord)
{
    std::unique_ptr<triModel> model = SquareModel();
    model->SetWireframe(true);
    // The second record of ModelRecord's layout is the writer's own: check it reads as written.
    const std::unique_ptr<triModel> v2 = ReadModel(ModelRecord(2, *model));
    ASSERT_NE(v2, nullptr);
    EXPECT_TRUE(v2->IsWireframe());
    EXPECT_EQ(v2->GetWireframeColour(), 0x123456u);

    const std::unique_ptr<triModel> v1 = ReadModel(ModelRecord(1, *model));
    ASSERT_NE(v1, nullptr);
    EXPECT_FALSE(v1->IsWireframe());
    EXPECT_EQ(v1->GetWireframeColour(), 0u);
    EXPECT_EQ(v1->GetMeshCount(), 1u);

    try {
        ReadModel(ModelRecord(3, *model));
        FAIL() << "version 3 was read";
    } catch (const SerializeError& error) {
        EXPECT_STREQ(error.what(), "triModel::Serialize - wrong version");
    }
}

TEST(triModelArchive, DamagedMeshRecordsAreRefused)
{
    // A mesh's record: class tag, version, name, vertex array (tag, version, count, floats), faces.
    const auto meshRecord = [](int32_t meshVersion, int32_t arrayVersion, uint32_t vertexCount, int32_t faceCount,
                               int32_t index) {
        MemoryArchiveStream stream;
        Archive out(stream, Archive::Store);
        out << uint16_t{0xFFFF} << uint16_t{1} << uint16_t{17};
        out.Write("triIndexedTriMesh", 17);
        out << meshVersion << std::string("m");
        out << uint16_t{0xFFFF} << uint16_t{1} << uint16_t{14};
        out.Write("triVertexArray", 14);
        out << arrayVersion << vertexCount;
        for (uint32_t i = 0; i < std::min<uint32_t>(vertexCount, 3) * 3; ++i)
            out << 0.5f;
        out << faceCount;
        if (faceCount == 1)
            out << int32_t{0} << int32_t{1} << index << 0.0f << 0.0f << 1.0f;
        return stream.Bytes();
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"mesh version 2", meshRecord(2, 1, 3, 1, 2), "triIndexedTriMesh::Serialize - unsupported version"},
        {"array version 0", meshRecord(1, 0, 3, 1, 2), "triVertexArray::Serialize - unsupported version"},
        {"unallocatable vertex count", meshRecord(1, 1, triVertexArray::kMaxCount, 0, 0),
         "triVertexArray::Serialize - out of memory"},
        {"unallocatable face count", meshRecord(1, 1, 3, triIndexedTriMesh::kMaxFaces, 0),
         "triIndexedTriMesh::Serialize - out of memory"},
        {"index past the vertices", meshRecord(1, 1, 3, 1, 3), "triIndexedTriMesh::Serialize - bad vertex index"},
        {"negative index", meshRecord(1, 1, 3, 1, -1), "triIndexedTriMesh::Serialize - bad vertex index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryArchiveStream stream(c.bytes);
        Archive in(stream, Archive::Load);
        try {
            delete in.ReadObject();
            ADD_FAILURE() << "read";
        } catch (const SerializeError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // A count larger than the stream holds ends the read before anything is allocated for it.
    MemoryArchiveStream stream(meshRecord(1, 1, 100000000, 0, 0));
    Archive in(stream, Archive::Load);
    EXPECT_THROW(delete in.ReadObject(), ArchiveError);
    // The well-formed record reads.
    MemoryArchiveStream good(meshRecord(1, 1, 3, 1, 2));
    Archive goodIn(good, Archive::Load);
    std::unique_ptr<SerialObject> mesh(goodIn.ReadObject());
    ASSERT_NE(dynamic_cast<triIndexedTriMesh*>(mesh.get()), nullptr);
    EXPECT_EQ(static_cast<triIndexedTriMesh*>(mesh.get())->GetFaceCount(), 1);
}

TEST(triModelDrawing, ShadedOrAsOutlinesThroughTheTransformThenTheAxes)
{
    triModel model;
    ASSERT_TRUE(model.ReadStl(WriteFile("square.stl", BinaryStl(kSquare, 2)), nullptr));
    auto second = std::make_unique<triIndexedTriMesh>(1, 3);
    second->GetFaces()[0] = triFace{{0, 1, 2}, {0, 0, 1}};
    second->GetVertices()[0] = {0, 0, 4};
    second->GetVertices()[1] = {3, 0, 4};
    second->GetVertices()[2] = {0, 6, 4};
    second->InvalidateBounds();
    model.AddMesh(std::move(second));
    model.SetTransform(geMatrix4::translation(gePoint3(5, 0, 0)));

    const auto whats = [](const testsupport::RecordingGraphicsView& view) {
        std::vector<std::string> out;
        for (const auto& call : view.calls)
            out.push_back(call.what);
        return out;
    };
    testsupport::RecordingGraphicsView shaded;
    ASSERT_TRUE(model.Draw(&shaded));
    EXPECT_EQ(whats(shaded), (std::vector<std::string>{"push transform", "lighting on", "depth test on", "faces filled",
                                                       "two-sided on", "colour material on", "3D colour", "triangles",
                                                       "triangles", "pop transform", "3D colour", "two-sided off",
                                                       "colour material off", "depth test off", "lighting off"}));
    EXPECT_EQ(shaded.calls[0].numbers[12], 5.0); // the translation, in the fourth column
    EXPECT_EQ(shaded.calls[6].colour, triModel::kDefaultColour);
    EXPECT_EQ(shaded.calls[10].colour, 0xFFFFFFu);
    // Each face's normal, then its corners, as the mesh holds them.
    const auto& square = shaded.calls[7];
    ASSERT_EQ(square.size, 2);
    ASSERT_EQ(square.points3.size(), 8u);
    EXPECT_EQ(square.points3[0].z, -1.0);
    EXPECT_EQ(square.points3[5].x, 1.0);
    EXPECT_EQ(square.points3[6].y, 1.0);
    EXPECT_EQ(shaded.calls[8].points3[3].y, 6.0);

    model.SetWireframe(true);
    model.SetWireframeColour(0x00FF00);
    model.SetShowAxes(true);
    testsupport::RecordingGraphicsView outlines;
    ASSERT_TRUE(model.Draw(&outlines));
    const std::vector<std::string> drawn = whats(outlines);
    EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 5),
              (std::vector<std::string>{"push transform", "depth test off", "faces as outlines", "colour material on",
                                        "3D colour"}));
    EXPECT_EQ(outlines.calls[4].colour, 0x00FF00u);
    // The arrows at the bounds' corner (untransformed: 0..3 by 0..6), d = half the smaller side.
    ASSERT_EQ(drawn.size(), 15u);
    EXPECT_EQ(drawn[13], "x arrow");
    EXPECT_EQ(drawn[14], "y arrow");
    const auto& x = outlines.calls[13];
    const auto& y = outlines.calls[14];
    EXPECT_EQ(x.colour, 200u);
    EXPECT_EQ(y.colour, 38400u);
    const std::vector<double> shape = {1.5, 0.1, 0.2, 0.1, 0.15, 0.15, 0.15, 0.1};
    ASSERT_EQ(x.numbers.size(), shape.size());
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_NEAR(x.numbers[i], shape[i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(x.points3[0].y, -0.45);
    EXPECT_DOUBLE_EQ(x.points3[0].x, 0.0);
    EXPECT_DOUBLE_EQ(y.points3[0].x, -0.45);
    EXPECT_DOUBLE_EQ(y.points3[0].z, 0.0);
    EXPECT_TRUE(x.filled);
    EXPECT_FALSE(model.Draw(nullptr));
}

TEST(triModelOff, FacesOfAnyCornerCountComeInAsFansAndDamagedFilesAddNothing)
{
    // A square of four corners and a pentagon sharing its edge, with comments and a colour.
    triModel model;
    ASSERT_TRUE(model.ReadOff(WriteFile("pair.off", "OFF # two faces\n7 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
                                                    "2 0 0\n2 1 0\n1.5 1.5 0\n\n4 0 1 2 3\n5 1 4 5 6 2 255 0 0\n")));
    ASSERT_EQ(model.GetMeshCount(), 1u);
    EXPECT_EQ(model.GetMesh(0)->GetName(), "pair");
    EXPECT_EQ(model.GetTriangleCount(), 2 + 3);
    EXPECT_EQ(model.GetMesh(0)->GetVertexCount(), 7u);
    const struct {
        const char* what;
        const char* text;
    } damaged[] = {
        {"no header", "3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"header run into the counts", "OFF93 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"a vertex missing", "OFF\n3 1 0\n0 0 0\n1 0 0\n3 0 1 2\n"},
        {"a face naming a vertex it lacks", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"},
        {"a face of fewer corners than it says", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n"},
        {"a face of two corners", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n"},
        {"counts past the file's size", "OFF\n3000000000 1 0\n0 0 0\n"},
        {"a negative count", "OFF\n3 -1 0\n0 0 0\n1 0 0\n0 1 0\n"},
    };
    for (const auto& c : damaged) {
        triModel none;
        EXPECT_FALSE(none.ReadOff(WriteFile("bad.off", c.text))) << c.what;
        EXPECT_EQ(none.GetMeshCount(), 0u) << c.what;
    }
}
