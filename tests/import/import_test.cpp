// hostsim-import on AS1 (a real assembly written by a CAD system) and on files made here with
// OpenCASCADE's writer: the models, components and nesting the file holds; every occurrence
// where OpenCASCADE itself puts it in world space; the scene loads in hostsim and round-trips;
// placing the first-level components moves nothing; malformed files are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <TDataStd_Name.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFPrs_DocumentExplorer.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include "hostsim_run.h"
#include "step_fixtures.h"
#include "step_reader.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Tests that need a changed AS1 read this file's text or copy it into the work folder and change
// only that, so the data file itself stays as it is for the tests that follow.
const std::string as1 = std::string(STEP_DATA) + "/as1.stp";

// Two ways to run the importer: import hands back the bare result, for tests that expect a refusal
// or read standard error; imported expects success and hands back the parsed scene. Both run the
// real program, so status, messages and files are seen as a user would see them.
class ImportTest : public WorkFolderTest {
protected:
    ImportTest() : WorkFolderTest("import") {}

    // The extra options go after the input and -o. The result is not judged here, since many
    // callers want status 2.
    RunResult import(const std::string &step, const std::string &scene,
                     std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {step, "-o", scene};
        args.insert(args.end(), more.begin(), more.end());
        return run_program(IMPORTER, args, work);
    }

    // Imports step into work/NAME.json and reads the scene back.
    json imported(const std::string &step, std::vector<std::string> more = {})
    {
        // The scene is named after the input's stem, so as1.stp gives as1.json. A second import of
        // the same stem in one test overwrites the first file, which does no harm because each
        // scene is parsed before the next import starts.
        std::string scene = work + "/" + fs::path(step).stem().string() + ".json";
        RunResult r = import(step, scene, more);
        // An ASSERT_ macro returns without a value and would not compile in a function that
        // returns json. A failed import is therefore recorded, with the importer's own message,
        // and the reading below still goes ahead.
        EXPECT_TRUE(r.exited && r.status == 0) << r.err;
        return json::parse(read_text(scene));
    }
};

// The importer's standard error without its last line, the summary, which must be there.
std::string before_summary(const std::string &err)
{
    // The paths, the counts and the time vary from run to run, so the summary is matched by
    // pattern. The warnings group is optional because the count is left out when there are none.
    // Each path is matched by [^\n]*, which cannot run on into another line, so earlier messages
    // are not swallowed by the match.
    static const std::regex summary(
        "hostsim-import: [^\n]*: [0-9]+ products \\([0-9]+ parts\\), [0-9]+ "
        "occurrences, [0-9]+ triangles, ([0-9]+ warnings, )?[0-9]+\\.[0-9]{2} s; "
        "run: hostsim --scene [^\n]*\n$");
    std::smatch found;
    EXPECT_TRUE(std::regex_search(err, found, summary)) << err;
    // What comes before the match is every message the import printed ahead of its summary, an
    // empty string for an import with nothing to say. Without a summary the whole text comes back,
    // so the caller's comparison also shows what was printed.
    return found.empty() ? err : err.substr(0, std::size_t(found.position(0)));
}

// ---- the scene side: positions composed from the top down ---------------------------------

gp_Trsf trsf_of(const json &position)
{
    // The scene stores each of the three vectors as an array of three numbers under its own key,
    // and this picks number i of one of them.
    auto v = [&](const char *key, int i) { return position[key][i].get<double>(); };
    gp_Dir x(v("x_axis", 0), v("x_axis", 1), v("x_axis", 2)),
        y(v("y_axis", 0), v("y_axis", 1), v("y_axis", 2));
    // The scene gives only the x and y axes. The z axis is their cross product, so (1,0,0) and
    // (0,1,0) give (0,0,1) and the frame is right-handed. gp_Ax3 takes the z direction before the
    // x direction, so swapping the last two arguments would turn every placement.
    gp_Ax3 frame(gp_Pnt(v("origin", 0), v("origin", 1), v("origin", 2)), x.Crossed(y), x);
    gp_Trsf t;
    t.SetTransformation(frame);   // world to frame
    return t.Inverted();          // frame to world: a point of the frame in its parent
}

// Returns a reference into scene, so scene must outlive what the caller keeps; a caller that
// passes a temporary has to copy the result within the same statement. An unknown name throws,
// which googletest reports as a failure of the running test.
const json &model_of(const json &scene, const std::string &name)
{
    for (const json &m : scene["models"])
        if (m["name"] == name)
            return m;
    throw std::runtime_error("no model " + name);
}

// The pointers lead into model and keep the order of its features, which the tests rely on: the
// layout part is expected first in the top assembly. A part gives an empty list, and that is how
// the walks below end.
std::vector<const json *> components_of(const json &model)
{
    std::vector<const json *> list;
    for (const json &f : model["features"])
        if (f["type"] == "component")
            list.push_back(&f);
    return list;
}

// One occurrence in the form both sides are brought to before they are compared. In the scene's
// list depth 1 is a component of the top assembly; the explorer's list starts at depth 0 with the
// file's roots, and expect_same_placements evens that out.
struct Placed {
    int depth;
    std::string model;
    gp_Trsf world;
};

// Every component below the top, depth first, with its world placement; `key` picks the
// position a component is taken at ("position" as the importer gives a packaged one, a
// constrained one, the layout part, then taken where it resolves; "resolved" for every one).
void walk_scene(const json &scene, const std::string &model, const gp_Trsf &parent, int depth,
                const char *key, std::vector<Placed> &out)
{
    // An entry is added before its own components are walked, which gives the same parent-first
    // order as OpenCASCADE's explorer, so the two lists can be compared by index. A model used at
    // several places is walked again at each, giving one entry per occurrence and not per model.
    for (const json *c : components_of(model_of(scene, model))) {
        // The component's own placement is applied first and the parent's after it, so parent
        // stands on the left. A component without the asked key falls back to "resolved", as the
        // constrained layout part does when "position" is asked for.
        gp_Trsf world = parent * trsf_of((*c)[c->contains(key) ? key : "resolved"]);
        out.push_back({depth, (*c)["model"], world});
        walk_scene(scene, (*c)["model"], world, depth + 1, key, out);
    }
}

// Starts at the model named by "current" with the identity as its placement. The top assembly
// itself gets no entry; its components come first, at depth 1.
std::vector<Placed> scene_placements(const json &scene, const char *key = "position")
{
    std::vector<Placed> out;
    walk_scene(scene, scene["current"], gp_Trsf(), 1, key, out);
    return out;
}

// ---- OpenCASCADE's side: its document explorer over the same file -------------------------

