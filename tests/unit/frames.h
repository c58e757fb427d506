// Frames built from turns about the fixed axes, independently of the stand-in's geometry, so
// the placement tests have an oracle of their own.
#ifndef TESTS_FRAMES_H
#define TESTS_FRAMES_H

#include <cmath>

namespace frames {

const double pi = 3.14159265358979323846;

// Rows 0 to 2 the x, y and z axis directions, row 3 the origin, as the host hands them out.
struct Frame {
    double t[4][4];
};

// The frame reached from the identity by turns about the fixed x, y and z axes (degrees, in
// that order), then moved to (x, y, z).
inline Frame turned(double a, double b, double c, double x = 0, double y = 0, double z = 0)
{
    double ra = a * pi / 180, rb = b * pi / 180, rc = c * pi / 180;
    double rx[3][3] = {{1, 0, 0}, {0, cos(ra), sin(ra)}, {0, -sin(ra), cos(ra)}};
    double ry[3][3] = {{cos(rb), 0, -sin(rb)}, {0, 1, 0}, {sin(rb), 0, cos(rb)}};
    double rz[3][3] = {{cos(rc), sin(rc), 0}, {-sin(rc), cos(rc), 0}, {0, 0, 1}};
    double xy[3][3] = {};
    Frame f = {};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                xy[i][j] += rx[i][k] * ry[k][j];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                f.t[i][j] += xy[i][k] * rz[k][j];
    f.t[3][0] = x;
    f.t[3][1] = y;
    f.t[3][2] = z;
    f.t[3][3] = 1;
    return f;
}

}   // namespace frames

#endif
