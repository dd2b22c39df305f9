#pragma once
// What both views draw alike, whatever the toolkit: the faces the window's text asks for, and
// the stake box's backdrop tile. Each view only asks its toolkit what is installed and draws.

#include "base/text.h"
#include "window/controls.h"

#include <functional>
#include <vector>

namespace tessaly::window {

/// The window's face and the Kai look's, as the view found them installed.
struct Faces
{
    Text window;
    Text kai;
};

/// 宋体 (or its Latin names, or a CJK face a Linux desktop has) for the window's text, 楷体 for
/// the Kai look; `fallback` where no face of the list is installed, and the window's face where
/// no Kai face is.
Faces PickFaces(const std::function<bool(TextView)>& installed, const Text& fallback);

/// The stake box's backdrop: a light pattern of our own, pale paper with a faint lattice and
/// dots, tiled under the text. Row by row from the top left.
struct Tile
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    [[nodiscard]] Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
const Tile& StakeBoxBackdrop();

} // namespace tessaly::window
