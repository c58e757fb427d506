// Rigid placements: a 4x4 transform in row-vector form. Rows 0 to 2 are the x, y and z axis
// directions and row 3 the origin, all in the parent frame; a point p of the child frame is
// p * M in the parent. Column 3 is always (0, 0, 0, 1) and is not stored.
#ifndef STANDIN_GEOMETRY_H
#define STANDIN_GEOMETRY_H

#include <array>
#include <vector>

#include "api.h"   // STANDIN_API: hostsim and the tests reach these inside the library

using Vec3 = std::array<double, 3>;

struct Transform {
    std::array<Vec3, 4> rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

    const Vec3 &axis(int i) const { return rows[i]; }
    const Vec3 &origin() const { return rows[3]; }
    bool operator==(const Transform &o) const { return rows == o.rows; }
    bool operator!=(const Transform &o) const { return rows != o.rows; }
};

// One move of an offset, about or along a fixed axis of the frame it starts from.
enum class MoveKind { MoveX, MoveY, MoveZ, RotateX, RotateY, RotateZ };
const int move_kind_count = 6;
// Each kind's name in scene files, in the order of MoveKind.
inline const char *const move_names[move_kind_count] = {"move_x",   "move_y",   "move_z",
                                                        "rotate_x", "rotate_y", "rotate_z"};
struct Move {
    MoveKind kind;
    double value;   // model units for moves, degrees for turns
};

STANDIN_API Vec3 cross(const Vec3 &a, const Vec3 &b);
STANDIN_API double dot(const Vec3 &a, const Vec3 &b);

// A frame from its origin and two axes (z = x cross y).
STANDIN_API Transform frame(const Vec3 &origin, const Vec3 &x_axis, const Vec3 &y_axis);
// a then b: a point p of a's child frame is p * a * b in b's parent frame.
STANDIN_API Transform compose(const Transform &a, const Transform &b);
STANDIN_API Transform inverse(const Transform &t);
// The moves applied in order, each about or along the fixed axes of the starting frame.
STANDIN_API Transform from_moves(const std::vector<Move> &moves);

STANDIN_API bool is_finite(const Transform &t);
// Axes of unit length and at right angles within 1e-9, right-handed, all numbers finite.
STANDIN_API bool is_rigid(const Transform &t);
// The x and y axes unit and at right angles within 1e-9 (what a position in a scene needs).
STANDIN_API bool axes_orthonormal(const Vec3 &x_axis, const Vec3 &y_axis);

// How far b lies from a: distance of the origins, and the angle (degrees) of the turn.
STANDIN_API double origin_distance(const Transform &a, const Transform &b);
STANDIN_API double turn_angle(const Transform &a, const Transform &b);

// A position as the add-in reports it when it reads a component's placement.
struct TurnsAndMoves {
    Vec3 turns;    // degrees, about the fixed x, y and z axes, in that order
    Vec3 moves;    // the origin
    bool near_z;   // the x axis lies within the add-in's threshold of the z direction
};
// The three turns (degrees, about the fixed x, y, z axes in that order) and three moves of a
// component's position as the add-in computes and reports them (near_z: the x axis within the
// add-in's near-z threshold, turns then as the add-in takes them: y 90 or 270, x 0).
STANDIN_API TurnsAndMoves turns_and_moves(const Transform &position);

#endif