std::string upper(std::string s)
{
    // The cast matters for names in UTF-8: their bytes may be negative as plain char, and
    // std::toupper is undefined for negative values other than EOF.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The independent answer the importer is held against: the same file read by OpenCASCADE's
// document reader and walked by its explorer. Without flags the explorer stops at assemblies as
// well as parts, which the comparison needs because the scene lists both.
std::vector<Placed> occt_placements(const std::string &path)
{
    Handle(TDocStd_Document) document = read_document(path);
    EXPECT_FALSE(document.IsNull()) << path;
    if (document.IsNull())
        return {};
    std::vector<Placed> out;
    for (XCAFPrs_DocumentExplorer e(document, XCAFPrs_DocumentExplorerFlags_None); e.More();
         e.Next()) {
        Handle(TDataStd_Name) name;
        std::string product;
        if (e.Current().RefLabel.FindAttribute(TDataStd_Name::GetID(), name))
            product = TCollection_AsciiString(name->Get()).ToCString();
        // Location is the node's placement in the world, already composed from the root down, so
        // it compares directly with the product walk_scene builds. Names are put in upper case
        // because the importer names its models so; a node without a name keeps an empty one and
        // then fails the comparison.
        out.push_back({e.CurrentDepth(), upper(product), e.Current().Location.Transformation()});
    }
    // The application keeps every open document until it is closed. The placements were copied
    // into out, so nothing returned depends on the document.
    XCAFApp_Application::GetApplication()->Close(document);
    return out;
}

// The largest difference between any two matching entries of the 3 by 4 matrices, rows and columns
// counted from 1. Columns 1 to 3 are the rotation and column 4 the translation in millimetres: two
// equal turns with origins 2 mm apart along z are at distance 2.
double distance(const gp_Trsf &a, const gp_Trsf &b)
{
    double d = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            d = std::max(d, std::abs(a.Value(r, c) - b.Value(r, c)));
    return d;
}

// The scene's occurrences (the layout part left out) against OpenCASCADE's, node by node; its
// root node (depth 0) is the top assembly itself when the file has one root.
void expect_same_placements(const json &scene, const std::string &step, bool own_top,
                            double tolerance = 1e-9)
{
    // own_top tells whether the importer had to make a top assembly of its own. False means the
    // file has one root, which became the scene's current model; true means that the file's roots
    // sit one level below a top the file does not hold.
    std::vector<Placed> ours, theirs = occt_placements(step);
    for (const Placed &p : scene_placements(scene))
        if (p.model != "LAYOUT")
            ours.push_back(p);
    // The scene's list never holds the top assembly, so a single root is checked by name and taken
    // out of the explorer's list. With a made top nothing is taken out, but every depth moves down
    // by one: FRAME at 0 and its BEAM at 1 become 1 and 2.
    if (!own_top) {
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(theirs[0].model, scene["current"]);
        theirs.erase(theirs.begin());
    } else {   // the roots (depth 0) are components of the top assembly
        for (Placed &p : theirs)
            ++p.depth;
    }
    // The loop indexes both lists, so it must not start unless they are equally long. ASSERT_
    // leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE("occurrence " + std::to_string(i) + " (" + theirs[i].model + ")");
        EXPECT_EQ(ours[i].depth, theirs[i].depth);
        EXPECT_EQ(ours[i].model, theirs[i].model);
        EXPECT_LE(distance(ours[i].world, theirs[i].world), tolerance);
    }
}

// ---- AS1 ----------------------------------------------------------------------------------

TEST_F(ImportTest, As1ModelsComponentsAndNesting)
{
    // Checks the whole structure at once: which models there are and in what order, their types,
    // their only csys and their components. Placements are left to the test after this one, apart
    // from the layout part's.
    json scene = imported(as1);
    EXPECT_EQ(scene["current"], "AS1");
    // Every product once, after the products it holds; an assembly lists its occurrences
    // in the file's order as model (occurrence name).
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"LAYOUT", {}},
        {"NUT", {}},
        {"ROD", {}},
        {"ROD-ASSEMBLY", {"NUT (nut_1)", "NUT (nut_2)", "ROD (rod_1)"}},
        {"BOLT", {}},
        {"NUT-BOLT-ASSEMBLY", {"BOLT (bolt_1)", "NUT (nut_3)"}},
        {"L-BRACKET", {}},
        {"L-BRACKET-ASSEMBLY",
         {"NUT-BOLT-ASSEMBLY (nut-bolt-assembly_1)", "NUT-BOLT-ASSEMBLY (nut-bolt-assembly_2)",
          "NUT-BOLT-ASSEMBLY (nut-bolt-assembly_3)", "L-BRACKET (l-bracket_1)"}},
        {"PLATE", {}},
        {"AS1",
         {"LAYOUT", "ROD-ASSEMBLY (rod-assembly_1)", "L-BRACKET-ASSEMBLY (l-bracket-assembly_1)",
          "PLATE (plate_1)", "L-BRACKET-ASSEMBLY (l-bracket-assembly_2)"}},
    };
    // The order is checked along with the content, because the loop pairs the models by index. A
    // wrong count stops the test here before an index can run past the end.
    ASSERT_EQ(scene["models"].size(), expected.size());
    const json identity = {
        {"origin", {0.0, 0.0, 0.0}}, {"x_axis", {1.0, 0.0, 0.0}}, {"y_axis", {0.0, 1.0, 0.0}}};
    for (std::size_t m = 0; m < expected.size(); ++m) {
        const json &model = scene["models"][m];
        SCOPED_TRACE(expected[m].first);
        EXPECT_EQ(model["name"], expected[m].first);
        EXPECT_EQ(model["type"], expected[m].second.empty() ? "part" : "assembly");
        EXPECT_EQ(model.contains("box"), m != 0);   // every product; the layout part has no shape
        // one csys first, at the model's origin
        EXPECT_EQ(model["features"][0]["type"], "csys");
        EXPECT_EQ(model["features"][0]["name"], "CS0");
        EXPECT_EQ(model["features"][0]["position"], identity);
        std::vector<std::string> components;
        for (const json *c : components_of(model)) {
            bool layout = (*c)["model"] == "LAYOUT";   // constrained, below
            EXPECT_EQ(c->contains("constraints"), layout);   // the others packaged
            EXPECT_EQ(c->contains("position"), !layout);
            // The occurrence name is added only where the component has one, so the layout part
            // reads as plain "LAYOUT" while a nut reads as "NUT (nut_1)".
            components.push_back(
                (*c)["model"].get<std::string>() +
                (c->contains("name") ? " (" + (*c)["name"].get<std::string>() + ")" : ""));
        }
        EXPECT_EQ(components, expected[m].second);
        // One csys and the components make up all of a model's features, so anything else the
        // importer might add shows here.
        EXPECT_EQ(model["features"].size(), components.size() + 1);
    }
    // the layout part: constrained where it is, its CS0 to the top assembly's own, so that no
    // pick list offers it as packaged
    const json &layout = *components_of(model_of(scene, "AS1"))[0];
    EXPECT_EQ(layout["model"], "LAYOUT");
    EXPECT_FALSE(layout.contains("position"));
    EXPECT_EQ(layout["constraints"],
              json::parse(R"([{"type": "csys", "component_csys": "CS0",
                              "assembly_csys": {"path": [], "csys": "CS0"}}])"));
    EXPECT_EQ(layout["resolved"], identity);
    std::vector<Placed> all = scene_placements(scene);
    // The 27 add up from the table above: the rod assembly with its 3 components gives 4, the
    // plate 1, and each of the two bracket assemblies 11, which is itself, its bracket and 3 bolt
    // assemblies of 3 entries each. 4 + 1 + 22 = 27.
    EXPECT_EQ(all.size(), 27u + 1u);   // the file's 27 occurrences and the layout part
}

TEST_F(ImportTest, As1EveryOccurrenceWhereOpenCascadePutsIt)
{
    // AS1 has one root, which is the scene's top assembly, so own_top is false.
    expect_same_placements(imported(as1), as1, false);
}

TEST_F(ImportTest, As1BoxesHoldTheParts)
{
    // Boxes are in the coordinates of their own model, so the plate's starts at its own origin and
    // the top assembly's takes in the placements of everything below it.
    json scene = imported(as1);
    // the plate is a 180 x 150 x 20 block from its origin; OpenCASCADE's box holds it within
    // its confusion tolerance
    const json &box = model_of(scene, "PLATE")["box"];
    const double min[3] = {0, 0, 0}, max[3] = {180, 150, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box["min"][i].get<double>(), min[i], 1e-6);
        EXPECT_NEAR(box["max"][i].get<double>(), max[i], 1e-6);
    }
    // an assembly's box holds every part where it sits: here the top's holds the plate and the
    // rod assembly turned down along -x
    const json &top = model_of(scene, "AS1")["box"];
    // This box measures 200 by 150 by 84, more than the plate's 180 by 150 by 20, so it cannot
    // pass by being the plate's alone. The layout part has no box and adds nothing.
    const double top_min[3] = {-10, 0, -4}, top_max[3] = {190, 150, 80};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(top["min"][i].get<double>(), top_min[i], 1e-6);
        EXPECT_NEAR(top["max"][i].get<double>(), top_max[i], 1e-6);
    }
}

