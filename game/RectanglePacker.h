#pragma once
// Places rectangles on a sheet (skyline best fit over stb_rect_pack). Every
// placed rectangle keeps `padding` pixels to its neighbours and to the sheet's
// edges, so sampling at a sprite's border never reads another sprite, nor the
// opposite edge of the sheet when the texture wraps.
#include <memory>
#include <vector>

namespace Game {

struct IntegerRectangle {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

class RectanglePacker {
public:
    RectanglePacker(int width, int height, int padding);
    ~RectanglePacker();
    RectanglePacker(const RectanglePacker&) = delete;
    RectanglePacker& operator=(const RectanglePacker&) = delete;

    // Takes one rectangle for the next pack step.
    void InsertRectangle(int width, int height, int id);
    // Places as many of the taken rectangles as fit (tallest first) and returns
    // how many it placed. The rectangles it could not place stay taken.
    int PackRectangles();
    // The placed rectangles, in the order they were taken.
    int RectangleCount() const { return static_cast<int>(_placed.size()); }
    int GetRectangleId(int index) const { return _placed.at(static_cast<std::size_t>(index)).id; }
    IntegerRectangle GetRectangle(int index) const {
        return _placed.at(static_cast<std::size_t>(index)).rect;
    }

    int Width() const { return _width; }
    int Height() const { return _height; }
    int Padding() const { return _padding; }

private:
    struct Taken {
        int width, height, id;
    };
    struct Placed {
        int id;
        IntegerRectangle rect;
    };
    int _width, _height, _padding;
    std::vector<Taken> _taken;
    std::vector<Placed> _placed;
    struct Skyline;
    std::unique_ptr<Skyline> _skyline;  // kept across steps: later steps fill what is left
};

}  // namespace Game
