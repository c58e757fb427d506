// A part's shape as triangles for the scene's "shape" key: meshed by OpenCASCADE's BRepMesh, its
// vertices quantised to 16 bits within the part's box, its indices 16 or 32 bits as the vertex
// count needs (docs/standin-model.md).
#ifndef IMPORT_PART_MESH_H
#define IMPORT_PART_MESH_H

#include <TopoDS_Shape.hxx>

#include "geometry.h"
#include "model.h"   // Shape

// How fine the mesh is: its linear deflection is 0.1% of the box's diagonal times this.
enum class Detail { Coarse, Normal, Fine };
double deflection_scale(Detail detail);   // 4, 1, 1/4
double part_deflection(const Vec3 &box_min, const Vec3 &box_max, Detail detail);
const double angular_deflection = 0.5;   // radians

// Meshes shape (a part's, its box box_min..box_max) at that detail and writes it into out;
// false when the mesher gives no triangle. Each face's triangles keep their own vertices, turned
// counter-clockwise seen from outside.
bool mesh_part(const TopoDS_Shape &shape, const Vec3 &box_min, const Vec3 &box_max, Detail detail,
               Shape &out);

#endif
