#pragma once
// The frames of one sprite sheet, kept compact. A sheet can be far larger than
// the frames on screen, and the app runs for days, so the sheet is never held
// whole: its rows stream out of the PNG decoder and each frame is cut out band
// by band as its rows arrive, every band trimmed to the box of its non-empty
// pixels and compressed with LZ4 when that makes it smaller. A pending frame
// so holds one band of rows, not all of them, and loading a large sheet needs
// little more memory than its stored cells. A frame becomes an image only when
// it is drawn; rebuilt images are shared through the process-wide
// decoded-frame cache.
#include "base/uuid.h"
#include "stage/sprite-cell-bytes.h"
#include "stage/sprite-folder.h"
#include "stage/sprite-pixel-pool.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pellowmar {

// What the platform decoder tells of a sheet without decoding its pixels.
struct SpriteSheetInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    QImage::Format format = QImage::Format_Invalid;

    // Only sheets of 8-bit components, 32 bits per pixel and straight alpha
    // can be packed; the packed frames keep exactly the stored bytes.
    bool isPackable() const;
};

class SpriteFrameStore {
public:
    // A band holds as many whole rows of a frame as fit in this many bytes,
    // and at least one.
    static constexpr std::size_t bandBytes = 256 * 1024;

    // One band of a frame's rows that holds non-empty pixels.
    struct Band {
        SpriteRect box;          // the stored pixels, relative to the frame's top-left corner
        std::int64_t offset = 0; // where the stored bytes start in the store's bytes
        std::int64_t length = 0; // how many bytes are stored
        bool compressed = false; // one LZ4 block, else the raw box bytes (RGBA rows)
    };

    struct Cell {
        SpriteRect rect; // the frame on the sheet; w and h are the frame image's size
        // The box of all non-empty pixels, relative to the frame's top-left
        // corner; (0, 0, 1, 1) for a frame without any.
        SpriteRect box;
        std::int64_t firstBand = 0; // the cell's bands, top to bottom, in bands()
        std::int64_t bandCount = 0;
    };

    // Streams the sheet at `sheet` once and packs every distinct rectangle.
    // Throws SpritePNGError::unsupported, before reading the file, when the
    // sheet's format cannot be packed; passes on every error of the PNG
    // decoder; throws SpriteLoadError "帧矩形未完整解码" when the rows did not
    // complete every rectangle.
    static std::shared_ptr<SpriteFrameStore> create(const std::filesystem::path& sheet, const SpriteSheetInfo& info,
        const std::vector<SpriteRect>& rects);

    ~SpriteFrameStore();
    SpriteFrameStore(const SpriteFrameStore&) = delete;
    SpriteFrameStore& operator=(const SpriteFrameStore&) = delete;

    // The frame image of a cell (RGBA, straight alpha, the cell's rect size).
    // Safe from any thread. A cell index outside the store, or a cell that no
    // longer rebuilds, gives a null image rather than stopping the program.
    QImage image(std::int64_t index) const;

    const Uuid& identity() const { return identity_; }
    const std::vector<Cell>& cells() const { return cells_; }
    const std::vector<Band>& bands() const { return bands_; }
    const std::map<SpriteRect, std::int64_t>& indices() const { return indices_; }
    std::size_t storedBytes() const { return bytes_.size(); }
    // The largest band box in bytes: every decompression goes there.
    std::size_t scratchSize() const { return scratchSize_; }
    const std::shared_ptr<SpritePixelPool>& pool() const { return pool_; }

private:
    SpriteFrameStore();
    friend class SpriteFramePacker;

    const Uuid identity_;
    // Held for the whole of every frame rebuild; under it the decoded-frame
    // cache's lock and the pixel pool's lock may be taken, never the reverse.
    mutable std::mutex lock_;
    std::shared_ptr<SpritePixelPool> pool_;
    SpriteCellBytes bytes_;
    std::uint8_t* scratch_ = nullptr; // guarded by lock_
    std::size_t scratchSize_ = 1;
    std::vector<Cell> cells_;
    std::vector<Band> bands_;
    std::map<SpriteRect, std::int64_t> indices_;
};

} // namespace pellowmar
