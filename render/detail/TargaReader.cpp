/*
 * Decodes TGA pictures from a byte callback into rows the caller supplies. readLayout checks the
 * 18 header bytes against the file size. decode skips the header and image id through a buffered
 * ByteSource, reads the colour map, then streams the pixels plain or in run-length packets. Each
 * stored pixel goes through PixelMeaning, which turns a grey value, map index or direct colour
 * into BGRA. PixelPlacer then writes it into the row the callback gives, flipping for bottom-up or
 * right-to-left files. Decoding stops once width × height pixels are placed, and any short read
 * makes decode return false.
 */
#include "render/detail/TargaReader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace pm::detail {

namespace {

// Image types 1 to 3; their run-length forms add 8.
constexpr int kColourMapped = 1;
constexpr int kTrueColour = 2;
constexpr int kGrey = 3;
constexpr int kRunLengthFlag = 8;
// Bits of header byte 17, the image descriptor.
constexpr std::uint8_t kRightToLeftBit = 0x10;
constexpr std::uint8_t kTopDownBit = 0x20;
// Top bit of a run-length packet header: set for one repeated pixel, clear for literal pixels.
constexpr std::uint8_t kRunPacketBit = 0x80;

using Bgra = std::array<std::uint8_t, 4>;

// Buffered reading over the caller's byte source.
class ByteSource {
public:
    // Only a reference to the callback is held, so the callback must outlive this object.
    explicit ByteSource(const TargaReader::ReadBytes& read) : m_read(read) {}

    // Copies count bytes, refilling the buffer whenever it empties. Returns false as soon as the
    // callback reports the end, possibly with part of out already filled.
    bool take(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            if (m_next == m_end && !refill()) {
                return false;
            }
            const std::size_t n = std::min(count, m_end - m_next);
            std::copy_n(m_buffer.data() + m_next, n, out);
            m_next += n;
            out += n;
            count -= n;
        }
        return true;
    }

    bool skip(std::size_t count) {
        // Skipping reads through a 256-byte sink, so it fails the way take does when the data end
        // early.
        std::array<std::uint8_t, 256> sink{};
        while (count > 0) {
            const std::size_t n = std::min(count, sink.size());
            if (!take(sink.data(), n)) {
                return false;
            }
            count -= n;
        }
        return true;
    }

private:
    bool refill() {
        m_next = 0;
        // A callback that claims more bytes than the buffer holds is capped at the buffer size, so
        // m_end never points past it. A return of 0 ends the data.
        m_end = m_read(m_buffer.data(), m_buffer.size());
        m_end = std::min(m_end, m_buffer.size());
        return m_end > 0;
    }

    const TargaReader::ReadBytes& m_read;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(64 * 1024);
    std::size_t m_next = 0;
    std::size_t m_end = 0;
};

// Scales 0..31 to 0..255 with truncation: 31 gives 255 and 16 gives 131.
std::uint8_t fiveToEight(unsigned v) {
    return static_cast<std::uint8_t>((v & 31u) * 255u / 31u);
}

// A 15- or 16-bit pixel is 5 bits each of red, green and blue, little-endian; the top bit (an
// attribute some writers use as alpha, most leave unset) is not trusted as transparency.
Bgra fromFiveBits(const std::uint8_t* p) {
    // Bits 0 to 4 are blue, 5 to 9 green and 10 to 14 red, returned in B, G, R order with full
    // alpha.
    const unsigned v = p[0] | static_cast<unsigned>(p[1]) << 8;
    return {fiveToEight(v), fiveToEight(v >> 5), fiveToEight(v >> 10), 255};
}

Bgra fromBytes(const std::uint8_t* p, int bits) {
    // 15- and 16-bit values are five-bit colour and 24-bit ones B, G, R with alpha 255. Any other
    // size reads four bytes, keeping the stored alpha.
    switch (bits) {
        case 15:
        case 16:
            return fromFiveBits(p);
        case 24:
            return {p[0], p[1], p[2], 255};
        default:
            return {p[0], p[1], p[2], p[3]};
    }
}

// Rounds bits up to whole bytes: 15 gives 2 and 24 gives 3.
int bytesFor(int bits) {
    return (bits + 7) / 8;
}

