#pragma once
// Shared pieces of the detection tests: the application object that font
// loading needs, scene pictures of different character, and a simulated capture
// of a widget window showing a tile.
#include <QImage>

#include <string>
#include <vector>

namespace pellowmar::test {

void ensureGuiApplication();

struct ScenePicture {
    std::string name;
    QImage image;
};
// A light, a dark and a busy (high-contrast noise) picture, 768 x 768.
const std::vector<ScenePicture>& scenePictures();
QImage uniformPicture(int gray, int side = 768);

// A window of (side + 2 inset) points at `scale` pixels per point with the
// tile shown in its middle at side x side points, as the screen would show it.
QImage windowShowingTile(const QImage& tile, int side, double scale, int inset);

} // namespace pellowmar::test