TEST_F(ImportTest, As1RoundTripsAndLoadsInHostsim)
{
    std::string scene = work + "/as1.json", saved = work + "/saved.json";
    // import is used here rather than imported because the comparison below is of the file's exact
    // text, not of parsed values.
    ASSERT_EQ(import(as1, scene).status, 0);
    // Opening the stream creates an empty file. With no acts in it, hostsim loads the scene, does
    // nothing and saves, so any difference in the saved text comes from loading or writing.
    std::ofstream(work + "/empty.txt");
    RunResult r =
        run_hostsim({"--scene", scene, "--script", work + "/empty.txt", "--save", saved}, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_text(saved), read_text(scene));
}

// The committed example holds exactly what the importer makes of AS1 today.
TEST_F(ImportTest, ExampleSceneIsAs1Imported)
{
    std::string scene = work + "/as1.json";
    // The comparison is of every byte, so a change in the importer's key order, number format or
    // geometry fails here until the example scene is made again.
    ASSERT_EQ(import(as1, scene).status, 0);
    EXPECT_EQ(read_text(scene),
              read_text(std::string(SOURCE_DIR) + "/examples/step_assembly/scene.json"));
}

TEST_F(ImportTest, As1PlacingEachFirstLevelComponentMovesNothing)
{
    std::string scene = work + "/as1.json", saved = work + "/saved.json";
    ASSERT_EQ(import(as1, scene).status, 0);
    json before = json::parse(read_text(scene));
    // The script is built from the imported scene: it opens the menu once, then for each
    // first-level component presses the placing button and picks the component by its feature id,
    // as in "pick #3". Ids are used because names repeat; L-BRACKET-ASSEMBLY is there twice.
    std::string script = "menubar tMenuBar demo\n";
    std::vector<int> ids;
    for (const json *c : components_of(model_of(before, "AS1")))
        if ((*c)["model"] != "LAYOUT") {
            ids.push_back((*c)["id"]);
            script += "menu 拘束配置.\npick #" + std::to_string(ids.back()) + "\n";
        }
    // Guards against passing with nothing done: an empty list would give a script that places no
    // component, and nothing would move then either.
    ASSERT_EQ(ids.size(), 4u);
    std::ofstream(work + "/script.txt") << script << "menu QUIT\n";
    RunResult r =
        run_hostsim({"--scene", scene, "--script", work + "/script.txt", "--save", saved}, work);
    ASSERT_EQ(r.status, 0) << r.err;
    // The constraint check that follows tells old from new by the path: empty leads to a csys of
    // the top assembly itself, as for the layout part, and not empty to one inside a component.
    json after = json::parse(read_text(saved));
    // every first-level component is now constrained to a new csys of the layout part, and the
    // layout part stays as it came, to the top assembly's CS0
    for (const json *c : components_of(model_of(after, "AS1")))
        EXPECT_EQ((*c)["constraints"][0]["assembly_csys"]["path"].empty(),
                  (*c)["model"] == "LAYOUT")
            << c->dump();
    // The layout part starts with its CS0 alone and gains one csys for each placing, so four
    // placings leave 1 + 4 = 5 features.
    EXPECT_EQ(model_of(after, "LAYOUT")["features"].size(), 1u + ids.size());
    // Placing replaces a component's position by a constraint, so "position" could not be read the
    // same way before and after. "resolved" says where each one really sits in both scenes.
    std::vector<Placed> was = scene_placements(before, "resolved"),
                        is = scene_placements(after, "resolved");
    // New csys features are not components, so placing leaves the number and order of the
    // occurrences unchanged and the lists can be paired by index.
    ASSERT_EQ(was.size(), is.size());
    for (std::size_t i = 0; i < was.size(); ++i) {
        SCOPED_TRACE(was[i].model);
        // Origins are held to 1e-9 mm on their own. The line after compares whole matrices at
        // 1e-7, which gives the rotation entries more room than the origins.
        EXPECT_LE(
            was[i].world.TranslationPart().Subtracted(is[i].world.TranslationPart()).Modulus(),
            1e-9);
        EXPECT_LE(distance(was[i].world, is[i].world), 1e-7);
    }
}

TEST_F(ImportTest, LayoutAndCsysNames)
{
    // Both names apply across the scene: the layout name is put in upper case like any model name,
    // and the csys name is used for the first csys of every model, not just the layout part's.
    json scene = imported(as1, {"--layout", "Ref_Part", "--csys", "ACS"});
    EXPECT_EQ(scene["models"][0]["name"], "REF_PART");
    for (const json &m : scene["models"])
        EXPECT_EQ(m["features"][0]["name"], "ACS") << m["name"];
    EXPECT_EQ((*components_of(model_of(scene, "AS1"))[0])["model"], "REF_PART");
    // a product of the layout part's name gives way to it
    StepBuilder step;
    // The file holds a product with the same name as the default layout part. The layout part
    // keeps its name, because it is known by it, and the product gets the suffix _2.
    TDF_Label top = step.assembly("cell");
    step.add(top, step.part("layout", 1, 1, 1), gp_Trsf());
    ASSERT_TRUE(step.write(work + "/cell.stp"));
    std::string out = work + "/cell.json";
    // import is called directly so that the renaming line on standard error can be checked.
    RunResult r = import(work + "/cell.stp", out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(before_summary(r.err), "hostsim-import: product \"layout\" is named LAYOUT_2\n");
    json cell = json::parse(read_text(out));
    std::vector<std::string> models;
    for (const json *c : components_of(model_of(cell, "CELL")))
        models.push_back((*c)["model"]);
    EXPECT_EQ(models, (std::vector<std::string>{"LAYOUT", "LAYOUT_2"}));
}

TEST_F(ImportTest, BadOptionsAreRefused)
{
    // The first list is spelt out with its type because the element type of the braces is deduced
    // from it; the bare lists after it are converted to that. Each case is one option and one
    // value. The csys name of 32 characters is one longer than the 31 a product name is cut to
    // below, and an option is refused where a product name is cut.
    for (std::vector<std::string> options : {std::vector<std::string>{"--layout", "#1"},
                                             {"--csys", ""},
                                             {"--csys", std::string(32, 'C')},
                                             {"--layout", "A\tB"},
                                             {"--colour", "red"},
                                             {"--detail", "medium"},
                                             {"--max-triangles", "-1"},
                                             {"--max-triangles", "many"}}) {
        SCOPED_TRACE(options[0] + " " + options[1]);
        std::string out = work + "/out.json";
        RunResult r = import(as1, out, options);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err, "");
        // All cases share this path, so a file left by any of them would also fail the cases after
        // it.
        EXPECT_FALSE(fs::exists(out));
    }
}

// ---- files made with OpenCASCADE's writer -------------------------------------------------

TEST_F(ImportTest, TurnedPlacementsInNestedAssemblies)
{
    std::string path = work + "/turned.stp";
    ASSERT_TRUE(write_large_assembly(path, 6, 9));
    json scene = imported(path);
    EXPECT_EQ(scene["current"], "PLANT");
    // 61 in all: six assemblies that each count themselves and the nine components they hold, 6 *
    // 10, and the layout part.
    EXPECT_EQ(scene_placements(scene).size(), 6u * 10u + 1u);
    expect_same_placements(scene, path, false);
}

