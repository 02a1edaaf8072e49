#include "stage/sprite-frame-store.h"

#include "stage/decoded-sprite-frames.h"
#include "stage/sprite-load-error.h"
#include "stage/sprite-png-decoder.h"

#include <lz4.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tuple>

namespace pellowmar {

namespace {

constexpr std::size_t scratchAlignment = 64;
const char* const incompleteMessage = "帧矩形未完整解码";

std::size_t boxBytes(const SpriteRect& box)
{
    return static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h) * 4;
}

} // namespace

bool SpriteSheetInfo::isPackable() const
{
    return format == QImage::Format_ARGB32 || format == QImage::Format_RGBA8888;
}

// Cuts frames out of the rows as they stream in. Runs on the loading thread
// before the store is shared, so it takes no locks.
class SpriteFramePacker {
public:
    SpriteFramePacker(SpriteFrameStore& store, std::int64_t sheetWidth, std::int64_t sheetHeight,
        const std::vector<SpriteRect>& rects)
        : store_(store)
    {
        sorted_ = rects;
        std::sort(sorted_.begin(), sorted_.end(),
            [](const SpriteRect& a, const SpriteRect& b) { return std::tie(a.y, a.x, a.w, a.h) < std::tie(b.y, b.x, b.w, b.h); });
        sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
        distinct_ = sorted_.size();
        // A rectangle that does not lie on the sheet can never be completed; it
        // is left out of the streaming and fails the store at the end.
        const auto off = std::remove_if(sorted_.begin(), sorted_.end(),
            [&](const SpriteRect& r) { return !r.liesOn(sheetWidth, sheetHeight); });
        unplaceable_ = off != sorted_.end();
        sorted_.erase(off, sorted_.end());
    }

    void onRow(std::uint32_t row, const std::uint8_t* bytes)
    {
        while (next_ < sorted_.size() && sorted_[next_].y == row) {
            const SpriteRect& r = sorted_[next_];
            pending_.push_back({r, takeBuffer(boxBytes(r))});
            ++next_;
        }
        for (Pending& p : pending_) {
            const std::size_t rowBytes = static_cast<std::size_t>(p.rect.w) * 4;
            std::memcpy(p.bytes.data() + static_cast<std::size_t>(row - p.rect.y) * rowBytes,
                bytes + static_cast<std::size_t>(p.rect.x) * 4, rowBytes);
        }
        auto done = std::stable_partition(pending_.begin(), pending_.end(),
            [row](const Pending& p) { return p.rect.y + p.rect.h != std::int64_t(row) + 1; });
        for (auto it = done; it != pending_.end(); ++it) {
            pack(*it);
            spare_.push_back(std::move(it->bytes));
        }
        pending_.erase(done, pending_.end());
    }

    void finish()
    {
        if (unplaceable_ || !pending_.empty() || next_ != sorted_.size() || store_.cells_.size() != distinct_)
            throw SpriteLoadError(incompleteMessage);
    }

private:
    struct Pending {
        SpriteRect rect;
        std::vector<std::uint8_t> bytes;
    };

    // Every row of a pending frame is copied in before the frame is packed, so
    // its buffer needs no clearing, and the buffers of packed frames serve the
    // frames that start later: a sheet of equal cells allocates one band of
    // buffers instead of one per frame.
    std::vector<std::uint8_t> takeBuffer(std::size_t size)
    {
        std::vector<std::uint8_t> buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        if (buffer.size() != size)
            buffer.resize(size);
        return buffer;
    }

    void pack(const Pending& frame)
    {
        const std::int64_t w = frame.rect.w;
        const std::int64_t h = frame.rect.h;
        // A pixel is empty only when all four bytes are zero: a transparent
        // pixel with colour is kept, exactly as stored.
        std::int64_t minX = w, minY = h, maxX = -1, maxY = -1;
        for (std::int64_t y = 0; y < h; ++y) {
            const std::uint8_t* line = frame.bytes.data() + static_cast<std::size_t>(y * w) * 4;
            std::int64_t first = -1, last = -1;
            for (std::int64_t x = 0; x < w; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, line + x * 4, 4);
                if (pixel != 0) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            if (first >= 0) {
                minX = std::min(minX, first);
                maxX = std::max(maxX, last);
                minY = std::min(minY, y);
                maxY = y;
            }
        }
        const SpriteRect box = maxX < 0 ? SpriteRect {0, 0, 1, 1} : SpriteRect {minX, minY, maxX - minX + 1, maxY - minY + 1};

        const std::size_t raw = boxBytes(box);
        rawBuffer_.resize(raw);
        const std::size_t boxRow = static_cast<std::size_t>(box.w) * 4;
        for (std::int64_t r = 0; r < box.h; ++r)
            std::memcpy(rawBuffer_.data() + static_cast<std::size_t>(r) * boxRow,
                frame.bytes.data() + (static_cast<std::size_t>((box.y + r) * w + box.x)) * 4, boxRow);

        // The output room is one byte short of the raw size: LZ4 then gives up
        // (returns 0) exactly when compressing would not make the cell smaller.
        int compressedSize = 0;
        if (raw > 1 && raw <= std::size_t(LZ4_MAX_INPUT_SIZE)) {
            compressBuffer_.resize(raw - 1);
            compressedSize = LZ4_compress_default(reinterpret_cast<const char*>(rawBuffer_.data()),
                reinterpret_cast<char*>(compressBuffer_.data()), static_cast<int>(raw), static_cast<int>(raw - 1));
        }
        const bool compressed = compressedSize > 0 && std::size_t(compressedSize) < raw;
        const std::uint8_t* stored = compressed ? compressBuffer_.data() : rawBuffer_.data();
        const std::size_t length = compressed ? std::size_t(compressedSize) : raw;

        auto& cells = store_.cells_;
        store_.indices_[frame.rect] = std::int64_t(cells.size());
        cells.push_back({frame.rect, box, std::int64_t(store_.pixels_.size()), std::int64_t(length), compressed});
        store_.pixels_.insert(store_.pixels_.end(), stored, stored + length);
    }

