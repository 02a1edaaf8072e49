/*
 * Reads a captured widget window by cropping it at each content inset, decoding each crop's code
 * strip and, when references are given, scoring the crop against the reference for the decoded
 * slot. readCrop chains tileCrop, tileLuminance over the decode bands only, then the strict
 * decoder before the lenient one. Both decoders end in checkSlotBits, which holds the marker and
 * complement rules. readSlot and identify both loop over tileContentInsets and differ only in how
 * they rank readings.
 */
#include "detection/tile-reading.h"

#include "stage/scene-assets.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellowmar {

namespace {

    // The strict decoder reads all sixteen cells; the lenient one reads only the last twelve.
    constexpr int cellCount = 16;

    // Sample windows of the strip for one orientation, rows from the top. The
    // mirrored bands are the upright ones reflected about the buffer's middle.
    struct Orientation {
        int upperFirstRow;
        int lowerFirstRow;
    };
    constexpr Orientation upright {473, 480};
    constexpr Orientation mirrored {34, 27};

    // Rows sampled by the lenient decode: the mirrored image first, then upright.
    constexpr std::array<int, 2> lenientRows {33, 478};

    // Everything either decoder looks at.
    const std::initializer_list<RowBand> decodeBands {{27, 38}, {473, 484}};

    // Cell i covers columns 387+6i to 390+6i (cell 0: 387–390, cell 15: 477–480), four columns by
    // five rows per band, so each sum holds 20 samples and the contrast is upper mean minus lower
    // mean.
    std::array<double, cellCount> cellContrasts(const TileLuminance& lum, Orientation o)
    {
        std::array<double, cellCount> contrasts {};
        for (int i = 0; i < cellCount; ++i) {
            double upper = 0;
            double lower = 0;
            for (int c = 387 + 6 * i; c <= 390 + 6 * i; ++c) {
                for (int r = 0; r < 5; ++r) {
                    upper += lum.at(o.upperFirstRow + r, c);
                    lower += lum.at(o.lowerFirstRow + r, c);
                }
            }
            contrasts[i] = upper / 20 - lower / 20;
        }
        return contrasts;
    }

    // Any cell below 8 in magnitude rejects the orientation, as do two or more cells between 8 and
    // 10; one marginal cell is tolerated. Positive contrast is a 1, and strip bits 0–3 must read
    // 0,1,0,0.
    std::optional<int> decodeOrientation(const TileLuminance& lum, Orientation o)
    {
        const auto contrasts = cellContrasts(lum, o);
        int marginal = 0;
        for (double contrast : contrasts) {
            const double magnitude = std::abs(contrast);
            if (magnitude < 8)
                return std::nullopt;
            if (magnitude < 10)
                ++marginal;
        }
        if (marginal > 1)
            return std::nullopt;
        std::array<int, cellCount> bits {};
        for (int i = 0; i < cellCount; ++i)
            bits[i] = contrasts[i] > 0 ? 1 : 0;
        if (bits[0] != 0 || bits[1] != 1 || bits[2] != 0 || bits[3] != 0)
            return std::nullopt;
        std::array<int, 12> rest {};
        std::copy(bits.begin() + 4, bits.end(), rest.begin());
        return checkSlotBits(rest);
    }

    enum class Decoding { none, strict, lenient };

    struct CropReading {
        Decoding decoding = Decoding::none;
        int slot = 0;
        QImage crop;
    };

    // An impossible crop gives the default reading with no decoding. The crop is kept only when
    // keepCrop is set and a slot was read, because only identify with references takes a signature
    // from it.
    CropReading readCrop(const QImage& window, Size windowSize, double inset, bool keepCrop)
    {
        const std::optional<QRect> rect = tileCrop(window, windowSize, inset);
        if (!rect)
            return {};
        QImage crop = window.copy(*rect);
        const TileLuminance lum = tileLuminance(crop, std::nullopt, decodeBands);
        CropReading reading;
        if (const auto slot = decodeSlotCode(lum)) {
            reading.decoding = Decoding::strict;
            reading.slot = *slot;
        } else if (const auto lenient = decodeSlotCodeLeniently(lum)) {
            reading.decoding = Decoding::lenient;
            reading.slot = *lenient;
        }
        if (keepCrop && reading.decoding != Decoding::none)
            reading.crop = std::move(crop);
        return reading;
    }

} // namespace

// Example for slot 5: bits[4..7] read 1,0,1,0 (least significant first, 1+4) and bits[8..11] must
// read 0,1,0,1; a slot bit equal to its complement rejects, as does a value from 9 to 15.
std::optional<int> checkSlotBits(const std::array<int, 12>& bits)
{
    // bits[0..3] are strip bits 4-7, bits[4..7] the slot, bits[8..11] its complement.
    if (bits[0] != 1 || bits[1] != 0 || bits[2] != 1 || bits[3] != 1)
        return std::nullopt;
    int slot = 0;
    for (int k = 0; k < 4; ++k) {
        if (bits[4 + k] == bits[8 + k])
            return std::nullopt;
        slot += bits[4 + k] << k;
    }
    if (slot > 8)
        return std::nullopt;
    return slot;
}

// The mirrored bands are consulted only when the upright reading fails any check.
std::optional<int> decodeSlotCode(const TileLuminance& luminance)
{
    if (auto slot = decodeOrientation(luminance, upright))
        return slot;
    return decodeOrientation(luminance, mirrored);
}

