// step_gen: plant-sized STEP assemblies (AP214) for the importer's benchmark, written to standard
// output, the same text for the same arguments on every machine.
//
//   step_gen flat N          one assembly holding N occurrences of one box part
//   step_gen nested N P      N occurrences of P box parts, three levels deep: the top holds 10
//                            areas, each area 10 units of its own, each unit N / 100 parts
//   step_gen distinct P      P box parts, each placed once: the top holds P / 10 units (rounded
//                            up), each unit 10 occurrences of parts of its own (the last fewer)
//   step_gen colours P       P box parts, each placed once in the top, coloured by part k % 4:
//                            0 the solid, 1 the solid and two faces (a predefined colour and
//                            an RGB one), 2 two faces alone (one styled, then over-ridden), 3
//                            none; the styles in one presentation representation
//
// Each distinct part is a box B-rep of its own size (6 planar faces); every occurrence is
// placed by an ITEM_DEFINED_TRANSFORMATION at its own place and heading.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int next_id = 100;   // #1 to #99: the contexts and the identity placement below

int put(const std::string &entity)
{
    std::printf("#%d=%s;\n", next_id, entity.c_str());
    return next_id++;
}

std::string ref(int id)
{
    return "#" + std::to_string(id);
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

std::string triple(double x, double y, double z)
{
    return "(" + number(x) + "," + number(y) + "," + number(z) + ")";
}

int placement(double x, double y, double z, double heading)
{
    int origin = put("CARTESIAN_POINT(''," + triple(x, y, z) + ")");
    int axis = put("DIRECTION('',(0.,0.,1.))");
    int reference = put("DIRECTION(''," + triple(std::cos(heading), std::sin(heading), 0) + ")");
    return put("AXIS2_PLACEMENT_3D(''," + ref(origin) + "," + ref(axis) + "," + ref(reference) +
               ")");
}

// A box from the origin to size as a B-rep: its manifold solid; its six faces into faces when
// given (-x, +x, -y, +y, -z, +z).
int box_solid(const double size[3], std::vector<int> *face_ids = nullptr)
{
    int vertex[8];   // corner v has x from bit 0, y from bit 1, z from bit 2
    for (int v = 0; v < 8; ++v) {
        int point =
            put("CARTESIAN_POINT(''," +
                triple(v & 1 ? size[0] : 0, v & 2 ? size[1] : 0, v & 4 ? size[2] : 0) + ")");
        vertex[v] = put("VERTEX_POINT(''," + ref(point) + ")");
    }
    int edge[8][3] = {};   // the edge from corner v along axis a, where that bit of v is 0
    for (int v = 0; v < 8; ++v)
        for (int a = 0; a < 3; ++a) {
            if (v >> a & 1)
                continue;
            int point =
                put("CARTESIAN_POINT(''," +
                    triple(v & 1 ? size[0] : 0, v & 2 ? size[1] : 0, v & 4 ? size[2] : 0) + ")");
            int direction = put("DIRECTION(''," + triple(a == 0, a == 1, a == 2) + ")");
            int vector = put("VECTOR(''," + ref(direction) + "," + number(size[a]) + ")");
            int line = put("LINE(''," + ref(point) + "," + ref(vector) + ")");
            edge[v][a] = put("EDGE_CURVE(''," + ref(vertex[v]) + "," + ref(vertex[v | 1 << a]) +
                             "," + ref(line) + ",.T.)");
        }
    std::string faces;
    for (int a = 0; a < 3; ++a)
        for (int side = 0; side < 2; ++side) {
            int b = (a + 1) % 3, c = (a + 2) % 3;   // the face's own two axes, in turn
            int base = side << a;
            const int corners[4] = {base, base | 1 << b, base | 1 << b | 1 << c, base | 1 << c};
            const int along[4] = {b, c, b, c};
            std::string oriented;
            for (int k = 0; k < 4; ++k) {
                int from = corners[k], to = corners[(k + 1) % 4];
                bool forward = from < to;
                int low = forward ? from : to;
                oriented +=
                    (k ? "," : "") + ref(put("ORIENTED_EDGE('',*,*," + ref(edge[low][along[k]]) +
                                             "," + (forward ? ".T." : ".F.") + ")"));
            }
            int loop = put("EDGE_LOOP('',(" + oriented + "))");
            int bound = put("FACE_OUTER_BOUND(''," + ref(loop) + ",.T.)");
            double at[3] = {0, 0, 0}, normal[3] = {0, 0, 0}, across[3] = {0, 0, 0};
            at[a] = side ? size[a] : 0;
            normal[a] = side ? 1 : -1;
            across[b] = 1;
            int origin = put("CARTESIAN_POINT(''," + triple(at[0], at[1], at[2]) + ")");
            int n = put("DIRECTION(''," + triple(normal[0], normal[1], normal[2]) + ")");
            int x = put("DIRECTION(''," + triple(across[0], across[1], across[2]) + ")");
            int frame =
                put("AXIS2_PLACEMENT_3D(''," + ref(origin) + "," + ref(n) + "," + ref(x) + ")");
            int plane = put("PLANE(''," + ref(frame) + ")");
            int face = put("ADVANCED_FACE('',(" + ref(bound) + ")," + ref(plane) + ",.T.)");
            faces += (faces.empty() ? "" : ",") + ref(face);
            if (face_ids)
                face_ids->push_back(face);
        }
    int shell = put("CLOSED_SHELL('',(" + faces + "))");
    return put("MANIFOLD_SOLID_BREP(''," + ref(shell) + ")");
}

struct Product {
    int definition, representation;
};

// A product with its shape definition; items: its representation's items beside the identity
// placement #9.
Product product(const std::string &name, const std::string &type, const std::string &items)
{
    int p = put("PRODUCT('" + name + "','" + name + "','',(#2))");
    int formation =
        put("PRODUCT_DEFINITION_FORMATION(''," + std::string("''") + "," + ref(p) + ")");
    int definition = put("PRODUCT_DEFINITION('design',''," + ref(formation) + ",#3)");
    int shape =
        put("PRODUCT_DEFINITION_SHAPE(''," + std::string("''") + "," + ref(definition) + ")");
    int representation = put(type + "('',(#9" + items + "),#4)");
    put("SHAPE_DEFINITION_REPRESENTATION(" + ref(shape) + "," + ref(representation) + ")");
    return {definition, representation};
}

Product box_part(int k)
{
    const double size[3] = {10.0 + k % 7, 20.0 + k % 11, 5.0 + k % 13};
    int solid = box_solid(size);
    return product("part" + std::to_string(k), "ADVANCED_BREP_SHAPE_REPRESENTATION",
                   "," + ref(solid));
}

// A surface style of a colour, given as COLOUR_RGB('',r,g,b) or DRAUGHTING_PRE_DEFINED_COLOUR;
// the styled item of it on item (over-riding `over` when given); its id.
int styled(int item, const std::string &colour, int over = 0)
{
    int c = put(colour);
    int fill =
        put("FILL_AREA_STYLE('',(" + ref(put("FILL_AREA_STYLE_COLOUR(''," + ref(c) + ")")) + "))");
    int side = put("SURFACE_SIDE_STYLE('',(" +
                   ref(put("SURFACE_STYLE_FILL_AREA(" + ref(fill) + ")")) + "))");
    int usage = put("SURFACE_STYLE_USAGE(.BOTH.," + ref(side) + ")");
    int assignment = put("PRESENTATION_STYLE_ASSIGNMENT((" + ref(usage) + "))");
    if (over)
        return put("OVER_RIDING_STYLED_ITEM('',(" + ref(assignment) + ")," + ref(item) + "," +
                   ref(over) + ")");
    return put("STYLED_ITEM('',(" + ref(assignment) + ")," + ref(item) + ")");
}

std::string rgb(int r, int g, int b)
{
    return "COLOUR_RGB(''," + number(r / 255.0) + "," + number(g / 255.0) + "," +
           number(b / 255.0) + ")";
}

// Box part k coloured as `step_gen colours` says; its styled items added to styles.
Product coloured_part(int k, std::string &styles)
{
    const double size[3] = {10.0 + k % 7, 20.0 + k % 11, 5.0 + k % 13};
    std::vector<int> faces;
    int solid = box_solid(size, &faces);
    auto add = [&styles](int id) { styles += (styles.empty() ? "" : ",") + ref(id); };
    if (k % 4 == 0 || k % 4 == 1)
        add(styled(solid, rgb(40 + 50 * (k % 5), 200 - 30 * (k % 6), 90 + 40 * (k % 4))));
    if (k % 4 == 1) {
        add(styled(faces[0], "DRAUGHTING_PRE_DEFINED_COLOUR('red')"));
        add(styled(faces[3], rgb(0, 128, 255)));
    }
    if (k % 4 == 2) {
        int plain = styled(faces[5], rgb(0, 255, 0));
        add(plain);
        add(styled(faces[5], rgb(255, 255, 0), plain));
        add(styled(faces[1], "DRAUGHTING_PRE_DEFINED_COLOUR('magenta')"));
    }
    return product("part" + std::to_string(k), "ADVANCED_BREP_SHAPE_REPRESENTATION",
                   "," + ref(solid));
}

// An occurrence of child in parent, at the placement `at` of the parent's representation.
void occurrence(const Product &parent, const Product &child, const std::string &name, int at)
{
    int usage = put("NEXT_ASSEMBLY_USAGE_OCCURRENCE('" + name + "','" + name + "',''," +
                    ref(parent.definition) + "," + ref(child.definition) + ",$)");
    int shape = put("PRODUCT_DEFINITION_SHAPE(''," + std::string("''") + "," + ref(usage) + ")");
    int transformation = put("ITEM_DEFINED_TRANSFORMATION('','',#9," + ref(at) + ")");
    int relation = put("(REPRESENTATION_RELATIONSHIP(''," + std::string("''") + "," +
                       ref(child.representation) + "," + ref(parent.representation) +
                       ")REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" + ref(transformation) +
                       ")SHAPE_REPRESENTATION_RELATIONSHIP())");
    put("CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + ref(relation) + "," + ref(shape) + ")");
}

// An assembly: the products it holds and its occurrences' placements, written before it.
struct Assembly {
    std::string name;
    std::vector<std::pair<Product, int>> held;   // product, placement
};

Product write_assembly(const Assembly &a)
{
    std::string items;
    for (const auto &h : a.held)
        items += "," + ref(h.second);
    Product self = product(a.name, "SHAPE_REPRESENTATION", items);
    int n = 0;
    for (const auto &h : a.held)
        occurrence(self, h.first, a.name + "_" + std::to_string(++n), h.second);
    return self;
}

void header()
{
    std::printf(
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('generated plant'),'2;1');\n"
        "FILE_NAME('plant','2026-01-01T00:00:00',(''),(''),'step_gen','','');\n"
        "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
        "#1=APPLICATION_CONTEXT('automotive design');\n#2=PRODUCT_CONTEXT('',#1,'mechanical');\n"
        "#3=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
        "#4=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#10))"
        "GLOBAL_UNIT_ASSIGNED_CONTEXT((#5,#11,#12))REPRESENTATION_CONTEXT('',''));\n"
        "#5=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
        "#6=CARTESIAN_POINT('',(0.,0.,0.));\n#7=DIRECTION('',(0.,0.,1.));\n#8=DIRECTION('',(1.,0.,"
        "0.));\n"
        "#9=AXIS2_PLACEMENT_3D('',#6,#7,#8);\n"
        "#10=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#5,'distance_accuracy_value','');"
        "\n"
        "#11=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
        "#12=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n");
}

