#pragma once
// The Gauss-Jordan inversion shared by geMatrix3 and geMatrix4; included by their sources only.
// A zero pivot is reported with singularText and the elimination carries on, so the result then
// holds infinities or NaNs.

#include <cmath>

#include "foundation/text/utMessages.h"

template <class Matrix, int N> Matrix geGaussJordanInverse(const Matrix& m, const char* singularText)
{
    Matrix w = m;
    Matrix r = Matrix::identity();
    for (int c = 0; c < N; ++c) {
        // On equal magnitudes the lowest row stays the pivot.
        int pivot = c;
        double largest = std::fabs(w[c][c]);
        for (int i = c + 1; i < N; ++i) {
            if (std::fabs(w[i][c]) > largest) {
                largest = std::fabs(w[i][c]);
                pivot = i;
            }
        }
        swap(w[c], w[pivot]);
        swap(r[c], r[pivot]);
        if (w[c][c] == 0.0)
            ReportError("Geometry", singularText);
        double reciprocal = 1.0 / w[c][c];
        r[c] *= reciprocal;
        w[c] *= reciprocal;
        for (int i = 0; i < N; ++i) {
            if (i == c)
                continue;
            double f = w[i][c];
            r[i] -= r[c] * f;
            w[i] -= w[c] * f;
        }
    }
    return r;
}
