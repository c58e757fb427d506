// The parts' shapes hostsim-import writes: AS1's parts meshed as OpenCASCADE's own mesher meshes
// them at each detail (the triangle count per part, every vertex where the mesher put it within
// a quantisation step and inside the part's box within the deflection, the triangles turned to
// enclose the solid's volume); the size per triangle on AS1 and S1; --no-shapes and
// --max-triangles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <TDataStd_Name.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFPrs_DocumentExplorer.hxx>

#include "base64.h"
#include "hostsim_run.h"
#include "step_fixtures.h"
#include "step_reader.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string as1 = std::string(STEP_DATA) + "/as1.stp";
const std::string s1 = std::string(STEP_DATA) + "/s1/s1-tu-203.stp";

class ShapeTest : public WorkFolderTest {
protected:
    ShapeTest() : WorkFolderTest("shapes") {}

    // The scene the importer makes of step with the options; err: what it said.
    json imported(const std::string &step, const std::vector<std::string> &options,
                  std::string &err)
    {
        std::vector<std::string> args = {step, "-o", work + "/scene.json"};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = run_program(IMPORTER, args, work);
        EXPECT_TRUE(r.exited && r.status == 0) << r.err;
        err = r.err;
        return json::parse(read_text(work + "/scene.json"));
    }
};

std::string decoded(const json &text)
{
    std::string bytes;
    EXPECT_TRUE(base64_decode(text.get<std::string>(), bytes));
    return bytes;
}

std::uint32_t little_endian(const std::string &bytes, std::size_t at, std::size_t width)
{
    std::uint32_t v = 0;
    for (std::size_t b = width; b-- > 0;)
        v = v << 8 | static_cast<unsigned char>(bytes[at + b]);
    return v;
}

// A model's shape as points in its frame and indices, read as the scene's format says.
struct Mesh {
    std::vector<gp_Pnt> points;
    std::vector<std::uint32_t> indices;
};

Mesh mesh_of(const json &model)
{
    const json &shape = model["shape"], &box = model["box"];
    std::string positions = decoded(shape["positions"]), indices = decoded(shape["indices"]);
    std::size_t vertices = shape["vertices"], width = vertices <= 65536 ? 2 : 4;
    Mesh mesh;
    for (std::size_t v = 0; v < vertices; ++v) {
        double xyz[3];
        for (std::size_t c = 0; c < 3; ++c) {
            double lo = box["min"][c], hi = box["max"][c];
            xyz[c] = lo + little_endian(positions, 6 * v + 2 * c, 2) / 65535.0 * (hi - lo);
        }
        mesh.points.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    for (std::size_t at = 0; at < indices.size(); at += width)
        mesh.indices.push_back(little_endian(indices, at, width));
    return mesh;
}

// The volume the triangles enclose, positive when they are turned counter-clockwise seen from
// outside.
double enclosed_volume(const Mesh &mesh)
{
    double six = 0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        gp_Vec a(mesh.points[mesh.indices[t]].XYZ()), b(mesh.points[mesh.indices[t + 1]].XYZ()),
            c(mesh.points[mesh.indices[t + 2]].XYZ());
        six += a.Dot(b.Crossed(c));
    }
    return six / 6;
}

// OpenCASCADE's own view of a file's parts: each product without components, by upper-case
// name, its shape as transferred.
std::map<std::string, TopoDS_Shape> occt_parts(const std::string &path)
{
    Handle(TDocStd_Document) document = read_document(path);
    EXPECT_FALSE(document.IsNull()) << path;
    if (document.IsNull())
        return {};
    std::map<std::string, TopoDS_Shape> parts;
    Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    for (XCAFPrs_DocumentExplorer e(document, XCAFPrs_DocumentExplorerFlags_None); e.More();
         e.Next()) {
        const TDF_Label &label = e.Current().RefLabel;
        Handle(TDataStd_Name) name;
        if (tool->IsAssembly(label) || !label.FindAttribute(TDataStd_Name::GetID(), name))
            continue;
        std::string product = TCollection_AsciiString(name->Get()).ToCString();
        std::transform(product.begin(), product.end(), product.begin(), ::toupper);
        parts[product] = XCAFDoc_ShapeTool::GetShape(label);
    }
    XCAFApp_Application::GetApplication()->Close(document);
    return parts;
}

