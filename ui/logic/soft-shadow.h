#pragma once
// The soft shadow of a lifted card: the card's rectangle blurred with a
// Gaussian. A blurred rectangle is the product of two blurred edges, one per
// axis, so each axis is computed once and the picture is their product.
#include <vector>

namespace pellowmar {

// How far the blur of `radius` points reaches past the shape; beyond it the
// shadow is invisible. The blur radius is the Gaussian's standard deviation.
double softShadowReach(double radius);

// Coverage (0 to 1) of each of `length` pixels along one axis by the span
// [start, end) blurred with `radius`, sampled at the pixel centres.
std::vector<double> blurredSpan(int length, double start, double end, double radius);

} // namespace pellowmar