// Turns one stored pixel into its colour.
class PixelMeaning {
public:
    // The run-length flag is stripped, so plain and encoded files share one type.
    PixelMeaning(const TargaReader::Layout& layout, std::vector<Bgra> map)
        : m_type(layout.imageType & ~kRunLengthFlag),
          m_depth(layout.depth),
          m_mapFirst(layout.mapFirst),
          m_map(std::move(map)) {}

    Bgra operator()(const std::uint8_t* p) const {
        if (m_type == kGrey) {
            return {p[0], p[0], p[0], 255};
        }
        if (m_type == kColourMapped) {
            // An index outside the map is damage; black keeps the rest of the picture.
            const int entry = p[0] - m_mapFirst;
            return entry >= 0 && entry < static_cast<int>(m_map.size()) ? m_map[entry]
                                                                        : Bgra{0, 0, 0, 255};
        }
        return fromBytes(p, m_depth);
    }

private:
    int m_type;
    int m_depth;
    int m_mapFirst;
    std::vector<Bgra> m_map;
};

// Places pixels in reading order, whichever corner the file starts from.
class PixelPlacer {
public:
    // Width × height is taken in 64 bits, so the count cannot overflow for any 16-bit header
    // sizes.
    PixelPlacer(const TargaReader::Layout& layout, const TargaReader::RowAt& rowAt)
        : m_layout(layout),
          m_rowAt(rowAt),
          m_channels(layout.alpha ? 4 : 3),
          m_total(static_cast<std::uint64_t>(layout.width) * layout.height) {}

    bool done() const { return m_placed == m_total; }
    std::uint64_t left() const { return m_total - m_placed; }

    void place(const Bgra& colour) {
        // A row pointer is fetched each time x returns to 0. Bottom-up files count y from the last
        // row, so the first stored row of a 300-row picture goes to row 299.
        if (m_x == 0) {
            const std::uint32_t y = m_layout.topDown ? m_y : m_layout.height - 1 - m_y;
            m_row = m_rowAt(y);
        }
        const std::uint32_t column = m_layout.rightToLeft ? m_layout.width - 1 - m_x : m_x;
        // Without alpha only B, G and R are copied, so the rows are then 3 bytes per pixel.
        std::copy_n(colour.data(), m_channels,
                    m_row + static_cast<std::size_t>(column) * m_channels);
        ++m_placed;
        if (++m_x == m_layout.width) {
            m_x = 0;
            ++m_y;
        }
    }

private:
    const TargaReader::Layout& m_layout;
    const TargaReader::RowAt& m_rowAt;
    int m_channels;
    std::uint64_t m_total;
    std::uint64_t m_placed = 0;
    std::uint32_t m_x = 0;
    std::uint32_t m_y = 0;
    std::uint8_t* m_row = nullptr;
};

std::optional<std::vector<Bgra>> readMap(const TargaReader::Layout& layout, ByteSource& source) {
    std::vector<Bgra> map;
    // A picture with no map gives an empty map, not a failure. Otherwise all entries are read in
    // one take and converted, and a short read gives nothing.
    if (layout.mapLength == 0) {
        return map;
    }
    const int entryBytes = bytesFor(layout.mapEntryBits);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout.mapLength) * entryBytes);
    if (!source.take(bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    map.reserve(static_cast<std::size_t>(layout.mapLength));
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(entryBytes)) {
        map.push_back(fromBytes(bytes.data() + at, layout.mapEntryBits));
    }
    return map;
}

bool readPlain(ByteSource& source, int pixelBytes, const PixelMeaning& meaning,
               PixelPlacer& placer) {
    // Reads at most 4096 pixels per take. The last take asks only for the pixels still missing, so
    // no bytes past the picture are requested.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(pixelBytes) * 4096);
    while (!placer.done()) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(placer.left(), 4096));
        if (!source.take(chunk.data(), count * pixelBytes)) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            placer.place(meaning(chunk.data() + i * pixelBytes));
        }
    }
    return true;
}