// Column 413+6k lies inside strict cell k+4 (columns 411+6k to 414+6k), so the samples begin at
// strip bit 4. A row whose spread is 65 or less is skipped; otherwise a sample above the midpoint
// is a 1, e.g. values from 40 to 200 split at 120.
std::optional<int> decodeSlotCodeLeniently(const TileLuminance& luminance)
{
    for (int row : lenientRows) {
        std::array<double, 12> values {};
        for (int k = 0; k < 12; ++k)
            values[k] = luminance.at(row, 413 + 6 * k);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        if (*high - *low <= 65)
            continue;
        const double middle = (*high + *low) / 2;
        std::array<int, 12> bits {};
        for (int k = 0; k < 12; ++k)
            bits[k] = values[k] > middle ? 1 : 0;
        if (auto slot = checkSlotBits(bits))
            return slot;
    }
    return std::nullopt;
}

// Reads rows 12–57 and columns 6–57, 46 x 52 = 2392 values; the painter's block closes first so
// painting has finished. A norm at or below 0.001 gives all zeros, which then scores 0 against any
// signature.
TileSignature tileSignature(const QImage& image, const std::optional<QColor>& background)
{
    constexpr int side = signatureSide;
    QImage buffer(side, side, tileBufferFormat);
    buffer.fill(Qt::transparent);
    {
        QPainter painter(&buffer);
        if (background)
            painter.fillRect(QRect(0, 0, side, side), *background);
        if (!image.isNull())
            painter.drawImage(QPoint(0, 0), signatureSample(image));
    }
    TileSignature values;
    values.reserve(46 * 52);
    for (int row = 12; row <= 57; ++row) {
        for (int column = 6; column <= 57; ++column)
            values.push_back(pixelLuminance(buffer, column, row));
    }
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double norm = 0;
    for (double& v : values) {
        v -= mean;
        norm += v * v;
    }
    norm = std::sqrt(norm);
    for (double& v : values)
        v = norm > 0.001 ? v / norm : 0;
    return values;
}

// For two unit-length signatures this is their cosine similarity, from -1 to 1; unequal sizes
// compare only the common prefix.
double signatureSimilarity(const TileSignature& a, const TileSignature& b)
{
    const size_t n = std::min(a.size(), b.size());
    double dot = 0;
    for (size_t i = 0; i < n; ++i)
        dot += a[i] * b[i];
    return dot;
}

// References are painted over widgetContainerColor, the same background identify paints crops
// over.
std::optional<ReferenceSignatures> referenceSignatures(const std::optional<ReferenceTiles>& tiles)
{
    if (!tiles)
        return std::nullopt;
    ReferenceSignatures signatures;
    for (const auto& [slot, image] : *tiles)
        signatures[slot] = tileSignature(image, widgetContainerColor());
    return signatures;
}

// px and py are image pixels per point. Example: a 110-pixel image of a 100-point window at inset
// 4 gives edges 4.4 and 105.6, widened to columns 4 to 106. An inset reaching the middle, such as
// 4 on an 8-point window, gives nothing.
std::optional<QRect> tileCrop(const QImage& window, Size windowSize, double inset)
{
    if (window.isNull() || !(windowSize.width > 0) || !(windowSize.height > 0))
        return std::nullopt;
    const double px = window.width() / windowSize.width;
    const double py = window.height() / windowSize.height;
    // Fractional edges are widened to whole pixels, as an image crop does.
    const double left = px * inset;
    const double top = py * inset;
    const double right = window.width() - px * inset;
    const double bottom = window.height() - py * inset;
    if (!(right > left) || !(bottom > top))
        return std::nullopt;
    const int x0 = std::max(static_cast<int>(std::floor(left)), 0);
    const int y0 = std::max(static_cast<int>(std::floor(top)), 0);
    const int x1 = std::min(static_cast<int>(std::ceil(right)), window.width());
    const int y1 = std::min(static_cast<int>(std::ceil(bottom)), window.height());
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// A strict reading returns at once while a lenient one is only remembered, so a later strict
// reading still beats an earlier lenient one.
std::optional<SlotReading> readSlot(const QImage& window, Size windowSize)
{
    std::optional<SlotReading> lenient;
    for (double inset : tileContentInsets) {
        const CropReading reading = readCrop(window, windowSize, inset, false);
        if (reading.decoding == Decoding::strict)
            return SlotReading {reading.slot, inset};
        if (reading.decoding == Decoding::lenient && !lenient)
            lenient = SlotReading {reading.slot, inset};
    }
    return lenient;
}

// Without references every score is 1, so the first decoding inset of each kind is kept. With
// references, a slot lacking a reference or scoring below signatureThreshold is dropped; the
// negated test also drops NaN. The default result has notFound true.
TileIdentification identify(const QImage& window, const std::optional<ReferenceSignatures>& references,
    double width, double height)
{
    std::optional<TileIdentification> bestStrict;
    std::optional<TileIdentification> bestLenient;
    for (double inset : tileContentInsets) {
        const CropReading reading = readCrop(window, Size {width, height}, inset, references.has_value());
        if (reading.decoding == Decoding::none)
            continue;
        double score = 1;
        if (references) {
            const auto reference = references->find(reading.slot);
            if (reference == references->end())
                continue;
            score = signatureSimilarity(tileSignature(reading.crop, widgetContainerColor()), reference->second);
            if (!(score >= signatureThreshold))
                continue;
        }
        auto& best = reading.decoding == Decoding::strict ? bestStrict : bestLenient;
        // Insets are tried in ascending order, so only a higher score replaces.
        if (!best || score > best->score)
            best = TileIdentification {reading.slot, score, inset, false};
    }
    if (bestStrict)
        return *bestStrict;
    if (bestLenient)
        return *bestLenient;
    return {};
}

} // namespace pellowmar
