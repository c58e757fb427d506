// The colours hostsim-import reads from a STEP file, against those OpenCASCADE's document reader
// (STEPCAFControl_Reader, XCAFDoc_ColorTool) gives: for every part of AS1, S1 and a generated
// file of face colours, the colour of each of its triangles; the colours a part keeps without
// its shape; and a coloured scene as hostsim loads and saves it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <TDataStd_Name.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFPrs_DocumentExplorer.hxx>

#include "hostsim_run.h"
#include "step_fixtures.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const long none = -1;   // a triangle without a colour

class ColourTest : public WorkFolderTest {
protected:
    ColourTest() : WorkFolderTest("colours") {}

    json imported(const std::string &step, const std::vector<std::string> &options = {})
    {
        std::vector<std::string> args = {step, "-o", work + "/scene.json"};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = run_program(IMPORTER, args, work);
        EXPECT_TRUE(r.exited && r.status == 0) << r.err;
        return json::parse(read_text(work + "/scene.json"));
    }

    // `step_gen colours parts` in work; its path.
    std::string generated(int parts)
    {
        std::string path = work + "/colours.stp";
        EXPECT_EQ(std::system((shell_quoted(STEP_GEN) + " colours " + std::to_string(parts) + " >" +
                               shell_quoted(path))
                                  .c_str()),
                  0);
        return path;
    }
};

long rgb_of(const Quantity_Color &colour)
{
    double r, g, b;
    colour.Values(r, g, b, Quantity_TOC_sRGB);
    long rgb = 0;
    for (double v : {r, g, b})
        rgb = rgb << 8 | std::lround(std::clamp(v, 0.0, 1.0) * 255);
    return rgb;
}

// What OpenCASCADE's document reader makes of each part (by upper-case product name): the
// colour of each triangle of the part meshed as the importer meshes it, face by face.
std::map<std::string, std::vector<long>> occt_triangle_colours(const std::string &path)
{
    Handle(TDocStd_Document) document = read_document(path);
    EXPECT_FALSE(document.IsNull()) << path;
    if (document.IsNull())
        return {};
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
    std::map<std::string, std::vector<long>> parts;
    for (XCAFPrs_DocumentExplorer e(document, XCAFPrs_DocumentExplorerFlags_None); e.More();
         e.Next()) {
        const TDF_Label &label = e.Current().RefLabel;
        Handle(TDataStd_Name) name;
        if (shapes->IsAssembly(label) || !label.FindAttribute(TDataStd_Name::GetID(), name))
            continue;
        std::string product = TCollection_AsciiString(name->Get()).ToCString();
        std::transform(product.begin(), product.end(), product.begin(), ::toupper);
        if (parts.count(product))   // a part met again at another occurrence
            continue;
        TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
        Bnd_Box bounds;
        BRepBndLib::AddOptimal(shape, bounds, false, false);
        BRepMesh_IncrementalMesh(shape, 0.001 * std::sqrt(bounds.SquareExtent()), false, 0.5,
                                 false);
        // a face's colour: its own, else the nearest shell's or solid's holding it, else the
        // part's
        Quantity_Color part_colour;
        const long whole =
            colours->GetColor(label, XCAFDoc_ColorSurf, part_colour) ? rgb_of(part_colour) : none;
        std::vector<long> &triangles = parts[product];
        for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
            long rgb = none;
            Quantity_Color c;
            if (colours->GetColor(f.Current(), XCAFDoc_ColorSurf, c))
                rgb = rgb_of(c);
            for (TopAbs_ShapeEnum kind : {TopAbs_SHELL, TopAbs_SOLID})
                for (TopExp_Explorer holder(shape, kind); rgb == none && holder.More();
                     holder.Next())
                    for (TopExp_Explorer in(holder.Current(), TopAbs_FACE); in.More(); in.Next())
                        if (in.Current().IsSame(f.Current()) &&
                            colours->GetColor(holder.Current(), XCAFDoc_ColorSurf, c)) {
                            rgb = rgb_of(c);
                            break;
                        }
            TopLoc_Location where;
            Handle(Poly_Triangulation) t =
                BRep_Tool::Triangulation(TopoDS::Face(f.Current()), where);
            triangles.insert(triangles.end(), t.IsNull() ? 0 : t->NbTriangles(),
                             rgb == none ? whole : rgb);
        }
    }
    XCAFApp_Application::GetApplication()->Close(document);
    return parts;
}

long colour_value(const json &text)
{
    return std::stol(text.get<std::string>().substr(1), nullptr, 16);
}

