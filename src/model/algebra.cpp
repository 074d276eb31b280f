/*
 * Small pure helpers on ints and doubles.  Two of them carry behaviour the
 * user sees: roundto() is the rounding rule of grid snapping and betweend()
 * the rectangle test of the elements' inside().  Comparisons involving a NaN
 * are false, which decides what the double forms give for one.
 */
#include "model/algebra.h"

#include <cmath>

int max2i(int a, int b)
{
    return a > b ? a : b;
}

int min2i(int a, int b)
{
    return a < b ? a : b;
}

int max3i(int a, int b, int c)
{
    int m = max2i(b, c);
    return a > m ? a : m;
}

int min3i(int a, int b, int c)
{
    int m = min2i(b, c);
    return a < m ? a : m;
}

/* With a NaN on either side the comparison fails and b comes back. */
double max2d(double a, double b)
{
    return a > b ? a : b;
}

double min2d(double a, double b)
{
    return b > a ? a : b;
}

double max3d(double a, double b, double c)
{
    double m = max2d(b, c);
    return a > m ? a : m;
}

double min3d(double a, double b, double c)
{
    double m = min2d(b, c);
    return m > a ? a : m;
}

int sgni(int a)
{
    if (a > 0)
        return 1;
    if (a < 0)
        return -1;
    return 0;
}

/* 0 for both zeros and for NaN. */
int sgnd(double a)
{
    if (a > 0)
        return 1;
    if (a < 0)
        return -1;
    return 0;
}

/* Both ends inclusive, the ends in either order. */
int betweeni(int a, int v, int b)
{
    return (a <= v && v <= b) || (a >= v && v >= b);
}

int betweend(double a, double v, double b)
{
    return (a <= v && v <= b) || (a >= v && v >= b);
}

/* Halfway values go to the greater multiple, for negative x too. */
double roundto(double x, double step)
{
    return step * std::floor(x / step + 0.5);
}
