// Meshing a part's shape and packing the mesh as the scene keeps it (part_mesh.h).
#include "part_mesh.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base64.h"

namespace {

// A value of coordinate c quantised within [lo, hi]: 0 to 65535, 0 on a flat axis.
std::uint16_t quantised(double v, double lo, double hi)
{
    if (!(hi > lo))
        return 0;
    double q = std::round((v - lo) / (hi - lo) * 65535.0);
    return static_cast<std::uint16_t>(std::clamp(q, 0.0, 65535.0));
}

// Unsigned little-endian integers of `width` bytes each, as base64.
template <class Values>
std::string packed(const Values &values, int width)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(values.size() * static_cast<std::size_t>(width));
    for (auto v : values)
        for (int b = 0; b < width; ++b)
            bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * b)));
    return base64_encode(bytes.data(), bytes.size());
}

// Counts the nodes the mesher places (it asks whether to stop once for each, and a few times
// more) and stops it past a count; tells the count now and then.
class NodeCount : public Message_ProgressIndicator {
public:
    NodeCount(long long most, const std::function<void(long long)> &told)
        : most_(most), told_(told)
    {
    }
    bool stopped() const { return asked_ > most_; }

protected:
    Standard_Boolean UserBreak() override
    {
        if (++asked_ % 1024 == 0 && told_)
            told_(asked_);
        return stopped();
    }
    void Show(const Message_ProgressScope &, const Standard_Boolean) override {}

private:
    long long most_, asked_ = 0;
    std::function<void(long long)> told_;
};

// The mesher asks once for each node it places, which adds two triangles, and a few times for
// each face and at the start: a mesh of n triangles takes at most n / 2 + these questions.
const long long asked_per_face = 16, asked_first = 64;

long long faces_of(const TopoDS_Shape &shape)
{
    long long faces = 0;
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next())
        ++faces;
    return faces;
}

// Meshes shape at deflection, stopping the mesher past most_nodes questions; false when stopped.
bool meshed_within(const TopoDS_Shape &shape, double deflection, long long most_nodes,
                   const std::function<void(long long)> &told)
{
    IMeshTools_Parameters parameters;   // as BRepMesh_IncrementalMesh(shape, deflection, false,
    parameters.Deflection = deflection;   // angular_deflection, false) sets them
    parameters.Angle = angular_deflection;
    parameters.Relative = false;
    parameters.InParallel = false;   // the nodes counted in one order: the same count each time
    Handle(NodeCount) count = new NodeCount(most_nodes, told);
    BRepMesh_IncrementalMesh mesher(shape, parameters, count->Start());
    return !count->stopped();
}

long long triangles_of(const TopoDS_Shape &shape)
{
    long long triangles = 0;
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
        TopLoc_Location where;
        Handle(Poly_Triangulation) mesh =
            BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), where);
        triangles += mesh.IsNull() ? 0 : mesh->NbTriangles();
    }
    return triangles;
}

// Faces in a row and their colours: the part's colours. When every face has one, the most
// common (by weight: a face's triangles, or 1) is the model's, and runs hold those of another
// colour; when some face has none, the model has none and runs hold every coloured face.
class ColourRuns {
public:
    void add(bool coloured, std::uint32_t rgb, std::uint32_t weight)
    {
        if (weight == 0)
            return;
        if (coloured) {
            any_ = true;
            weight_[rgb] += weight;
            if (!faces_.empty() && faces_.back().rgb == rgb &&
                faces_.back().first + faces_.back().count == at_)
                faces_.back().count += weight;
            else
                faces_.push_back({at_, weight, rgb});
        } else {
            uncoloured_ = true;
        }
        at_ += weight;
    }

    std::optional<Colours> colours(bool with_runs) const
    {
        if (!any_)
            return std::nullopt;
        Colours c;
        c.has_model = !uncoloured_;
        std::uint64_t most = 0;
        for (const auto &[rgb, weight] : weight_)   // in order of colour: ties the lowest
            if (!uncoloured_ && weight > most) {
                most = weight;
                c.model = rgb;
            }
        if (!c.has_model && !with_runs)
            return std::nullopt;
        if (with_runs)
            for (const ColourRun &run : faces_)
                if (!c.has_model || run.rgb != c.model) {
                    if (!c.runs.empty() && c.runs.back().rgb == run.rgb &&
                        c.runs.back().first + c.runs.back().count == run.first)
                        c.runs.back().count += run.count;
                    else
                        c.runs.push_back(run);
                }
        return c;
    }

private:
    bool any_ = false, uncoloured_ = false;
    std::uint32_t at_ = 0;
    std::map<std::uint32_t, std::uint64_t> weight_;
    std::vector<ColourRun> faces_;   // runs of coloured triangles, each of one colour
};