// Every part of AS1, at each detail, against OpenCASCADE's mesher on OpenCASCADE's own reading
// of the part with the deflection the detail gives.
TEST_F(ShapeTest, As1PartsAsOpenCascadesMesherMeshesThem)
{
    const std::map<std::string, TopoDS_Shape> parts = occt_parts(as1);
    ASSERT_EQ(parts.size(), 5u);
    const std::pair<const char *, double> details[] = {
        {"coarse", 4}, {"normal", 1}, {"fine", 0.25}};
    std::vector<long long> totals;
    for (const auto &[detail, scale] : details) {
        std::string err;
        json scene = imported(as1, {"--detail", detail}, err);
        long long total = 0;
        for (const json &model : scene["models"]) {
            auto part = parts.find(model["name"]);
            if (part == parts.end())
                continue;
            SCOPED_TRACE(std::string(detail) + " " + part->first);
            ASSERT_TRUE(model.contains("shape"));
            // the mesher's own triangles, with the deflection from the part's box
            TopoDS_Shape shape = part->second;
            Bnd_Box bounds;
            BRepBndLib::AddOptimal(shape, bounds, false, false);
            double deflection = 0.001 * std::sqrt(bounds.SquareExtent()) * scale;
            BRepMesh_IncrementalMesh(shape, deflection, false, 0.5, false);
            std::vector<gp_Pnt> nodes;
            int triangles = 0;
            for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
                TopLoc_Location where;
                Handle(Poly_Triangulation) t =
                    BRep_Tool::Triangulation(TopoDS::Face(f.Current()), where);
                if (t.IsNull())
                    continue;
                triangles += t->NbTriangles();
                for (int n = 1; n <= t->NbNodes(); ++n)
                    nodes.push_back(t->Node(n).Transformed(where.Transformation()));
            }
            EXPECT_EQ(model["shape"]["triangles"], triangles);
            EXPECT_EQ(model["shape"]["vertices"], nodes.size());
            total += triangles;
            // every vertex where the mesher put it, within a quantisation step, and inside the
            // box within the deflection
            Mesh mesh = mesh_of(model);
            ASSERT_EQ(mesh.points.size(), nodes.size());
            const json &box = model["box"];
            for (std::size_t v = 0; v < nodes.size(); ++v)
                for (int c = 0; c < 3; ++c) {
                    double lo = box["min"][c], hi = box["max"][c], at = nodes[v].Coord(c + 1);
                    ASSERT_NEAR(mesh.points[v].Coord(c + 1), at, (hi - lo) / 65535)
                        << "vertex " << v;
                    ASSERT_GE(at, lo - deflection) << "vertex " << v;
                    ASSERT_LE(at, hi + deflection) << "vertex " << v;
                }
            // every index a vertex, and the triangles turned outwards: they enclose the solid
            ASSERT_EQ(mesh.indices.size(), 3u * triangles);
            for (std::uint32_t i : mesh.indices)
                ASSERT_LT(i, nodes.size());
            GProp_GProps mass;
            BRepGProp::VolumeProperties(shape, mass);
            EXPECT_NEAR(enclosed_volume(mesh), mass.Mass(), 0.05 * mass.Mass());
        }
        EXPECT_NE(err.find(", " + std::to_string(total) + " triangles, "), std::string::npos)
            << err;
        totals.push_back(total);
    }
    // the detail tells: AS1's round parts take more triangles the finer it is
    EXPECT_LT(totals[0], totals[1]);
    EXPECT_LT(totals[1], totals[2]);
}

// The size of the shapes: their base64 text over their triangles, at most 20 bytes each.
TEST_F(ShapeTest, AtMostTwentyBytesPerTriangle)
{
    for (const std::string &step : {as1, s1}) {
        SCOPED_TRACE(step);
        std::string err;
        json scene = imported(step, {}, err);
        double bytes = 0, triangles = 0;
        for (const json &model : scene["models"])
            if (model.contains("shape")) {
                bytes += model["shape"]["positions"].get<std::string>().size() +
                         model["shape"]["indices"].get<std::string>().size();
                triangles += model["shape"]["triangles"].get<double>();
            }
        ASSERT_GT(triangles, 1000);
        EXPECT_LE(bytes / triangles, 20.0);
    }
}

