// Meshing a part's shape and packing the mesh as the scene keeps it (part_mesh.h).
#include "part_mesh.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

}   // namespace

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

bool mesh_part(const TopoDS_Shape &shape, const Vec3 &box_min, const Vec3 &box_max, Detail detail,
               Shape &out)
{
    double deflection = part_deflection(box_min, box_max, detail);
    if (!(deflection > 0))
        return false;
    BRepMesh_IncrementalMesh mesher(shape, deflection, false, angular_deflection, false);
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
    return true;
}