TEST_F(ImportTest, SeveralRootsGoUnderATopNamedAfterTheFile)
{
    // The loose plate is added to no assembly, so the file has two roots, frame and loose plate.
    // The importer makes a top for them named after the file's stem in upper case, Cell-7 giving
    // CELL-7.
    StepBuilder step;
    TDF_Label frame = step.assembly("frame");
    step.add(frame, step.part("beam", 100, 10, 10), placement(0, 0, 1, 0.5, 1, 2, 3), "beam_1");
    step.part("loose plate", 50, 50, 2);
    std::string path = work + "/Cell-7.stp";
    ASSERT_TRUE(step.write(path));
    json scene = imported(path);
    EXPECT_EQ(scene["current"], "CELL-7");
    std::vector<std::string> top;
    for (const json *c : components_of(model_of(scene, "CELL-7")))
        top.push_back((*c)["model"]);
    EXPECT_EQ(top, (std::vector<std::string>{"LAYOUT", "FRAME", "LOOSE PLATE"}));
    EXPECT_EQ(model_of(scene, "CELL-7")["type"], "assembly");
    // own_top is true because the explorer knows nothing of CELL-7: its roots are the components
    // here, and the depths must be moved down by one to match.
    expect_same_placements(scene, path, true);
}

TEST_F(ImportTest, ALonePartGoesUnderATopNamedAfterTheFile)
{
    // A part cannot hold the layout part, so even a file of a single part gets a made top
    // assembly. Here the name taken from the file is the part's already, and it is the made name
    // that changes, not the product's.
    StepBuilder step;
    step.part("bracket", 10, 20, 30);
    std::string path = work + "/bracket.stp";
    ASSERT_TRUE(step.write(path));
    json scene = imported(path);
    // the part has the file's name too: the top assembly gives way
    EXPECT_EQ(scene["current"], "BRACKET_2");
    std::vector<std::string> top;
    for (const json *c : components_of(model_of(scene, "BRACKET_2")))
        top.push_back((*c)["model"]);
    EXPECT_EQ(top, (std::vector<std::string>{"LAYOUT", "BRACKET"}));
    EXPECT_EQ(model_of(scene, "BRACKET")["type"], "part");
    expect_same_placements(scene, path, true);
}

// AS1 with its length unit changed in the file, numbers kept: every length scales by the unit.
TEST_F(ImportTest, LengthsInMillimetresWhateverTheFileUnit)
{
    const std::string whole = read_text(as1), millimetre = "SI_UNIT(.MILLI.,.METRE.)";
    std::vector<Placed> mm = scene_placements(imported(as1));
    // The box is copied into a json of its own. A reference would dangle, since the scene it lies
    // in is a temporary that ends with this statement.
    const json plate_mm = model_of(imported(as1), "PLATE")["box"];
    // The factor is the number of millimetres in the unit. The plate's 180, read as centimetres,
    // must come out as 1800, and read as metres as 180000.
    const std::pair<const char *, double> units[] = {{"SI_UNIT(.CENTI.,.METRE.)", 10},
                                                     {"SI_UNIT($,.METRE.)", 1000}};
    for (const auto &[unit, scale] : units) {
        SCOPED_TRACE(unit);
        std::string text = whole;
        std::size_t replaced = 0;
        // Each search starts again from the beginning, and the loop ends because neither
        // replacement holds the text looked for. replaced counts the changes, so that the
        // assertion after it can tell an edit that found nothing.
        for (std::size_t at; (at = text.find(millimetre)) != std::string::npos; ++replaced)
            text.replace(at, millimetre.size(), unit);
        ASSERT_GT(replaced, 0u);
        std::string path = work + "/as1_unit.stp";
        std::ofstream(path, std::ios::binary) << text;
        json scene = imported(path);
        std::vector<Placed> other = scene_placements(scene);
        ASSERT_EQ(mm.size(), other.size());
        for (std::size_t i = 0; i < mm.size(); ++i) {
            SCOPED_TRACE(mm[i].model);
            // Only the translation grows with the unit. The rotation entries are compared unscaled
            // just below, since a unit must not touch directions. The tolerance grows too: 1e-9
            // becomes 1e-6 mm for a file in metres.
            gp_XYZ expected = mm[i].world.TranslationPart() * scale;
            EXPECT_LE((other[i].world.TranslationPart() - expected).Modulus(), 1e-9 * scale);
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c)
                    EXPECT_NEAR(other[i].world.Value(r, c), mm[i].world.Value(r, c), 1e-12);
        }
        const json &plate = model_of(scene, "PLATE")["box"];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(plate["max"][i].get<double>(), plate_mm["max"][i].get<double>() * scale,
                        1e-6 * scale);
    }
}

TEST_F(ImportTest, ProductNamesMadeValidAndUnique)
{
    // Each part tries one rule: Nut only changes case and gets no message, NUT then clashes with
    // it, the third holds characters that are replaced by underscores, the kana and the row of L
    // are too long, and the fifth starts with an escape character. The part sizes differ, so no
    // two parts are the same shape.
    StepBuilder step;
    TDF_Label top = step.assembly("top");
    step.add(top, step.part("Nut", 1, 1, 1), gp_Trsf());
    step.add(top, step.part("NUT", 2, 2, 2), gp_Trsf());
    step.add(top, step.part("#5 ボルト\tM6", 3, 3, 3), gp_Trsf());
    step.add(top, step.part("ねじねじねじねじねじねじねじねじ", 4, 4, 4), gp_Trsf());
    step.add(top, step.part("\x1b[31mred", 5, 5, 5), gp_Trsf());
    step.add(top, step.part(std::string(200, 'L'), 6, 6, 6), gp_Trsf());
    ASSERT_TRUE(step.write(work + "/names.stp"));
    std::string out = work + "/names.json";
    // The names are checked twice, in the messages and in the scene. The sixteen kana are cut to
    // fifteen and the 200 letters to 31, which fits a limit of 31 where a kana counts as two: 15 *
    // 2 = 30 fits and 16 * 2 = 32 does not.
    RunResult r = import(work + "/names.stp", out);
    ASSERT_EQ(r.status, 0) << r.err;
    // names are quoted as hostsim quotes input: control characters escaped, cut at 120
    EXPECT_EQ(before_summary(r.err),
              "hostsim-import: product \"NUT\" is named NUT_2\n"
              "hostsim-import: product \"#5 ボルト\\tM6\" is named _5 ボルト_M6\n"
              "hostsim-import: product \"ねじねじねじねじねじねじねじねじ\" is named "
              "ねじねじねじねじねじねじねじね\n"
              "hostsim-import: product \"\\x1B[31mred\" is named __31MRED\n"
              "hostsim-import: product \"" +
                  std::string(120, 'L') + "... (200 bytes in all)\" is named " +
                  std::string(31, 'L') + "\n");
    json scene = json::parse(read_text(out));
    std::vector<std::string> models;
    for (const json *c : components_of(model_of(scene, "TOP")))
        models.push_back((*c)["model"]);
    // The renamed products stay in the order they were added, so a name given to the wrong part
    // would show.
    EXPECT_EQ(models, (std::vector<std::string>{"LAYOUT", "NUT", "NUT_2", "_5 ボルト_M6",
                                                "ねじねじねじねじねじねじねじね", "__31MRED",
                                                std::string(31, 'L')}));
}

// ---- malformed input ----------------------------------------------------------------------