    SpriteFrameStore& store_;
    std::vector<SpriteRect> sorted_;
    std::size_t distinct_ = 0;
    bool unplaceable_ = false;
    std::size_t next_ = 0;
    std::vector<Pending> pending_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::vector<std::uint8_t> rawBuffer_;
    std::vector<std::uint8_t> compressBuffer_;
};

SpriteFrameStore::SpriteFrameStore()
    : identity_(Uuid::random())
    , pool_(SpritePixelPool::create())
{
}

SpriteFrameStore::~SpriteFrameStore()
{
    std::free(scratch_);
    DecodedSpriteFrames::shared().removeAll(identity_);
}

std::shared_ptr<SpriteFrameStore> SpriteFrameStore::create(const std::filesystem::path& sheet,
    const SpriteSheetInfo& info, const std::vector<SpriteRect>& rects)
{
    if (!info.isPackable())
        throw SpritePNGError::unsupported();
    std::shared_ptr<SpriteFrameStore> store(new SpriteFrameStore());
    {
        SpriteFramePacker packer(*store, info.width, info.height, rects);
        decodePNG(sheet, info.width, info.height,
            [&packer](std::uint32_t row, const std::uint8_t* bytes) { packer.onRow(row, bytes); });
        packer.finish();
    }
    store->pixels_.shrink_to_fit();

    std::size_t largest = 0;
    for (const Cell& cell : store->cells_)
        largest = std::max(largest, boxBytes(cell.box));
    store->scratchSize_ = largest < 2 ? 1 : largest;
    const std::size_t rounded = (store->scratchSize_ + scratchAlignment - 1) / scratchAlignment * scratchAlignment;
    store->scratch_ = static_cast<std::uint8_t*>(std::aligned_alloc(scratchAlignment, rounded));
    if (!store->scratch_)
        throw std::bad_alloc();
    return store;
}

QImage SpriteFrameStore::image(std::int64_t index) const
{
    const std::lock_guard guard(lock_);
    if (index < 0 || index >= std::int64_t(cells_.size()))
        return {};
    DecodedSpriteFrames& cache = DecodedSpriteFrames::shared();
    const DecodedSpriteFrames::Key key {identity_, index};
    if (auto hit = cache.image(key))
        return *hit;

    const Cell& cell = cells_[static_cast<std::size_t>(index)];
    const std::size_t frameBytes = boxBytes(cell.rect);
    const std::size_t stored = boxBytes(cell.box);
    if (cell.box.x < 0 || cell.box.y < 0 || cell.box.x + cell.box.w > cell.rect.w || cell.box.y + cell.box.h > cell.rect.h
        || cell.offset < 0 || cell.length < 0 || std::size_t(cell.offset + cell.length) > pixels_.size())
        return {};

    std::unique_ptr<SpritePixelLease> lease = pool_->lease(frameBytes);
    std::memset(lease->pointer(), 0, frameBytes);
    const std::uint8_t* source = pixels_.data() + cell.offset;
    if (cell.compressed) {
        if (stored > scratchSize_)
            return {};
        const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(scratch_),
            static_cast<int>(cell.length), static_cast<int>(scratchSize_));
        if (produced < 0 || std::size_t(produced) != stored)
            return {};
        source = scratch_;
    } else if (std::size_t(cell.length) != stored) {
        return {};
    }
    const std::size_t boxRow = static_cast<std::size_t>(cell.box.w) * 4;
    for (std::int64_t r = 0; r < cell.box.h; ++r)
        std::memcpy(lease->pointer() + static_cast<std::size_t>((cell.box.y + r) * cell.rect.w + cell.box.x) * 4,
            source + static_cast<std::size_t>(r) * boxRow, boxRow);

    // The image reads the leased buffer in place; when its last copy goes, the
    // cleanup ends the lease and the buffer returns to the pool.
    SpritePixelLease* owner = lease.get();
    QImage image(static_cast<const uchar*>(owner->pointer()), int(cell.rect.w), int(cell.rect.h),
        qsizetype(cell.rect.w) * 4, QImage::Format_RGBA8888,
        [](void* info) { delete static_cast<SpritePixelLease*>(info); }, owner);
    if (image.isNull())
        return {};
    lease.release();
    cache.insert(image, key);
    return image;
}

} // namespace pellowmar
