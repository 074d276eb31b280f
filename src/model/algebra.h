/* Small pure helpers on ints and doubles; no state, no side effects. */
#ifndef PENTARI_ALGEBRA_H
#define PENTARI_ALGEBRA_H

int max2i(int a, int b);
int min2i(int a, int b);
int max3i(int a, int b, int c);
int min3i(int a, int b, int c);
double max2d(double a, double b);
double min2d(double a, double b);
double max3d(double a, double b, double c);
double min3d(double a, double b, double c);
int sgni(int a);
int sgnd(double a);
int betweeni(int a, int v, int b);
int betweend(double a, double v, double b);
double roundto(double x, double step);

#endif