TEST_F(ImportTest, MalformedFilesAreRefusedAndNothingIsWritten)
{
    std::ifstream in(as1, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function named whole.
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A complete and well-formed file that holds a single point. It passes the parser, so the
    // refusal must come from the later check that there is a product with a shape.
    const std::string no_product =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('points'),'2;1');\n"
        "FILE_NAME('p','2026-01-01T00:00:00',('a'),('b'),'c','d','e');\n"
        "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
        "#1 = CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n";
    struct Case {
        const char *name;
        std::string text;   // null: no file at all
        const char *message;
    };
    const Case cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2),
         ": cannot be read as STEP: StepFile : Undefined Parsing: Line "},
        {"truncated_in_an_entity", whole.substr(0, 2000),
         ": cannot be read as STEP: StepFile : Undefined Parsing: Line 46: Incorrect syntax: "
         "unexpected end of file"},
        {"text", "Bill of materials\n3 x bolt M6\n",
         ": cannot be read as STEP: StepFile : Undefined Parsing: Line 2: Incorrect syntax"},
        {"empty", "",
         ": cannot be read as STEP: StepFile : Undefined Parsing: Line 2: Incorrect "
         "syntax: unexpected end of file, expecting STEP"},
        {"no_product", no_product, ": holds no product with a shape"},
    };
    // The output file exists beforehand and holds "kept", which shows that a refused import
    // neither empties nor replaces a scene already there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string step = work + "/" + c.name + ".stp", out = work + "/" + c.name + ".json";
        std::ofstream(step, std::ios::binary) << c.text;
        std::ofstream(out) << "kept";
        RunResult r = import(step, out);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 2);
        // rfind with position 0 can only match at the very start, so this asks whether standard
        // error begins with the message. The rest is left open because the parser's own wording
        // goes on after it.
        EXPECT_EQ(r.err.rfind("hostsim-import: " + step + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_text(out), "kept");
    }
    // A file that does not exist cannot be a case of the loop, which writes every input, so it is
    // tried here with the system's reason in the message.
    RunResult r = import(work + "/missing.stp", work + "/missing.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "hostsim-import: " + work +
                         "/missing.stp: cannot be read: No such file or directory\n");
    // Counting what is left in the folder finds temporary files too: five cases with an input and
    // an output each, and run.out and run.err, make 12. missing.json must not be among them.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(work))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 2 * std::size(cases) + 2);   // each case's files and run.out, run.err
}

// ---- S1: a top file and the part files it names ---------------------------------------------

const std::string s1_folder = std::string(STEP_DATA) + "/s1";

// The importer run from the folder `from`.
RunResult import_from(const std::string &from, const std::vector<std::string> &args,
                      const std::string &work)
{
    // exec replaces the shell by the importer, so the status that comes back is the importer's
    // own. Every word is quoted because the paths pass through the shell.
    std::string command = "cd " + shell_quoted(from) + " && exec " + shell_quoted(IMPORTER);
    for (const std::string &arg : args)
        command += " " + shell_quoted(arg);
    return run_program("/bin/sh", {"-c", command}, work);
}

// Every product, a box for each (the parts' shapes come from the part files), and every
// occurrence where OpenCASCADE puts it reading the same files.
void expect_s1(const json &scene)
{
    // TAILTURBINE and FOOT are each one model although they occur twice, so models are listed once
    // and only the component lists repeat. The expected placements are read from the original
    // folder, whichever path the import was given.
    EXPECT_EQ(scene["current"], "S1");
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"LAYOUT", {}},
        {"HEADBACK", {}},
        {"HEADFRONT", {}},
        {"HEAD", {"HEADBACK", "HEADFRONT"}},
        {"TAILMIDDLEPART", {}},
        {"TAILTURBINE", {}},
        {"TAIL", {"TAILMIDDLEPART", "TAILTURBINE", "TAILTURBINE"}},
        {"FOOTBACK", {}},
        {"FOOTFRONT", {}},
        {"FOOT", {"FOOTBACK", "FOOTFRONT"}},
        {"MAINBODYBACK", {}},
        {"MAINBODYFRONT", {}},
        {"MAINBODY", {"MAINBODYBACK", "MAINBODYFRONT"}},
        {"S1", {"LAYOUT", "HEAD", "TAIL", "FOOT", "FOOT", "MAINBODY"}},
    };
    ASSERT_EQ(scene["models"].size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        const json &model = scene["models"][m];
        SCOPED_TRACE(expected[m].first);
        EXPECT_EQ(model["name"], expected[m].first);
        EXPECT_EQ(model.contains("box"), m != 0);
        std::vector<std::string> components;
        for (const json *c : components_of(model))
            components.push_back((*c)["model"]);
        EXPECT_EQ(components, expected[m].second);
    }
    expect_same_placements(scene, fs::absolute(s1_folder + "/s1-tu-203.stp").string(), false);
}

TEST_F(ImportTest, S1WholeWhateverTheWorkingFolderAndPath)
{
    const std::string top = fs::absolute(s1_folder + "/s1-tu-203.stp").string();
    const std::string relative = fs::relative(top, work).string();   // "../../.../s1/s1-tu-203.stp"
    // Part files are named relative to the top file, so finding them must not depend on the
    // working folder. Each pair is the folder the importer starts in and the path it is given
    // there.
    const std::pair<std::string, std::string> forms[] = {
        {fs::absolute(s1_folder).string(), "s1-tu-203.stp"},   // from its folder
        {work, relative},                                      // a relative path with folders
        {"/", top},                                            // an absolute path
    };
    for (const auto &[from, path] : forms) {
        SCOPED_TRACE(from + " " + path);
        std::string scene = work + "/s1.json";
        RunResult r = import_from(from, {path, "-o", scene}, work);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(before_summary(r.err), "");
        // The 13 products are the 14 models less the layout part. The 16 occurrences are HEAD with
        // 2 parts, TAIL with 3, FOOT twice with 2 and MAINBODY with 2: 3 + 4 + 6 + 3.
        EXPECT_NE(r.err.find(": 13 products (8 parts), 16 occurrences, "), std::string::npos)
            << r.err;
        expect_s1(json::parse(read_text(scene)));
        // All forms write the same path; removing the scene keeps a later form from passing on
        // what an earlier one wrote.
        fs::remove(scene);
    }
}

// A copy of S1 in work/s1 to change.
std::string copy_s1(const std::string &work)
{
    // Without options, fs::copy makes the folder and copies the files directly in it, but not what
    // lies in folders below. It throws when a file is already there, so this can be called once
    // per work folder.
    fs::copy(s1_folder, work + "/s1");
    return work + "/s1/s1-tu-203.stp";
}

TEST_F(ImportTest, S1MissingPartFileIsRefusedNamingIt)
{
    // The message leads from the top file to the trouble: the entity of the product, the entity
    // that names its file, the name as written, and the full path that was tried beside the top
    // file.
    std::string top = copy_s1(work), scene = work + "/s1.json";
    fs::remove(work + "/s1/footback.stp");
    RunResult r = import(top, scene);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "hostsim-import: " + top +
                         ": #57: product \"footback\" names #349 \"footback.stp\": " + work +
                         "/s1/footback.stp: cannot be read: No such file or directory\n");
    EXPECT_FALSE(fs::exists(scene));
}

// Two part files of one name in two folders, and a file naming itself.
TEST_F(ImportTest, PartFilesOfOneNameInTwoFoldersAreNotConfused)
{
    std::string top = copy_s1(work);
    std::string text = read_text(top);
    for (const auto &[file, folder] :
         {std::pair<std::string, std::string>{"headback.stp", "a"}, {"headfront.stp", "b"}}) {
        // The two part files become a/part.stp and b/part.stp, and every quoted mention in the top
        // file follows. An importer that told part files apart by their bare name would give both
        // products one shape.
        fs::create_directory(work + "/s1/" + folder);
        fs::rename(work + "/s1/" + file, work + "/s1/" + folder + "/part.stp");
        std::string quoted = "'" + file + "'";
        for (std::size_t at; (at = text.find(quoted)) != std::string::npos;)
            text.replace(at, quoted.size(), "'" + folder + "/part.stp'");
    }
    std::ofstream(top, std::ios::binary) << text;
    json same = imported(top), s1 = imported(s1_folder + "/s1-tu-203.stp");
    // Each part must keep the box it has in the untouched S1. Both imports write the same scene
    // path, but each is parsed before the next one runs.
    for (const char *part : {"HEADBACK", "HEADFRONT"})
        EXPECT_EQ(model_of(same, part)["box"], model_of(s1, part)["box"]) << part;
    // Without this the check above would prove little: if the two boxes were equal, swapped parts
    // would go unnoticed.
    EXPECT_NE(model_of(same, "HEADBACK")["box"], model_of(same, "HEADFRONT")["box"]);

    // loop.stp is the edited top file with its first mention of 'a/part.stp', 12 characters with
    // the quotes, turned into its own name. It lies in the same folder, so its other part files
    // can still be found.
    std::string loop = work + "/s1/loop.stp";
    std::string named = read_text(top);
    named.replace(named.find("'a/part.stp'"), 12, "'loop.stp'");
    std::ofstream(loop, std::ios::binary) << named;
    RunResult r = import(loop, work + "/loop.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(
        r.err.find("#21: product \"headback\" names #95 \"loop.stp\", which names this file again"),
        std::string::npos)
        << r.err;
}

