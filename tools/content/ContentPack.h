#pragma once
// `pack SRC OUT`: packs the images below SRC onto sheets the way the runtime
// packer does and writes each sheet as OUT/dataN.png with its layout as
// OUT/dataN.json, so a packed sheet can be looked at.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Tools::Content {

struct PackOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    int sheetSize = 2048;  // 2048 or 4096
};

struct PackReport {
    struct Sheet {
        std::filesystem::path png;
        int textures = 0;
        double occupancy = 0;  // packed area ÷ sheet area
    };
    std::vector<Sheet> sheets;
    int textures = 0;
    double occupancy = 0;  // over all sheets
};

// Images are the .png, .jpg, .jpeg and .tga files below SRC (names starting
// with a dot skipped), named by their path below SRC without the extension.
// Throws std::runtime_error naming the file or the reason (the runtime's size
// error for an image no sheet can take).
PackReport Pack(const PackOptions& options);

}  // namespace Tools::Content