// The mesh on shape's faces packed into out, the faces' colours in runs; false when it has no
// triangle.
bool packed_mesh(const TopoDS_Shape &shape, const Vec3 &box_min, const Vec3 &box_max,
                 const FaceColour &colour, Shape &out, std::optional<Colours> &colours)
{
    ColourRuns runs;
    std::vector<std::uint16_t> positions;
    std::vector<std::uint32_t> indices;
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face &face = TopoDS::Face(faces.Current());
        TopLoc_Location where;
        Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, where);
        if (mesh.IsNull())
            continue;
        const std::uint32_t first = static_cast<std::uint32_t>(positions.size() / 3);
        for (int n = 1; n <= mesh->NbNodes(); ++n) {
            gp_Pnt p = mesh->Node(n).Transformed(where.Transformation());
            for (int c = 0; c < 3; ++c)
                positions.push_back(quantised(p.Coord(c + 1), box_min[c], box_max[c]));
        }
        std::uint32_t rgb = 0;
        const bool coloured = colour && colour(face, rgb);
        runs.add(coloured, rgb, static_cast<std::uint32_t>(mesh->NbTriangles()));
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int t = 1; t <= mesh->NbTriangles(); ++t) {
            int a, b, c;
            mesh->Triangle(t).Get(a, b, c);
            if (reversed)
                std::swap(b, c);
            for (int corner : {a, b, c})
                indices.push_back(first + static_cast<std::uint32_t>(corner - 1));
        }
    }
    if (indices.empty())
        return false;
    out.vertices = static_cast<int>(positions.size() / 3);
    out.triangles = static_cast<int>(indices.size() / 3);
    out.positions = packed(positions, 2);
    out.indices = packed(indices, out.vertices <= 65536 ? 2 : 4);
    colours = runs.colours(true);
    return true;
}

}   // namespace

std::optional<Colours> face_colours(const TopoDS_Shape &shape, const FaceColour &colour)
{
    ColourRuns runs;
    for (TopExp_Explorer faces(shape, TopAbs_FACE); colour && faces.More(); faces.Next()) {
        std::uint32_t rgb = 0;
        const bool coloured = colour(TopoDS::Face(faces.Current()), rgb);
        runs.add(coloured, rgb, 1);
    }
    return runs.colours(false);
}

double deflection_scale(Detail detail)
{
    return detail == Detail::Coarse ? 4 : detail == Detail::Fine ? 0.25 : 1;
}

double part_deflection(const Vec3 &box_min, const Vec3 &box_max, Detail detail)
{
    double d2 = 0;
    for (int c = 0; c < 3; ++c)
        d2 += (box_max[c] - box_min[c]) * (box_max[c] - box_min[c]);
    return 0.001 * std::sqrt(d2) * deflection_scale(detail);
}

Meshed mesh_part(const TopoDS_Shape &shape, const Vec3 &box_min, const Vec3 &box_max,
                 Detail detail, long long most, bool coarse_tries, Shape &out,
                 const FaceColour &colour,
                 const std::function<void(long long placed, double coarser)> &placed)
{
    Meshed meshed;
    const double deflection = part_deflection(box_min, box_max, detail);
    if (!(deflection > 0)) {
        meshed.colours = face_colours(shape, colour);
        return meshed;
    }
    const long long most_asked = most / 2 + asked_per_face * faces_of(shape) + asked_first;
    for (int coarser = 0; coarser <= (coarse_tries ? 3 : 0); ++coarser) {
        meshed.coarser = std::pow(4.0, coarser);
        if (coarser > 0)
            BRepTools::Clean(shape);   // else the finer mesh stopped half-way would be kept
        std::function<void(long long)> told;
        if (placed)
            told = [&placed, &meshed](long long nodes) { placed(nodes, meshed.coarser); };
        if (!meshed_within(shape, deflection * meshed.coarser, most_asked, told) ||
            triangles_of(shape) > most)
            continue;
        if (!packed_mesh(shape, box_min, box_max, colour, out, meshed.colours)) {
            meshed.colours = face_colours(shape, colour);
            return meshed;
        }
        meshed.outcome = coarser == 0 ? Meshed::Asked : Meshed::Coarser;
        return meshed;
    }
    BRepTools::Clean(shape);
    meshed.outcome = Meshed::TooFine;
    meshed.colours = face_colours(shape, colour);
    return meshed;
}