// ---- hostile files: each a valid file with one entity changed ---------------------------------

struct Hostile {
    // One changed entity of AS1 and what the import must say of it. Each case is run twice,
    // without and with --lenient; the flag decides only what the second run must do, because the
    // first must refuse them all.
    const char *name;
    std::vector<std::pair<std::string, std::string>> edits;   // AS1's text, what it becomes
    std::string message;                                      // after "hostsim-import: FILE: "
    bool lenient;   // --lenient imports it, with the message as a warning
};

TEST_F(ImportTest, HostileFilesStopNamingTheEntityAndNothingIsWritten)
{
    // These strings are AS1's text to the letter, because the loop below finds them by plain
    // search. Of the numbers, #39 is the rod assembly, #742 the nut, #1170 the bolt assembly,
    // #1141 the bracket assembly and #5 the top.
    const std::string nut_1 = "#751 = NEXT_ASSEMBLY_USAGE_OCCURRENCE('1','nut_1','',#39,#742,$);";
    const std::string nut_3 =
        "#1916 = NEXT_ASSEMBLY_USAGE_OCCURRENCE('6','nut_3','',#1170,#742,$);";
    // This text stops after the $, and so does its replacement; whatever ends the entity in the
    // file stays in place.
    const std::string rod_assembly =
        "#1137 = NEXT_ASSEMBLY_USAGE_OCCURRENCE('4','rod-assembly_1','',#5,#39,$";
    // #46, #47 and #48 are the origin, the axis and the reference direction of placement #45. A
    // bad coordinate is therefore reported at its own entity, but a direction of no use only shows
    // where #45 combines them, and the message names #45.
    const std::string origin = "#46 = CARTESIAN_POINT('',(-10.,-7.5,185.));";
    const std::string axis = "#47 = DIRECTION('',(0.E+000,0.E+000,1.));";
    const std::string reference = "#48 = DIRECTION('',(1.,0.E+000,0.E+000));";
    // The first three are loops of different reach. One assembly holds itself directly; one holds
    // an assembly that already holds it, two levels down; and in the third the rod assembly is
    // taken out from under the top and put in itself, so a search that starts from the root never
    // meets it.
    const Hostile cases[] = {
        {"holds_itself",
         {{nut_1, "#751 = NEXT_ASSEMBLY_USAGE_OCCURRENCE('1','nut_1','',#39,#39,$);"}},
         "#751: occurrence \"nut_1\" puts product \"rod-assembly\" (#39) inside itself",
         false},
        {"loop_from_the_root",
         {{nut_3, "#1916 = NEXT_ASSEMBLY_USAGE_OCCURRENCE('6','nut_3','',#1170,#1141,$);"}},
         "#1916: occurrence \"nut_3\" puts product \"l-bracket-assembly\" (#1141) inside itself",
         false},
        {"loop_no_root_reaches",
         {{rod_assembly,
           "#1137 = NEXT_ASSEMBLY_USAGE_OCCURRENCE('4','rod-assembly_1','',#39,#39,$"}},
         "#1137: occurrence \"rod-assembly_1\" puts product \"rod-assembly\" (#39) inside itself",
         false},
        {"a_reference_to_nothing",
         {{"#749 = ITEM_DEFINED_TRANSFORMATION('','',#11,#45);",
           "#749 = ITEM_DEFINED_TRANSFORMATION('','',#11,#99999);"}},
         "#749: Unresolved Reference, Ent.Id.#749 Param.n0 4 (Id.#99999)",
         false},
        {"a_direction_for_a_point",
         {{"#45 = AXIS2_PLACEMENT_3D('',#46,#47,#48);",
           "#45 = AXIS2_PLACEMENT_3D('',#47,#47,#48);"}},
         "#45: Parameter n0.2 (location) : Entity has illegal type",
         false},
        {"a_point_of_two",
         {{origin, "#46 = CARTESIAN_POINT('',(-10.,-7.5));"}},
         "#46: 2 coordinates where 3 are expected",
         false},
        {"a_number_out_of_range",
         {{origin, "#46 = CARTESIAN_POINT('',(1.E309,-7.5,185.));"}},
         "#46: a number out of range",
         false},
        {"a_placement_lost",
         {{"#1133 = CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#1134,#1136);", ""}},
         "#1137: occurrence \"rod-assembly_1\" of \"rod-assembly\" in \"as1\" has no placement; "
         "taken at "
         "its parent's origin",
         true},
        {"an_occurrence_without_its_shape",
         {{"#750 = PRODUCT_DEFINITION_SHAPE('Placement','Placement of an item',#751\n  );", ""}},
         "#747: Unresolved Reference, Ent.Id.#747 Param.n0 2 (Id.#750)",
         false},
        {"a_point_of_four",
         {{origin, "#46 = CARTESIAN_POINT('',(-10.,-7.5,185.,1.));"}},
         "#46: More than 3 coordinates, ignored",
         true},
        {"a_zero_axis",
         {{axis, "#47 = DIRECTION('',(0.,0.,0.));"}},
         "#45: a zero axis; (0, 0, 1) taken",
         true},
        {"a_zero_reference_direction",
         {{reference, "#48 = DIRECTION('',(0.,0.,0.));"}},
         "#45: a zero reference direction; (1, 0, 0) taken",
         true},
        {"a_reference_direction_along_the_axis",
         {{reference, "#48 = DIRECTION('',(0.,0.,2.));"}},
         "#45: a reference direction along the axis; (1, 0, 0) taken",
         true},
    };
    const std::string whole = read_text(as1);
    // Every case starts again from the whole text, so the edits do not add up, and each writes
    // files of its own name.
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = whole;
        for (const auto &[was, is] : c.edits) {
            std::size_t at = text.find(was);
            // If AS1's text ever changes, the edit would silently do nothing and the case would
            // test a sound file; this stops the test instead.
            ASSERT_NE(at, std::string::npos) << was;
            text.replace(at, was.size(), is);
        }
        std::string step = work + "/" + c.name + ".stp", out = work + "/" + c.name + ".json";
        std::ofstream(step, std::ios::binary) << text;
        RunResult r = import(step, out);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 2);
        // The whole of standard error is compared, so a refused file gives one line and no
        // summary.
        EXPECT_EQ(r.err, "hostsim-import: " + step + ": " + c.message + "\n");
        EXPECT_FALSE(fs::exists(out));
        r = import(step, out, {"--lenient"});
        if (!c.lenient) {
            EXPECT_EQ(r.status, 2);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(before_summary(r.err),
                  "hostsim-import: warning: " + step + ": " + c.message + "\n");
        // Still 27 occurrences: the warning replaces a value and drops no component, not even the
        // one that lost its placement.
        EXPECT_TRUE(std::regex_search(
            r.err, std::regex(", 27 occurrences, [0-9]+ triangles, 1 warnings, ")))
            << r.err;
        EXPECT_TRUE(fs::exists(out));
    }
}

