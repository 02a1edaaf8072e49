#include "stage/sprite-frame-store.h"

#include "base/work-cancellation.h"
#include "stage/decoded-sprite-frames.h"
#include "stage/sprite-load-error.h"
#include "stage/sprite-png-decoder.h"

#include <lz4.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <tuple>
#include <utility>

namespace pellowmar {

namespace {

constexpr std::size_t scratchAlignment = 64;
const char* const incompleteMessage = "帧矩形未完整解码";
// The decoder refuses wider sheets, so one row of a frame always fits a slab,
// and so does a band.
constexpr std::size_t widestRowBytes = std::size_t(32768) * 4;
static_assert(SpriteFrameStore::bandBytes <= SpriteCellBytes::slabSize);
static_assert(widestRowBytes <= SpriteCellBytes::slabSize);

std::size_t boxBytes(const SpriteRect& box)
{
    return static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h) * 4;
}

bool isEmptyPixel(const std::uint8_t* row, std::int64_t x)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, row + x * 4, 4);
    return pixel == 0;
}

// The columns of the first and last non-empty pixel of a row, or none. A pixel
// is empty only when all four bytes are 0: a transparent pixel with colour is
// kept, exactly as stored.
std::optional<std::pair<std::int64_t, std::int64_t>> inkSpan(const std::uint8_t* row, std::int64_t width)
{
    std::int64_t first = 0;
    while (first < width && isEmptyPixel(row, first))
        ++first;
    if (first == width)
        return std::nullopt;
    std::int64_t last = width - 1;
    while (isEmptyPixel(row, last))
        --last;
    return std::pair {first, last};
}

// A box that grows to take in rows and columns; empty at first.
struct InkBox {
    std::int64_t minX = std::numeric_limits<std::int64_t>::max();
    std::int64_t maxX = -1;
    std::int64_t minY = -1;
    std::int64_t maxY = -1;

    bool isEmpty() const { return maxX < 0; }
    void add(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
    {
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x1);
        if (minY < 0)
            minY = y0;
        maxY = y1;
    }
    SpriteRect rect() const { return {minX, minY, maxX - minX + 1, maxY - minY + 1}; }
};

} // namespace

bool SpriteSheetInfo::isPackable() const
{
    return format == QImage::Format_ARGB32 || format == QImage::Format_RGBA8888;
}