int usage()
{
    std::fprintf(stderr, "usage: step_gen flat N | step_gen nested N P | step_gen distinct P | "
                         "step_gen colours P\n");
    return 2;
}

}   // namespace

int main(int argc, char **argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    const long n = argc > 2 ? std::atol(argv[2]) : 0;
    const long parts = kind == "distinct" || kind == "colours" ? n
                       : argc > 3                              ? std::atol(argv[3])
                                                               : 1;
    if (!((kind == "flat" && argc == 3) || (kind == "nested" && argc == 4) ||
          (kind == "distinct" && argc == 3) || (kind == "colours" && argc == 3)) ||
        n < 1 || parts < 1)
        return usage();
    header();
    std::vector<Product> part;
    std::string styles;   // the styled items of `colours`
    for (long k = 0; k < parts; ++k)
        part.push_back(kind == "colours" ? coloured_part(int(k), styles) : box_part(int(k)));
    // placements on a square grid of 1 m cells, turned by the golden angle in turn
    long placed = 0;
    auto at = [&placed]() {
        long side = 1000, i = placed++;
        return placement(1000.0 * double(i % side), 1000.0 * double(i / side), 0,
                         2.39996 * double(i));
    };
    if (kind == "colours") {
        Assembly plant{"plant", {}};
        for (long k = 0; k < parts; ++k)
            plant.held.push_back({part[std::size_t(k)], at()});
        write_assembly(plant);
        put("MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(" + styles + "),#4)");
    } else if (kind == "flat") {
        Assembly plant{"plant", {}};
        for (long i = 0; i < n; ++i)
            plant.held.push_back({part[0], at()});
        write_assembly(plant);
    } else if (kind == "distinct") {
        Assembly plant{"plant", {}};
        for (long first = 0; first < parts; first += 10) {
            Assembly unit{"unit" + std::to_string(first / 10), {}};
            for (long k = first; k < std::min(first + 10, parts); ++k)
                unit.held.push_back({part[std::size_t(k)], at()});
            plant.held.push_back({write_assembly(unit), at()});
        }
        write_assembly(plant);
    } else {
        Assembly plant{"plant", {}};
        for (int a = 0; a < 10; ++a) {
            Assembly area{"area" + std::to_string(a), {}};
            for (int u = 0; u < 10; ++u) {
                Assembly unit{"unit" + std::to_string(10 * a + u), {}};
                for (long i = 0; i < n / 100; ++i)
                    unit.held.push_back({part[std::size_t((10 * a + u + i) % parts)], at()});
                area.held.push_back({write_assembly(unit), at()});
            }
            plant.held.push_back({write_assembly(area), at()});
        }
        write_assembly(plant);
    }
    std::printf("ENDSEC;\nEND-ISO-10303-21;\n");
    return 0;
}