// A part whose representation maps itself: OpenCASCADE's transfer recurses until it dies. The
// import, in a child process, says in which part, and writes nothing.
TEST_F(ImportTest, ATransferThatDiesIsToldAndNothingIsWritten)
{
    std::string text = read_text(as1);
    const std::string nut = "#62 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#11,#63),#735);";
    // The nut's representation gains #99992, which maps #99990, whose representation #99991 holds
    // #99992 again. Following the items from there never comes to an end.
    text.replace(text.find(nut), nut.size(),
                 "#62 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#11,#63,#99992),#735);");
    // Replacing no characters inserts before the last ENDSEC;, the end of the data section. The
    // header ends with the same word, so the search has to come from the back.
    text.replace(text.rfind("ENDSEC;"), 0,
                 "#99990 = REPRESENTATION_MAP(#11,#99991);\n"
                 "#99991 = SHAPE_REPRESENTATION('',(#11,#99992),#735);\n"
                 "#99992 = MAPPED_ITEM('',#99990,#11);\n");
    std::string step = work + "/maps_itself.stp", out = work + "/maps_itself.json";
    std::ofstream(step, std::ios::binary) << text;
    RunResult r = import(step, out);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    // the last line (under a sanitizer, the child's report comes before it)
    std::size_t before = r.err.size() < 2 ? std::string::npos : r.err.rfind('\n', r.err.size() - 2);
    // The search for the line's start skipped the newline that ends the text. When there is no
    // earlier newline, the single line is taken whole.
    const std::string last = r.err.substr(before == std::string::npos ? 0 : before + 1);
    // How the child died stands inside the parentheses and may differ between systems, so only the
    // beginning and the end of the line are compared.
    const std::string said =
        "hostsim-import: " + step + ": #742 (product \"nut\"): OpenCASCADE's reader died there (";
    EXPECT_EQ(last.rfind(said, 0), 0u) << r.err;
    // "); nothing written" and its newline are 19 characters. EXPECT_ goes on after a failure, so
    // the min below keeps a shorter line from giving substr a start past the end.
    EXPECT_GE(last.size(), 19u);
    EXPECT_EQ(last.substr(last.size() - std::min<std::size_t>(19, last.size())),
              "); nothing written\n")
        << r.err;
    EXPECT_FALSE(fs::exists(out));
}

// A placement whose relationship names the parent's representation first and the placed
// product's second places it the same.
TEST_F(ImportTest, APlacementRelatingTheParentFirst)
{
    std::string text = read_text(as1);
    // Both edits are needed together: the relationship swaps the nut's representation #62 and the
    // parent's #44, and the transformation swaps their two placements to match. The file then says
    // the same thing the other way round, for nut_1 alone.
    for (const auto &[was, is] : {std::pair<std::string, std::string>{
                                      "#748 = ( REPRESENTATION_RELATIONSHIP('','',#62,#44)",
                                      "#748 = ( REPRESENTATION_RELATIONSHIP('','',#44,#62)"},
                                  {"#749 = ITEM_DEFINED_TRANSFORMATION('','',#11,#45);",
                                   "#749 = ITEM_DEFINED_TRANSFORMATION('','',#45,#11);"}}) {
        ASSERT_NE(text.find(was), std::string::npos) << was;
        text.replace(text.find(was), was.size(), is);
    }
    std::ofstream(work + "/reversed.stp", std::ios::binary) << text;
    std::vector<Placed> ours = scene_placements(imported(work + "/reversed.stp")),
                        theirs = scene_placements(imported(as1));
    // Every occurrence is compared with the unchanged AS1 and not just the edited one, so a
    // reversal applied to the others would show as well.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_LE(distance(ours[i].world, theirs[i].world), 1e-12) << ours[i].model;
}

// A part whose shape is left out is still a model, and every occurrence of it is kept.
TEST_F(ImportTest, APartWithoutItsShapeKeepsItsOccurrences)
{
    std::string text = read_text(as1);
    // This entity ties the nut's product to its geometry. With it gone the product and its
    // occurrences are still in the file, but nothing says what shape it has.
    const std::string shape = "#740 = SHAPE_DEFINITION_REPRESENTATION(#741,#62);";
    text.erase(text.find(shape), shape.size());
    std::ofstream(work + "/no_nut_shape.stp", std::ios::binary) << text;
    json scene = imported(work + "/no_nut_shape.stp");
    EXPECT_FALSE(model_of(scene, "NUT").contains("box"));
    json whole = imported(as1);
    std::vector<Placed> ours = scene_placements(scene), theirs = scene_placements(whole);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_LE(distance(ours[i].world, theirs[i].world), 1e-12) << ours[i].model;
}

TEST_F(ImportTest, AnAssemblyFiveThousandLevelsDeep)
{
    // Deep enough to show whether the importer can handle nesting far beyond that of an ordinary
    // assembly. The test itself follows the chain in a loop, where walk_scene would recurse once
    // per level.
    const int depth = 5000;
    std::ofstream(work + "/chain.stp", std::ios::binary) << chain_text(depth);
    json scene = imported(work + "/chain.stp");
    EXPECT_EQ(scene["current"], "P0");
    // P0 to P5000 are 5001 models, and the layout part makes 5002.
    EXPECT_EQ(scene["models"].size(), std::size_t(depth) + 2);   // and the layout part
    // down the chain: each level 1 mm further along x
    std::map<std::string, const json *> models;
    // An index by name, because model_of searches from the start and would be called once for each
    // of the 5000 levels.
    for (const json &m : scene["models"])
        models[m["name"]] = &m;
    std::string at = "P0";
    double x = 0;
    int levels = 0;
    // The last component is the one that leads down: the top assembly also holds the layout part,
    // but first. The loop ends at a model without components, which must be P5000.
    for (std::vector<const json *> held; !(held = components_of(*models[at])).empty(); ++levels) {
        const json &c = *held.back();
        x += c["position"]["origin"][0].get<double>();
        at = c["model"];
    }
    EXPECT_EQ(at, "P" + std::to_string(depth));
    EXPECT_EQ(levels, depth);
    // Whole numbers of this size add up exactly in a double, so no tolerance is needed.
    EXPECT_EQ(x, depth);
}

// The benchmark's plant files (tools/step_gen.cpp), small: every occurrence where OpenCASCADE
// puts it, each box part its own size.
TEST_F(ImportTest, GeneratedPlantsAsOpenCascadeReadsThem)
{
    // Each string is the generator's kind with its sizes. It goes into the command unquoted, so
    // that the shell splits it into separate arguments.
    for (const std::string kind : {"flat 40", "nested 300 7", "distinct 95"}) {
        SCOPED_TRACE(kind);
        std::string path = work + "/plant.stp";
        ASSERT_EQ(
            std::system((shell_quoted(STEP_GEN) + " " + kind + " >" + shell_quoted(path)).c_str()),
            0);
        json scene = imported(path);
        EXPECT_EQ(scene["current"], "PLANT");
        expect_same_placements(scene, path, false);
        const json &part = model_of(scene, "PART0")["box"];
        EXPECT_EQ(part["min"], json::array({0.0, 0.0, 0.0}));
        EXPECT_EQ(part["max"], json::array({10.0, 20.0, 5.0}));
    }
}

// What kept the library's own reading of plants quadratic: the shape of one part transferred at
// every occurrence. Each distinct part's shape is transferred once, however many occurrences; and
// a plant of distinct parts has every one of them placed under its one top.
TEST_F(ImportTest, EachDistinctPartTransferredOnce)
{
    // What each plant must give: parts is the number of shape transfers, and occurrences counts
    // the part occurrences, the assemblies between and the top, as in 2000 + 110 + 1 for the
    // nested one.
    struct Plant {
        std::string kind;
        std::size_t parts;
        double occurrences;   // the top's own included
    };
    const Plant plants[] = {
        {"flat 2000", 1, 2000 + 1},
        {"nested 2000 7", 7, 2000 + 110 + 1},
        {"distinct 503", 503, 503 + 51 + 1},
    };
    for (const Plant &plant : plants) {
        SCOPED_TRACE(plant.kind);
        std::string path = work + "/plant.stp";
        ASSERT_EQ(std::system(
                      (shell_quoted(STEP_GEN) + " " + plant.kind + " >" + shell_quoted(path)).c_str()),
                  0);
        std::vector<std::string> transferred;
        ReadOptions options;
        // read_step is called here directly instead of through the importer, because the number of
        // transfers shows in neither the scene nor the messages. The hook notes each one: "flat
        // 2000" must give a single entry for its 2000 occurrences.
        options.transferring = [&transferred](const std::string &what) {
            transferred.push_back(what);
        };
        StepAssembly step;
        std::string error;
        ASSERT_TRUE(read_step(path, options, step, error)) << error;
        EXPECT_EQ(transferred.size(), plant.parts);
        ASSERT_EQ(step.roots.size(), 1u);
        // One transfer per part would also be seen if occurrences were lost, so the number placed
        // is checked too.
        EXPECT_EQ(occurrences_below(step, step.roots), plant.occurrences);
    }
}