// Packets may run across rows; a packet running past the last pixel is cut there.
bool readRunLength(ByteSource& source, int pixelBytes, const PixelMeaning& meaning,
                   PixelPlacer& placer) {
    // Four bytes hold the largest pixel, 32 bits.
    std::array<std::uint8_t, 4> pixel{};
    while (!placer.done()) {
        std::uint8_t packet = 0;
        if (!source.take(&packet, 1)) {
            return false;
        }
        // The low seven bits plus one give 1 to 128 pixels. Header 0x85, for example, is a run of
        // 6 copies of one pixel.
        const std::uint64_t count = std::min<std::uint64_t>((packet & 0x7f) + 1, placer.left());
        if ((packet & kRunPacketBit) != 0) {
            if (!source.take(pixel.data(), static_cast<std::size_t>(pixelBytes))) {
                return false;
            }
            const Bgra colour = meaning(pixel.data());
            for (std::uint64_t i = 0; i < count; ++i) {
                placer.place(colour);
            }
        } else {
            for (std::uint64_t i = 0; i < count; ++i) {
                if (!source.take(pixel.data(), static_cast<std::size_t>(pixelBytes))) {
                    return false;
                }
                placer.place(meaning(pixel.data()));
            }
        }
    }
    return true;
}

bool oneOf(int v, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

}  // namespace

std::optional<TargaReader::Layout> TargaReader::readLayout(const std::uint8_t* h,
                                                           std::size_t fileSize) {
    // Fields follow the TGA header: map start, map length, width and height are little-endian
    // 16-bit values. Bytes 8 to 11 are not read.
    Layout l;
    l.idLength = h[0];
    const int mapType = h[1];
    l.imageType = h[2];
    l.mapFirst = h[3] | h[4] << 8;
    l.mapLength = h[5] | h[6] << 8;
    l.mapEntryBits = h[7];
    l.width = static_cast<std::uint32_t>(h[12] | h[13] << 8);
    l.height = static_cast<std::uint32_t>(h[14] | h[15] << 8);
    l.depth = h[16];
    l.topDown = (h[17] & kTopDownBit) != 0;
    l.rightToLeft = (h[17] & kRightToLeftBit) != 0;

    const int type = l.imageType & ~kRunLengthFlag;
    const bool mapped = type == kColourMapped;
    // Types other than 1, 2, 3 and their run-length forms 9, 10 and 11 are refused, and so are
    // zero-sized pictures.
    if (!oneOf(l.imageType, {1, 2, 3, 9, 10, 11}) || l.width == 0 || l.height == 0) {
        return std::nullopt;
    }
    if (mapType != 0 && (mapType != 1 || !oneOf(l.mapEntryBits, {15, 16, 24, 32}))) {
        return std::nullopt;
    }
    // In a file that declares no map, the stored map length is ignored.
    if (mapType == 0) {
        l.mapLength = 0;
    }
    // Mapped and grey pixels must be 8 bits and true colour 15, 16, 24 or 32 bits. A mapped
    // picture also needs a map type of 1 and at least one entry.
    const bool depthOk = mapped || type == kGrey ? l.depth == 8 : oneOf(l.depth, {15, 16, 24, 32});
    if (!depthOk || (mapped && (mapType != 1 || l.mapLength == 0))) {
        return std::nullopt;
    }
    const std::size_t mapBytes = static_cast<std::size_t>(l.mapLength) * bytesFor(l.mapEntryBits);
    // At least one byte must follow the header, id and map. With no id and no map, an 18-byte file
    // is refused and a 19-byte one accepted.
    if (kHeaderBytes + static_cast<std::size_t>(l.idLength) + mapBytes >= fileSize) {
        return std::nullopt;
    }
    // Rows carry alpha only for 32-bit map entries or 32-bit true colour. Grey and 15-, 16- or
    // 24-bit data give BGR rows.
    l.alpha = mapped ? l.mapEntryBits == 32 : type == kTrueColour && l.depth == 32;
    return l;
}

bool TargaReader::decode(const Layout& layout, const ReadBytes& read, const RowAt& rowAt) {
    ByteSource source(read);
    // Reading starts at the file's first byte. The header and id are skipped without being checked
    // again, so layout must describe this same file.
    if (!source.skip(kHeaderBytes + static_cast<std::size_t>(layout.idLength))) {
        return false;
    }
    std::optional<std::vector<Bgra>> map = readMap(layout, source);
    if (!map) {
        return false;
    }
    const PixelMeaning meaning(layout, std::move(*map));
    PixelPlacer placer(layout, rowAt);
    // Each pixel takes bytesFor(depth) bytes: one for grey and mapped pictures.
    const int pixelBytes = bytesFor(layout.depth);
    return (layout.imageType & kRunLengthFlag) != 0
               ? readRunLength(source, pixelBytes, meaning, placer)
               : readPlain(source, pixelBytes, meaning, placer);
}

}  // namespace pm::detail