// Cuts frames out of the rows as they stream in, band by band. Runs on the
// loading thread before the store is shared, so it takes no locks.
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
            const std::size_t rowBytes = static_cast<std::size_t>(r.w) * 4;
            const std::int64_t bandRows
                = std::min<std::int64_t>(r.h, std::max<std::int64_t>(1, std::int64_t(SpriteFrameStore::bandBytes / rowBytes)));
            Pending frame;
            frame.rect = r;
            frame.bandRows = bandRows;
            frame.band = takeBuffer(rowBytes * static_cast<std::size_t>(bandRows));
            pending_.push_back(std::move(frame));
            ++next_;
        }
        for (Pending& p : pending_) {
            const std::size_t rowBytes = static_cast<std::size_t>(p.rect.w) * 4;
            std::uint8_t* line = p.band.data() + static_cast<std::size_t>(p.filled) * rowBytes;
            std::memcpy(line, bytes + static_cast<std::size_t>(p.rect.x) * 4, rowBytes);
            if (const auto span = inkSpan(line, p.rect.w))
                p.bandInk.add(span->first, span->second, p.filled, p.filled);
            ++p.filled;
            if (p.filled == p.bandRows || p.rect.y + p.rect.h == std::int64_t(row) + 1)
                storeBand(p);
        }
        auto done = std::stable_partition(pending_.begin(), pending_.end(),
            [row](const Pending& p) { return p.rect.y + p.rect.h != std::int64_t(row) + 1; });
        for (auto it = done; it != pending_.end(); ++it) {
            addCell(*it);
            spare_.push_back(std::move(it->band));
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
        std::int64_t bandRows = 1;
        // The rows of the current band, as they arrived.
        std::vector<std::uint8_t> band;
        std::int64_t bandStart = 0; // the frame row of the band's first row
        std::int64_t filled = 0;    // rows of the band copied in
        InkBox bandInk;             // in band rows
        InkBox frameInk;            // in frame rows
        std::vector<SpriteFrameStore::Band> bands;
    };

    // Every row of a band is copied in before the band is stored, so a buffer
    // needs no clearing, and the buffers of finished frames serve the frames
    // that start later: a sheet of equal cells allocates one row of buffers.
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

    // Trims the band to its ink, compresses it when that makes it smaller and
    // appends it to the store's bytes; a band without ink stores nothing.
    void storeBand(Pending& p)
    {
        const InkBox ink = p.bandInk;
        const std::int64_t start = p.bandStart;
        p.bandStart += p.filled;
        p.filled = 0;
        p.bandInk = {};
        if (ink.isEmpty())
            return;

        const SpriteRect box = ink.rect();
        const std::size_t rowBytes = static_cast<std::size_t>(p.rect.w) * 4;
        const std::size_t raw = boxBytes(box);
        const std::uint8_t* rows = p.band.data() + static_cast<std::size_t>(box.y) * rowBytes;
        // Rows as wide as the frame already lie one after another.
        if (box.w != p.rect.w) {
            rawBuffer_.resize(raw);
            const std::size_t boxRow = static_cast<std::size_t>(box.w) * 4;
            for (std::int64_t r = 0; r < box.h; ++r)
                std::memcpy(rawBuffer_.data() + static_cast<std::size_t>(r) * boxRow,
                    rows + static_cast<std::size_t>(r) * rowBytes + static_cast<std::size_t>(box.x) * 4, boxRow);
            rows = rawBuffer_.data();
        }

        // The output room is one byte short of the raw size: LZ4 then gives up
        // (returns 0) exactly when compressing would not make the band smaller.
        int compressedSize = 0;
        if (raw > 1) {
            compressBuffer_.resize(raw - 1);
            compressedSize = LZ4_compress_default(reinterpret_cast<const char*>(rows),
                reinterpret_cast<char*>(compressBuffer_.data()), static_cast<int>(raw), static_cast<int>(raw - 1));
        }
        const bool compressed = compressedSize > 0 && std::size_t(compressedSize) < raw;
        const std::uint8_t* stored = compressed ? compressBuffer_.data() : rows;
        const std::size_t length = compressed ? std::size_t(compressedSize) : raw;

        const SpriteRect inFrame {box.x, start + box.y, box.w, box.h};
        const std::int64_t offset = store_.bytes_.append(stored, length);
        p.bands.push_back({inFrame, offset, std::int64_t(length), compressed});
        p.frameInk.add(inFrame.x, inFrame.x + inFrame.w - 1, inFrame.y, inFrame.y + inFrame.h - 1);
    }

    void addCell(const Pending& p)
    {
        auto& cells = store_.cells_;
        auto& bands = store_.bands_;
        SpriteFrameStore::Cell cell;
        cell.rect = p.rect;
        // A frame without any non-empty pixel keeps its top-left pixel's box,
        // with nothing stored: it rebuilds to zeros.
        cell.box = p.frameInk.isEmpty() ? SpriteRect {0, 0, 1, 1} : p.frameInk.rect();
        cell.firstBand = std::int64_t(bands.size());
        cell.bandCount = std::int64_t(p.bands.size());
        bands.insert(bands.end(), p.bands.begin(), p.bands.end());
        store_.indices_[p.rect] = std::int64_t(cells.size());
        cells.push_back(cell);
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
        // A sheet within its budget still takes seconds to stream: the work
        // stops between rows once nobody waits for it.
        decodePNG(sheet, info.width, info.height, [&packer](std::uint32_t row, const std::uint8_t* bytes) {
            if (row % 16 == 0)
                throwIfWorkCancelled();
            packer.onRow(row, bytes);
        });
        packer.finish();
    }
    store->bytes_.finish();
    store->bands_.shrink_to_fit();

    std::size_t largest = 0;
    for (const Band& band : store->bands_)
        largest = std::max(largest, boxBytes(band.box));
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
    if (cell.firstBand < 0 || cell.bandCount < 0 || cell.firstBand + cell.bandCount > std::int64_t(bands_.size()))
        return {};
    const std::size_t frameBytes = boxBytes(cell.rect);
    const std::size_t rowBytes = static_cast<std::size_t>(cell.rect.w) * 4;

    std::unique_ptr<SpritePixelLease> lease = pool_->lease(frameBytes);
    std::uint8_t* frame = lease->pointer();
    std::memset(frame, 0, frameBytes);
    for (std::int64_t b = cell.firstBand; b < cell.firstBand + cell.bandCount; ++b) {
        const Band& band = bands_[static_cast<std::size_t>(b)];
        const SpriteRect& box = band.box;
        if (box.x < 0 || box.y < 0 || box.w < 1 || box.h < 1 || box.x + box.w > cell.rect.w
            || box.y + box.h > cell.rect.h)
            return {};
        const std::uint8_t* source = bytes_.piece(band.offset, band.length);
        const std::size_t stored = boxBytes(box);
        if (!source)
            return {};
        std::uint8_t* rows = frame + static_cast<std::size_t>(box.y) * rowBytes;
        const bool fullWidth = box.w == cell.rect.w;
        if (band.compressed) {
            // Rows as wide as the frame decompress straight into place.
            std::uint8_t* target = fullWidth ? rows : scratch_;
            if (!fullWidth && stored > scratchSize_)
                return {};
            const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(source),
                reinterpret_cast<char*>(target), static_cast<int>(band.length), static_cast<int>(stored));
            if (produced < 0 || std::size_t(produced) != stored)
                return {};
            if (fullWidth)
                continue;
            source = scratch_;
        } else if (std::size_t(band.length) != stored) {
            return {};
        }
        const std::size_t boxRow = static_cast<std::size_t>(box.w) * 4;
        for (std::int64_t r = 0; r < box.h; ++r)
            std::memcpy(rows + static_cast<std::size_t>(r) * rowBytes + static_cast<std::size_t>(box.x) * 4,
                source + static_cast<std::size_t>(r) * boxRow, boxRow);
    }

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