// Parts read by worker processes give the very scene the import gives alone, byte for byte, and
// the same lines: a part's transfer does not depend on what the same reader transferred before it
// (shared entities come out of the reader's cache in one process and fresh in another). Each
// file with --max-triangles at half its triangles, so that which parts keep their boxes depends
// on every part's count.
TEST_F(ImportTest, TheSameSceneWhateverTheJobs)
{
    const std::string plant = work + "/plant.stp";
    ASSERT_EQ(
        std::system((shell_quoted(STEP_GEN) + " distinct 200 >" + shell_quoted(plant)).c_str()), 0);
    const std::string coloured = work + "/coloured.stp";   // faces in colours of their own
    ASSERT_EQ(
        std::system((shell_quoted(STEP_GEN) + " colours 8 >" + shell_quoted(coloured)).c_str()), 0);
    for (const std::string &input :
         {as1, std::string(STEP_DATA) + "/s1/s1-tu-203.stp", plant, coloured}) {
        SCOPED_TRACE(input);
        long long triangles = 0;
        // A first import without a limit finds the full triangle count, so that half of it can be
        // set as the limit for the runs that are compared.
        const json whole = imported(input, {"--jobs", "1"});
        for (const json &model : whole["models"])
            triangles += model.contains("shape") ? model["shape"]["triangles"].get<long long>() : 0;
        ASSERT_GT(triangles, 0);
        const std::vector<std::string> bound = {"--max-triangles", std::to_string(triangles / 2)};
        std::string alone;
        std::vector<std::string> lines;
        // The run with one job must come first: it sets the scene and the lines the other two are
        // compared with.
        for (const std::string jobs : {"1", "2", "3"}) {
            SCOPED_TRACE("--jobs " + jobs);
            const std::string scene = work + "/jobs" + jobs + ".json";
            std::vector<std::string> options = bound;
            options.insert(options.end(), {"--jobs", jobs});
            RunResult r = import(input, scene, options);
            ASSERT_TRUE(r.exited && r.status == 0) << r.err;
            // The summary is left out of the comparison because it holds the time taken and the
            // scene's path, which differ between the runs.
            lines.push_back(before_summary(r.err));
            if (jobs == "1") {
                alone = read_text(scene);
                // These checks make sure the comparison has something to compare: some parts lost
                // their shapes to the limit, some kept them, and colours and runs are there for
                // the inputs expected to have them.
                EXPECT_NE(lines[0].find(" keep their boxes alone: "), std::string::npos) << r.err;
                EXPECT_NE(alone.find("\"shape\""), std::string::npos);
                if (input != plant) {
                    EXPECT_NE(alone.find("\"colours\""), std::string::npos);
                }
                if (input == coloured) {
                    EXPECT_NE(alone.find("\"runs\""), std::string::npos);
                }
                continue;
            }
            EXPECT_EQ(read_text(scene), alone);
            EXPECT_EQ(lines.back(), lines[0]);
        }
    }
}

// The shapes' stage counts the parts done, from none to all of them one by one, whether the
// parts are read here or by workers.
TEST_F(ImportTest, TheShapesStageCountsThePartsDone)
{
    const std::string plant = work + "/plant.stp";
    ASSERT_EQ(
        std::system((shell_quoted(STEP_GEN) + " distinct 30 >" + shell_quoted(plant)).c_str()), 0);
    // regex_match takes the whole text, so other stages are passed over and only the shape counts
    // for this plant's 30 parts are kept.
    const std::regex parts_done("shapes: ([0-9]+) of 30 parts");
    for (unsigned jobs : {1u, 2u}) {
        SCOPED_TRACE(jobs);
        std::vector<int> done;
        ReadOptions options;
        options.jobs = jobs;
        options.stage = [&](const std::string &stage) {
            std::smatch count;
            if (std::regex_match(stage, count, parts_done))
                done.push_back(std::stoi(count[1]));
        };
        StepAssembly step;
        std::string error;
        ASSERT_TRUE(read_step(plant, options, step, error)) << error;
        // 31 values, since the count starts at 0 before any part is done. Comparing the whole list
        // also rules out repeats, gaps and steps back when two workers finish in any order.
        std::vector<int> expected(31);
        for (int k = 0; k <= 30; ++k)
            expected[std::size_t(k)] = k;
        EXPECT_EQ(done, expected);
    }
}

// At a terminal, an import of a few seconds says what it is doing on one line, redrawn in place
// and taken away before the summary. (Elsewhere nothing but the summary: the tests above.)
TEST_F(ImportTest, ProgressAtATerminal)
{
    std::string path = work + "/flat.stp", scene = work + "/flat.json";
    ASSERT_EQ(std::system((shell_quoted(STEP_GEN) + " flat 20000 >" + shell_quoted(path)).c_str()),
              0);
    // script runs the command on a terminal of its own, -e passes on the command's exit status,
    // and its record goes to /dev/null. Standard error goes to that terminal too, so the progress
    // and the summary are both found in r.out.
    RunResult r = run_program(
        "script",
        {"-qec", shell_quoted(IMPORTER) + " " + shell_quoted(path) + " -o " + shell_quoted(scene),
         "/dev/null"},
        work);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\rhostsim-import: parsing " + path + " ("), std::string::npos) << r.out;
    // The carriage return goes back to the start of the line and \033[K clears it, so the summary
    // takes the place of the progress text instead of following it.
    const std::string last =
        "\r\033[Khostsim-import: " + path + ": 2 products (1 parts), 20000 occurrences, ";
    EXPECT_NE(r.out.find(last), std::string::npos) << r.out;
    // The next carriage return after the summary must be the one the terminal puts before the
    // final newline, two characters from the end. An earlier one would mean that progress was
    // drawn again after the summary.
    EXPECT_EQ(r.out.find("\r", r.out.find(last) + 1),
              r.out.size() - 2);   // the terminal's "\r\n" only
    EXPECT_TRUE(fs::exists(scene));
}

TEST_F(ImportTest, WhatCannotBeReadOrWrittenIsRefused)
{
    // The cases name the input as the output, so they work on a copy: an import that failed to
    // refuse would overwrite it. The link shows that the same file is recognised under another
    // name, where comparing the paths as text would not find it.
    std::string copy = work + "/as1.stp", link = work + "/link.json";
    fs::copy_file(as1, copy);
    fs::create_symlink(copy, link);
    fs::create_directory(work + "/folder.stp");
    struct Case {
        std::string input, output, message;
    };
    // A folder with the right ending and a device that never comes to an end both have to be
    // turned away before any reading starts; /dev/zero would otherwise be read for ever.
    const Case cases[] = {
        {copy, copy, copy + ": is " + copy + ", which the import reads: choose another output"},
        {copy, link, link + ": is " + copy + ", which the import reads: choose another output"},
        {work + "/folder.stp", work + "/out.json",
         work + "/folder.stp: cannot be read: not a file"},
        {"/dev/zero", work + "/out.json", "/dev/zero: cannot be read: not a file"},
    };
    const std::string kept = read_text(copy);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input + " -o " + c.output);
        RunResult r = import(c.input, c.output);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "hostsim-import: " + c.message + "\n");
    }
    // Checked after all the cases: the input still has its text, through the direct path and
    // through the link, and the refused inputs left no scene.
    EXPECT_EQ(read_text(copy), kept);
    EXPECT_FALSE(fs::exists(work + "/out.json"));
}

}   // namespace
