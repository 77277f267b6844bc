/*
 * Turns a folder of images into sheet files on disk. Pack collects the image paths, decodes each
 * into a texture, hands the whole set to NewAssetPacker and writes one PNG and one JSON layout per
 * sheet, adding up the fill as it goes. Decoding and packing finish before the output folder is
 * touched, so a bad image leaves the sheets of an earlier run as they were. Fits is used only once
 * packing has failed, to find out which image to blame.
 */
#include "tools/content/ContentPack.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/AssetTypes.h"
#include "game/NewAssetPacker.h"
#include "game/RectanglePacker.h"
#include "tools/content/ContentBuild.h"

namespace fs = std::filesystem;

namespace Tools::Content {

namespace {

// The extension is lowered on a copy before comparing, so "A.PNG" counts as an image too. The
// lambda takes unsigned char because std::tolower is undefined for negative char values.
bool IsImage(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga";
}

// Expects the path relative to the source folder: a dot folder above the source must not hide
// everything in it. Folder parts count as well as the file name, so "a/.cache/b.png" is hidden.
bool Hidden(const fs::path& relative) {
    for (const auto& part : relative)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

// Whether an empty sheet of `size` takes a texture of w × h with the packer's padding.
bool Fits(int w, int h, int size) {
    // A throwaway packer holding this one rectangle; a result of 1 means it was placed.
    Game::RectanglePacker packer(size, size, NewAssetPacker::padding);
    packer.InsertRectangle(w, h, 0);
    return packer.PackRectangles() == 1;
}

}  // namespace

PackReport Pack(const PackOptions& options) {
    if (options.sheetSize != 2048 && options.sheetSize != 4096)
        throw std::runtime_error("the sheet size is 2048 or 4096");
    if (!fs::is_directory(options.source))
        throw std::runtime_error(options.source.string() + " is not a folder");

    // OUT may lie below SRC; the sheets of an earlier run are not images to pack.
    std::error_code outEc;
    // Made absolute and resolved as far as it exists, because the output folder may not be there
    // yet and the comparison below works on path text alone.
    const fs::path out = fs::weakly_canonical(fs::absolute(options.output), outEc);
    auto inOutput = [&](const fs::path& file) {
        std::error_code ec;
        // With out at /p/out, /p/out/data0.png becomes "data0.png" and is left out, while
        // /p/img/a.png becomes "../img/a.png" and is kept. If either path could not be resolved,
        // the file is kept.
        const fs::path rel = fs::weakly_canonical(file, ec).lexically_relative(out);
        return !outEc && !ec && !rel.empty() && *rel.begin() != "..";
    };
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(options.source))
        if (entry.is_regular_file() && IsImage(entry.path()) &&
            !Hidden(entry.path().lexically_relative(options.source)) && !inOutput(entry.path()))
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting hands the packer the same sequence for the
    // same files on each run.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("no images below " + options.source.string());

    std::vector<PackTexture> items;
    // Runs parallel to items: itemFiles[i] is the file behind items[i], which the error text below
    // needs. Push to both or neither.
    std::vector<fs::path> itemFiles;
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
        std::string error;
        fs::path name = file.lexically_relative(options.source);
        name.replace_extension();
        auto texture = Engine::Texture2D::FromImage(name.generic_string(), bytes, &error);
        if (!texture) throw std::runtime_error(file.string() + ": " + error);
        items.push_back({std::move(texture), name.generic_string()});
        itemFiles.push_back(file);
    }

    std::vector<PackedSheet> sheets;
    try {
        sheets = NewAssetPacker::PackSheets(items, options.sheetSize, "sheet");
    } catch (const std::length_error& e) {
        // The runtime's text, with the image and what would take it.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& t = *items[i].texture;
            if (Fits(t.Width(), t.Height(), options.sheetSize)) continue;
            // The first image that cannot fit even on an empty sheet is named, with its size and
            // the padding that counts against it.
            std::string why = itemFiles[i].string() + " (" + std::to_string(t.Width()) + "x" +
                              std::to_string(t.Height()) + ") does not fit on a " +
                              std::to_string(options.sheetSize) + " sheet with its " +
                              std::to_string(NewAssetPacker::padding) + " px padding";
            // The hint appears only when the larger size would really take this image.
            if (options.sheetSize < 4096 && Fits(t.Width(), t.Height(), 4096))
                why += " (--size 4096 takes it)";
            throw std::runtime_error(why + ": " + e.what());
        }
        // Each image fits by itself, so none can be blamed and the packer's own text is passed on.
        throw std::runtime_error(e.what());
    }

    std::error_code dirEc;
    fs::create_directories(options.output, dirEc);
    if (dirEc || !fs::is_directory(options.output))
        throw std::runtime_error("cannot create the output folder " + options.output.string() +
                                 (dirEc ? ": " + dirEc.message() : ": not a folder"));
    // Sheets of an earlier run past this run's count would be taken for this run's.
    for (std::size_t n = sheets.size();; ++n) {
        // If an earlier run left data0 to data4 and this one has 3 sheets, n = 3 and n = 4 are
        // removed and n = 5, where nothing is found, ends the loop.
        const fs::path base = options.output / ("data" + std::to_string(n));
        std::error_code ec;
        const bool png = fs::remove(base.string() + ".png", ec);
        // Removed whether or not the PNG was there, so a number with only one of its two files
        // left still goes and the loop carries on.
        const bool json = fs::remove(base.string() + ".json", ec);
        if (!png && !json) break;
    }
    PackReport report;
    std::int64_t used = 0, total = 0;
    for (std::size_t n = 0; n < sheets.size(); ++n) {
        const auto& sheet = sheets[n];
        const fs::path base = options.output / ("data" + std::to_string(n));
        const auto png = sheet.texture->EncodeToPNG();
        WriteFileAtomic(base.string() + ".png", png);
        const std::string json = sheet.layout.ToJson();
        WriteFileAtomic(base.string() + ".json", std::vector<std::uint8_t>(json.begin(), json.end()));

        std::int64_t area = 0;
        for (const auto& a : sheet.layout.assets)
            area += static_cast<std::int64_t>(a.width) * a.height;
        // Widened before multiplying, and summed in 64 bits: 128 sheets of 4096 x 4096 already
        // exceed a 32-bit int.
        const std::int64_t sheetArea = static_cast<std::int64_t>(options.sheetSize) * options.sheetSize;
        // Four 512 x 512 textures on a 2048 sheet give 1048576 / 4194304 = 0.25.
        report.sheets.push_back({base.string() + ".png", static_cast<int>(sheet.layout.assets.size()),
                                 static_cast<double>(area) / static_cast<double>(sheetArea)});
        report.textures += static_cast<int>(sheet.layout.assets.size());
        used += area;
        total += sheetArea;
    }
    report.occupancy = total > 0 ? static_cast<double>(used) / static_cast<double>(total) : 0;
    return report;
}

}  // namespace Tools::Content