// The colour of each triangle of a model as the scene gives them.
std::vector<long> scene_triangle_colours(const json &model)
{
    const json colours = model.value("colours", json::object());
    std::vector<long> triangles(model["shape"]["triangles"].get<std::size_t>(),
                                colours.contains("model") ? colour_value(colours["model"]) : none);
    for (const json &run : colours.value("runs", json::array()))
        std::fill_n(triangles.begin() + run[0].get<long>(), run[1].get<long>(),
                    colour_value(run[2]));
    return triangles;
}

// Every part's triangles in the colours OpenCASCADE's document reader gives them; at least
// `coloured` parts have a colour, and faces of another colour show as runs where expected.
TEST_F(ColourTest, EveryTriangleAsOpenCascadesDocumentReaderColoursIt)
{
    struct Case {
        const char *name;
        std::string path;   // empty: step_gen colours 8
        std::size_t parts, coloured, with_runs;
    };
    const Case cases[] = {
        {"AS1", std::string(STEP_DATA) + "/as1.stp", 5, 5, 0},
        {"S1", std::string(STEP_DATA) + "/s1/s1-tu-203.stp", 8, 8, 0},
        {"generated", "", 8, 6, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.path.empty() ? generated(8) : c.path;
        const auto expected = occt_triangle_colours(path);
        ASSERT_EQ(expected.size(), c.parts);
        json scene = imported(path);
        std::size_t coloured = 0, with_runs = 0;
        for (const json &model : scene["models"]) {
            auto part = expected.find(model["name"]);
            if (part == expected.end())
                continue;
            SCOPED_TRACE(part->first);
            ASSERT_TRUE(model.contains("shape"));
            EXPECT_EQ(scene_triangle_colours(model), part->second);
            coloured += model.contains("colours");
            with_runs += model.contains("colours") && model["colours"].contains("runs");
        }
        EXPECT_EQ(coloured, c.coloured);
        EXPECT_EQ(with_runs, c.with_runs);
    }
}

// The colours the generated parts have, by part k % 4: the solid's; the solid's with two faces
// apart; two faces alone (the over-riding style taken); none. What a part keeps without its
// shape: its colour where every face has one, no runs.
TEST_F(ColourTest, WhatEachPartKeepsWithAndWithoutItsShape)
{
    const std::string path = generated(4);
    struct Case {
        const char *name;
        std::vector<std::string> options;
        bool runs;
    };
    for (const Case &c : {Case{"shapes", {}, true}, Case{"no shapes", {"--no-shapes"}, false},
                          Case{"boxes alone", {"--max-triangles", "1"}, false}}) {
        SCOPED_TRACE(c.name);
        json scene = imported(path, c.options);
        const json part0 = scene["models"][1], part1 = scene["models"][2],
                   part2 = scene["models"][3], part3 = scene["models"][4];
        ASSERT_EQ(part0["name"], "PART0");
        ASSERT_EQ(part3["name"], "PART3");
        EXPECT_EQ(part0["colours"], json::parse(R"({"model": "#28c85a"})"));
        EXPECT_EQ(part1["colours"]["model"], "#5aaa82");
        EXPECT_FALSE(part3.contains("colours"));
        if (c.runs) {
            // part 1: face 0 (-x) red and face 3 (+y) blue over the solid's; part 2: face 1
            // (+x) magenta and face 5 (+z) yellow, the rest without
            std::vector<std::string> colours;
            for (const json &run : part1["colours"]["runs"])
                colours.push_back(run[2]);
            EXPECT_EQ(colours, (std::vector<std::string>{"#ff0000", "#0080ff"}));
            EXPECT_FALSE(part2["colours"].contains("model"));
            colours.clear();
            for (const json &run : part2["colours"]["runs"])
                colours.push_back(run[2]);
            EXPECT_EQ(colours, (std::vector<std::string>{"#ff00ff", "#ffff00"}));
        } else {
            EXPECT_FALSE(part1["colours"].contains("runs"));
            EXPECT_FALSE(part2.contains("colours"));   // some faces have none: no model colour
        }
        // hostsim loads it and saves the same text
        std::ofstream(work + "/empty.txt");
        RunResult r = run_program(HOSTSIM,
                                  {"--scene", work + "/scene.json", "--script", work + "/empty.txt",
                                   "--save", work + "/saved.json"},
                                  work);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_text(work + "/saved.json"), read_text(work + "/scene.json"));
    }
}

}   // namespace
