#include "game/RectanglePacker.h"

#include <algorithm>
#include <stdexcept>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>

namespace Game {

struct RectanglePacker::Skyline {
    stbrp_context context{};
    std::vector<stbrp_node> nodes;
};

RectanglePacker::RectanglePacker(int width, int height, int padding)
    : _width(width), _height(height), _padding(padding), _skyline(std::make_unique<Skyline>()) {
    if (width <= 0 || height <= 0 || padding < 0)
        throw std::invalid_argument("RectanglePacker: bad sheet size");
    // The usable area leaves the padding at the far edges; each rectangle
    // carries its padding on its own far sides and is shifted by the padding,
    // which gives the near edges theirs.
    const int innerW = std::max(0, width - padding), innerH = std::max(0, height - padding);
    // One node per column lets the skyline keep every step it makes.
    _skyline->nodes.resize(static_cast<std::size_t>(std::max(1, innerW)));
    stbrp_init_target(&_skyline->context, innerW, innerH, _skyline->nodes.data(),
                      static_cast<int>(_skyline->nodes.size()));
    stbrp_setup_heuristic(&_skyline->context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
}

RectanglePacker::~RectanglePacker() = default;

void RectanglePacker::InsertRectangle(int width, int height, int id) {
    if (width < 0 || height < 0) throw std::invalid_argument("RectanglePacker: negative rectangle size");
    _taken.push_back({width, height, id});
}

int RectanglePacker::PackRectangles() {
    if (_taken.empty()) return 0;
    std::vector<stbrp_rect> rects(_taken.size());
    for (std::size_t i = 0; i < _taken.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        // An empty rectangle still gets its own padded cell, so it never sits
        // on top of another one.
        rects[i].w = _taken[i].width + _padding;
        rects[i].h = _taken[i].height + _padding;
    }
    stbrp_pack_rects(&_skyline->context, rects.data(), static_cast<int>(rects.size()));
    std::vector<Taken> left;
    int placed = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Taken& t = _taken[static_cast<std::size_t>(rects[i].id)];
        if (!rects[i].was_packed) {
            left.push_back(t);
            continue;
        }
        _placed.push_back({t.id, {rects[i].x + _padding, rects[i].y + _padding, t.width, t.height}});
        ++placed;
    }
    _taken = std::move(left);
    return placed;
}

}  // namespace Game