// --no-shapes leaves every model its box alone; --max-triangles takes the shapes of the
// largest parts away until the rest fit, and says how many.
TEST_F(ShapeTest, NoShapesAndMaxTriangles)
{
    std::string err;
    json full = imported(as1, {}, err);
    std::vector<std::pair<int, std::string>> sizes;   // triangles, part, largest first
    int total = 0;
    for (const json &model : full["models"])
        if (model.contains("shape")) {
            sizes.push_back({model["shape"]["triangles"], model["name"]});
            total += sizes.back().first;
        }
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_EQ(sizes.size(), 5u);
    struct Case {
        std::vector<std::string> options;
        std::size_t boxed;   // the largest parts left without a shape
    } cases[] = {
        {{"--no-shapes"}, 5},
        {{"--max-triangles", "0"}, 5},
        {{"--max-triangles", std::to_string(total)}, 0},
        {{"--max-triangles", std::to_string(total - 1)}, 1},
        {{"--max-triangles", std::to_string(total - sizes[0].first - 1)}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.back());
        json scene = imported(as1, c.options, err);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const json *model = nullptr;
            for (const json &m : scene["models"])
                model = m["name"] == sizes[i].second ? &m : model;
            ASSERT_TRUE(model);
            EXPECT_TRUE(model->contains("box"));
            EXPECT_EQ(model->contains("shape"), i >= c.boxed) << sizes[i].second;
        }
        bool told = c.options[0] == "--max-triangles" && c.boxed > 0;
        std::string line = "hostsim-import: " + std::to_string(c.boxed) +
                           (c.boxed == 1 ? " part keeps its box" : " parts keep their boxes") +
                           " alone";
        EXPECT_EQ(err.find(line) != std::string::npos, told) << err;
    }
}

// A part of one wavy B-spline face (tools/wavy_gen.cpp), small: 13,008 triangles at the normal
// detail. Read with a part's triangles bounded below that, the mesher is stopped by its count of
// nodes and the part meshed coarser, told in one line, the same mesh every time; bounded below
// what even the coarsest try gives, the part keeps its box alone. A long mesh tells how far it
// is. (The full-sized face, whose mesh ran for minutes: make bench-import.)
TEST_F(ShapeTest, AMeshThatWouldRunAwayIsBoundedByACount)
{
    const std::string wavy = work + "/wavy.stp";
    ASSERT_EQ(std::system((shell_quoted(WAVY_GEN) + " " + shell_quoted(wavy) + " 24 6").c_str()),
              0);
    StepAssembly asked;
    std::string error;
    ASSERT_TRUE(read_step(wavy, ReadOptions(), asked, error)) << error;
    ASSERT_EQ(asked.products.size(), 1u);
    ASSERT_TRUE(asked.products[0].shape);
    const int whole = asked.products[0].shape->triangles;
    EXPECT_GT(whole, 4000);
    EXPECT_TRUE(asked.notes.empty());

    struct Case {
        const char *name;
        std::string part;         // a part of the wavy face, or a box
        long long most;           // ReadOptions::part_triangles
        std::string note;         // after "FILE: #N (product "wavy") "
        bool shaped;
    };
    StepBuilder box;
    box.part("cube", 10, 10, 10);
    ASSERT_TRUE(box.write(work + "/cube.stp"));
    const Case cases[] = {
        {"coarser", wavy, 2000,
         "is meshed [0-9]+ times coarser than asked: at the asked detail its mesh would pass "
         "2000 triangles",
         true},
        // a box's 12 triangles at every detail: above 11 even 64 times coarser
        {"box alone", work + "/cube.stp", 11,
         "keeps its box alone: at the asked detail its mesh would pass 11 triangles, and 64 "
         "times coarser too",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> stages;
        ReadOptions options;
        options.part_triangles = c.most;
        options.stage = [&stages](const std::string &stage) { stages.push_back(stage); };
        StepAssembly bounded, again;
        ASSERT_TRUE(read_step(c.part, options, bounded, error)) << error;
        ASSERT_EQ(bounded.notes.size(), 1u);
        EXPECT_TRUE(std::regex_match(
            bounded.notes[0],
            std::regex(".*: #[0-9]+ \\(product \"[^\"]*\"\\) " + c.note)))
            << bounded.notes[0];
        const StepProduct &part = bounded.products.back();
        EXPECT_TRUE(part.has_box);
        ASSERT_EQ(bool(part.shape), c.shaped);
        if (!c.shaped)
            continue;
        EXPECT_LE(part.shape->triangles, c.most);
        EXPECT_GT(part.shape->triangles, 0);
        // how far the mesh is, told while it runs
        EXPECT_TRUE(std::any_of(stages.begin(), stages.end(), [](const std::string &stage) {
            return stage.find(" nodes") != std::string::npos;
        }));
        // a count, not a time: the same mesh every time
        ASSERT_TRUE(read_step(c.part, options, again, error)) << error;
        ASSERT_TRUE(again.products.back().shape);
        EXPECT_EQ(again.products.back().shape->positions, part.shape->positions);
        EXPECT_EQ(again.products.back().shape->indices, part.shape->indices);
    }

    // --max-triangles below the asked mesh: the box alone, told with the parts the total leaves
    // boxed, the mesher stopped as soon as it passes
    std::string err;
    json scene = imported(wavy, {"--max-triangles", "1000"}, err);
    for (const json &model : scene["models"])
        EXPECT_FALSE(model.contains("shape")) << model["name"];
    EXPECT_NE(err.find("hostsim-import: 1 part keeps its box alone: the shapes hold at most "
                       "--max-triangles 1000 triangles"),
              std::string::npos)
        << err;
}

}   // namespace

