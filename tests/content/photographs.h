#pragma once
// Photographs as cameras and editors write them, made at test time with the
// JPEG library itself (the platform's writer keeps its colour at half
// resolution whatever it is asked): any chroma sampling, baseline or
// progressive, and the metadata such tools put before the picture (EXIF
// with an orientation, XMP beyond one segment in its extended form, a colour
// profile in chunks). A picture of gentle gradients, waves and a little
// grain, so that each takes about what a real photograph of its size takes
// to decode and a few megabytes on disk.
#include <cstddef>
#include <string>
#include <vector>

namespace pellowmar::test {

enum class ChromaSampling {
    full, // 4:4:4
    halfAcross, // 4:2:2
    half, // 4:2:0
};

struct PhotographShape {
    int width = 640;
    int height = 480;
    ChromaSampling sampling = ChromaSampling::half;
    bool progressive = false;
    int quality = 90;
    // An EXIF segment saying the camera was turned a quarter (orientation
    // 6), as a phone writes it.
    bool exif = false;
    // About this many bytes of XMP, and a colour profile of this many.
    std::size_t xmpBytes = 0;
    std::size_t profileBytes = 0;
};

std::string photograph(const PhotographShape& shape);

// The sound photographs every reader must read: progressive in full colour
// at 3000 x 3000, 4032 x 3024 and 4096 x 4096, progressive with its colour
// at half resolution across at 4096 x 4096, baseline with EXIF, 1.5 MiB of
// XMP and a 600 KB colour profile, and a progressive panorama of 20000 x
// 800. Each is made once for the program, on first use (about a second
// each).
struct NamedPhotograph {
    const char* name;
    PhotographShape shape;
};
const std::vector<NamedPhotograph>& soundPhotographs();
const std::string& soundPhotograph(const NamedPhotograph& photograph);

} // namespace pellowmar::test
