// Rigid placements: composition, inversion, offsets by moves and the checks a position needs.
#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// An absolute bound. On squared lengths it allows about half as much error in the length itself: 1
// + 5e-10 squares to about 1 + 1e-9.
const double tolerance = 1e-9;
const double pi = 3.14159265358979323846;

// The turn about one fixed axis, as a transform acting on row vectors (right-hand rule).
Transform turn(int axis, double degrees)
{
    double r = degrees * pi / 180.0, c = std::cos(r), s = std::sin(r);
    // The two axes that turn, in cyclic order, which gives the right-hand sign: for axis 2, i is 0
    // and j is 1, so 90 degrees takes x to y.
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    Transform t;
    t.rows[i][i] = c;
    t.rows[i][j] = s;
    t.rows[j][i] = -s;
    t.rows[j][j] = c;
    return t;
}

Vec3 times(const Vec3 &v, const Transform &m)   // a direction: no translation
{
    Vec3 out{};
    for (int k = 0; k < 3; ++k)
        out[k] = v[0] * m.rows[0][k] + v[1] * m.rows[1][k] + v[2] * m.rows[2][k];
    return out;
}

}   // namespace

Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3 &a, const Vec3 &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Transform frame(const Vec3 &origin, const Vec3 &x_axis, const Vec3 &y_axis)
{
    Transform t;
    t.rows = {x_axis, y_axis, cross(x_axis, y_axis), origin};
    return t;
}

Transform compose(const Transform &a, const Transform &b)
{
    Transform out;
    for (int i = 0; i < 3; ++i)
        out.rows[i] = times(a.rows[i], b);
    // The origin is a point, so unlike the axes it also takes b's translation.
    Vec3 o = times(a.rows[3], b);
    for (int k = 0; k < 3; ++k)
        out.rows[3][k] = o[k] + b.rows[3][k];
    return out;
}

// Holds only for a rigid t: the transpose undoes the rotation only when the axes are orthonormal,
// and this is not checked here.
Transform inverse(const Transform &t)
{
    Transform out;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            out.rows[i][k] = t.rows[k][i];
    // From q = p * R + o follows p = q * R' - o * R', so the origin must go through the transposed
    // rows filled in above.
    Vec3 o = times(t.rows[3], out);
    out.rows[3] = {-o[0], -o[1], -o[2]};
    return out;
}

Transform from_moves(const std::vector<Move> &moves)
{
    Transform t;
    for (const Move &m : moves) {
        // Relies on MoveKind listing x, y, z for moves and then for turns: RotateY is 4, giving
        // axis 1.
        int axis = static_cast<int>(m.kind) % 3;
        if (m.kind <= MoveKind::MoveZ) {
            t.rows[3][axis] += m.value;
        } else {
            // The turn also swings the origin gathered so far: move_x 10 then rotate_z 90 ends at
            // (0, 10, 0), the reverse order at (10, 0, 0).
            t = compose(t, turn(axis, m.value));
        }
    }
    return t;
}

bool is_finite(const Transform &t)
{
    for (const Vec3 &row : t.rows)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

bool axes_orthonormal(const Vec3 &x_axis, const Vec3 &y_axis)
{
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(x_axis[k]) || !std::isfinite(y_axis[k]))
            return false;
    return std::fabs(dot(x_axis, x_axis) - 1) <= tolerance &&
           std::fabs(dot(y_axis, y_axis) - 1) <= tolerance &&
           std::fabs(dot(x_axis, y_axis)) <= tolerance;
}

bool is_rigid(const Transform &t)
{
    // Finiteness comes first because a NaN in the z row would pass the comparison below, which is
    // false for NaN.
    if (!is_finite(t) || !axes_orthonormal(t.rows[0], t.rows[1]))
        return false;
    // A left-handed frame fails here, its z axis being the opposite of the cross product.
    Vec3 z = cross(t.rows[0], t.rows[1]);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(z[k] - t.rows[2][k]) > tolerance)
            return false;
    return true;
}

double origin_distance(const Transform &a, const Transform &b)
{
    Vec3 d{b.rows[3][0] - a.rows[3][0], b.rows[3][1] - a.rows[3][1], b.rows[3][2] - a.rows[3][2]};
    return std::sqrt(dot(d, d));
}

double turn_angle(const Transform &a, const Transform &b)
{
    // trace of a's rotation transposed times b's rotation = 1 + 2 cos(angle)
    double trace =
        dot(a.rows[0], b.rows[0]) + dot(a.rows[1], b.rows[1]) + dot(a.rows[2], b.rows[2]);
    // Rounding can push the cosine just past 1, where acos gives NaN. The angle is unsigned, 0 to
    // 180: a trace of 1 gives 90.
    double c = std::clamp((trace - 1) / 2, -1.0, 1.0);
    return std::acos(c) * 180.0 / pi;
}

// The add-in's own arithmetic, step for step, so the numbers are the ones it shows: its value of
// pi, the cosine of the y turn from the x axis's x and y components, clamped arccosines and the
// signs taken from arcsines.
TurnsAndMoves turns_and_moves(const Transform &position)
{
    const double addin_pi = 3.1415926536;
    const double near_z_cosine = 0.0001;
    auto degrees = [&](double radians) { return radians * 180.0 / addin_pi; };
    auto unit = [](double v) { return std::clamp(v, -1.0, 1.0); };
    const auto &t = position.rows;
    TurnsAndMoves out{};
    // The x row is (cos y cos z, cos y sin z, -sin y), so c is the size of cos y and the y turn
    // stays within -90 to 90.
    double c = std::sqrt(t[0][0] * t[0][0] + t[0][1] * t[0][1]);
    // Written as a negation so that a NaN cosine also counts as near z. Past this test c is at
    // least 0.0001, so the divisions by it are sound.
    out.near_z = !(c >= near_z_cosine);
    Vec3 &r = out.turns;
    if (!out.near_z) {
        r[1] = degrees(std::acos(unit(c)));
        if (-std::asin(t[0][2]) < 0)
            r[1] = -r[1];
        r[2] = degrees(std::acos(unit(t[0][0] / c)));
        if (std::asin(unit(t[0][1] / c)) < 0)
            r[2] = -r[2];
        r[0] = degrees(std::acos(unit(t[2][2] / c)));
        if (std::asin(unit(t[1][2] / c)) < 0)
            r[0] = -r[0];
    } else {
        // With x along z, the x and z turns act about the same line; the whole turn is given to z,
        // read from the y row (-sin z, cos z, 0).
        r[1] = t[0][2] > 0 ? 270.0 : 90.0;
        r[2] = degrees(std::acos(unit(t[1][1])));
        if (-std::asin(unit(t[1][0])) < 0)
            r[2] = -r[2];
        r[0] = 0.0;
    }
    out.moves = t[3];
    return out;
}
