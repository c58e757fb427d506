/* Rounding the values of a new coordinate system by the chosen step, and telling how far the
 * rounding moved the component placed on it. */
#include <math.h>
#include <stdio.h>

#include "placement.h"
#include "shell.h"

static double rounded(double v)
{
    if (rounding_step < 0.5)
        return v;
    return floor(rounding_step * v + 0.5) / rounding_step;
}

void round_values(const PlacementValues *values, PlacementValues *result)
{
    result->x = rounded(values->x);
    result->y = rounded(values->y);
    result->z = rounded(values->z);
    result->rx = rounded(values->rx);
    result->ry = rounded(values->ry);
    result->rz = rounded(values->rz);
}

/* The frame's axes as the values turn it: about the fixed x, y and z axes in that order. */
static void turned_axes(const PlacementValues *v, double axes[3][3])
{
    double cx = cos(RAD(v->rx)), sx = sin(RAD(v->rx));
    double cy = cos(RAD(v->ry)), sy = sin(RAD(v->ry));
    double cz = cos(RAD(v->rz)), sz = sin(RAD(v->rz));

    axes[0][0] = cz * cy;
    axes[0][1] = sz * cy;
    axes[0][2] = -sy;
    axes[1][0] = cz * sy * sx - sz * cx;
    axes[1][1] = sz * sy * sx + cz * cx;
    axes[1][2] = cy * sx;
    axes[2][0] = cz * sy * cx + sz * sx;
    axes[2][1] = sz * sy * cx - cz * sx;
    axes[2][2] = cy * cx;
}

/* How far rounding moves a frame: the distance between the origins and the angle of the turn
 * between the axes, in degrees. The angle is taken from the distance d between the two sets of
 * axes (d^2 = 8 sin^2(angle/2)), which keeps its precision for small turns. */
void rounding_shift(const PlacementValues *values, double *distance, double *angle)
{
    PlacementValues after;
    double a[3][3], b[3][3];
    double d2 = 0.0;
    int i, j;

    round_values(values, &after);
    turned_axes(values, a);
    turned_axes(&after, b);
    for (i = 0; i < 3; i++)
        for (j = 0; j < 3; j++)
            d2 += (a[i][j] - b[i][j]) * (a[i][j] - b[i][j]);
    *distance = sqrt((after.x - values->x) * (after.x - values->x) +
                     (after.y - values->y) * (after.y - values->y) +
                     (after.z - values->z) * (after.z - values->z));
    *angle = DEG(2.0 * asin(clamp_unit(sqrt(d2 / 8.0))));
}

/* After a placement with rounding on: how far the rounding moved the component. */
void show_rounding_shift(const PlacementValues *values)
{
    double distance, angle;
    char text[256];

    if (rounding_step < 0.5)
        return;
    rounding_shift(values, &distance, &angle);
    snprintf(text, sizeof text, "四捨五入による移動: 距離%.6f 回転%.6f度.\n", distance, angle);
    show_text(text);
}
