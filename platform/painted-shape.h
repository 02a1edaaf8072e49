#pragma once
// The outline of what a picture paints, for a window that has no compositing
// manager to blend it over the desktop: the window is cut to the pixels whose
// alpha reaches a threshold, and those pixels are shown opaque. One bit per
// pixel, so the edges are hard; the threshold sits at half coverage, where
// the smoothed edge of a drawing lies, which keeps outlines true to the
// drawing at any scale.
#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>

namespace pellowmar {

// Alpha at or above this counts as painted.
constexpr int paintedAlphaThreshold = 128;

// The painted pixels of `area` of a premultiplied ARGB picture: runs of
// painted pixels per row, rows with the same runs merged into one band.
QRegion paintedRegion(const QImage& picture, const QRect& area);

// Copies `width` pixels of premultiplied ARGB as the shaped window shows
// them: a painted pixel at full strength and opaque (its colour without the
// alpha it was blended with), any other one transparent.
void copyAsShaped(const std::uint32_t* from, std::uint32_t* to, int width);

} // namespace pellowmar
