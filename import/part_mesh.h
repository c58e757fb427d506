// A part's shape as triangles for the scene's "shape" key: meshed by OpenCASCADE's BRepMesh, its
// vertices quantised to 16 bits within the part's box, its indices 16 or 32 bits as the vertex
// count needs (docs/standin-model.md).
#ifndef IMPORT_PART_MESH_H
#define IMPORT_PART_MESH_H

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <functional>
#include <optional>

#include "geometry.h"
#include "model.h"   // Shape

// How fine the mesh is: its linear deflection is 0.1% of the box's diagonal times this.
enum class Detail { Coarse, Normal, Fine };
double deflection_scale(Detail detail);   // 4, 1, 1/4
double part_deflection(const Vec3 &box_min, const Vec3 &box_max, Detail detail);
const double angular_deflection = 0.5;   // radians

// The most triangles a part's mesh holds whatever --max-triangles says, and so the most work
// its meshing takes.
const long long part_triangles_most = 50000;

// The colour the file gives a face of a part (0xRRGGBB); false when it gives none.
using FaceColour = std::function<bool(const TopoDS_Face &face, std::uint32_t &rgb)>;

// How a part was meshed: as asked, coarser (its deflection `coarser` times the asked one), or
// not at all; and its colours, when its faces have any (this record is the part's whole mesh
// result, the colour runs with it): when every face has a colour, the colour of most of its
// triangles (of most of its faces when it is not meshed) as the model's and runs of the
// triangles of the faces that differ, in the mesh's order; when some face has none, no colour
// for the model and runs of every coloured face.
struct Meshed {
    enum { Asked, Coarser, TooFine, Empty } outcome = Empty;
    double coarser = 1;
    std::optional<Colours> colours;
};

// The colours of a part that is not meshed: the colour of most of its faces, no runs; none
// when some face has no colour.
std::optional<Colours> face_colours(const TopoDS_Shape &shape, const FaceColour &colour);

// Meshes shape (a part's, its box box_min..box_max) at that detail into out, holding at most
// `most` triangles. The work is bounded with the mesh: the mesher is stopped once it has placed
// the nodes of `most` triangles, a count and not a time, so the same file gives the same mesh
// every time. With coarse_tries, a mesh stopped or above `most` is made again coarser, the
// deflection four times larger each time, up to three times; else, or then, the part keeps its
// box alone (TooFine). Empty when the mesher gives no triangle. Each face's triangles keep their
// own vertices, turned counter-clockwise seen from outside; colour (may be null) gives each
// face's colour, for Meshed::colours. placed is told the nodes placed so far, now and then, for
// a person waiting.
Meshed mesh_part(const TopoDS_Shape &shape, const Vec3 &box_min, const Vec3 &box_max,
                 Detail detail, long long most, bool coarse_tries, Shape &out,
                 const FaceColour &colour = nullptr,
                 const std::function<void(long long placed, double coarser)> &placed = nullptr);

#endif