namespace {

// A part's read comes back from a worker whole, every field, the mesh with it or without it; a
// record cut short anywhere is refused.
TEST(PartRecord, EveryFieldTravelsAndACutRecordIsRefused)
{
    PartRead full;
    full.has_box = true;
    full.box_min = {-1.5, 2, 3e-9};
    full.box_max = {4, 5.25, 1e300};
    full.shape = Shape{3, 1, "AAAAAAAAAAAA", "AAABAAI="};
    full.colours = Colours{true, 0xccff00, {{0, 1, 0x0000ff}, {7, 2, 0xffffff}}};
    full.note = "wavy.stp: #5 (product \"wavy\") is meshed 4 times coarser";
    full.too_fine = true;
    full.error = std::string("a.stp: \0 out of range", 22);
    PartRead bare;
    bare.note = "only a note";
    for (const PartRead *part : {&full, &bare}) {
        SCOPED_TRACE(part->note);
        std::string record = "p";
        write_part(*part, record);
        PartRead back;
        back.shape = Shape{1, 1, "stale", "stale"};
        back.colours = Colours{true, 1, {{1, 1, 1}}};
        std::size_t at = 1;
        ASSERT_TRUE(read_part(record, at, back));
        EXPECT_EQ(at, record.size());
        EXPECT_EQ(back.has_box, part->has_box);
        EXPECT_EQ(back.box_min, part->box_min);
        EXPECT_EQ(back.box_max, part->box_max);
        ASSERT_EQ(bool(back.shape), bool(part->shape));
        if (part->shape) {
            EXPECT_EQ(back.shape->vertices, part->shape->vertices);
            EXPECT_EQ(back.shape->triangles, part->shape->triangles);
            EXPECT_EQ(back.shape->positions, part->shape->positions);
            EXPECT_EQ(back.shape->indices, part->shape->indices);
        }
        ASSERT_EQ(bool(back.colours), bool(part->colours));
        if (part->colours) {
            EXPECT_EQ(back.colours->has_model, part->colours->has_model);
            EXPECT_EQ(back.colours->model, part->colours->model);
            ASSERT_EQ(back.colours->runs.size(), part->colours->runs.size());
            for (std::size_t r = 0; r < part->colours->runs.size(); ++r) {
                EXPECT_EQ(back.colours->runs[r].first, part->colours->runs[r].first);
                EXPECT_EQ(back.colours->runs[r].count, part->colours->runs[r].count);
                EXPECT_EQ(back.colours->runs[r].rgb, part->colours->runs[r].rgb);
            }
        }
        EXPECT_EQ(back.note, part->note);
        EXPECT_EQ(back.too_fine, part->too_fine);
        EXPECT_EQ(back.error, part->error);
        for (std::size_t cut = 1; cut < record.size(); ++cut) {
            at = 1;
            EXPECT_FALSE(read_part(record.substr(0, cut), at, back)) << cut;
        }
    }
}

}   // namespace
