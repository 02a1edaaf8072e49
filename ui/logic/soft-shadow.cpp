/*
 * Computes each pixel's coverage along one axis with the Gaussian's error function, and the reach,
 * three standard deviations rounded up, beyond which the shadow is dropped.
 */
#include "ui/logic/soft-shadow.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

double softShadowReach(double radius)
{
    return std::ceil(3 * std::max(radius, 0.0));
}

std::vector<double> blurredSpan(int length, double start, double end, double radius)
{
    std::vector<double> coverage(std::size_t(std::max(length, 0)));
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const double x = double(i) + 0.5;
        if (radius <= 0) {
            coverage[i] = x >= start && x < end ? 1 : 0;
            continue;
        }
        const double scale = 1 / (radius * std::sqrt(2.0));
        // A difference of two blurred edges: a pixel centred exactly on `start` of a wide span
        // gets 0.5 × (0 + 1) = 0.5.
        coverage[i] = 0.5 * (std::erf((x - start) * scale) - std::erf((x - end) * scale));
    }
    return coverage;
}

} // namespace pellowmar
