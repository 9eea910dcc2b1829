#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace pm::detail {

// Reads TGA pictures: colour-mapped, true-colour and grey, plain or run-length encoded, stored
// from either corner. The picture library's own reader writes outside its buffers on damaged
// run-length data, and a picture a user adds is input we cannot trust, so every byte here is
// bounds-checked against the picture's own size.
class TargaReader {
public:
    static constexpr std::size_t kHeaderBytes = 18;

    // Fills `buffer` with up to `capacity` bytes of the file; 0 at its end.
    using ReadBytes = std::function<std::size_t(std::uint8_t* buffer, std::size_t capacity)>;
    // Row `y` (0 the top) of the destination: width × 3 bytes (BGR) or width × 4 (BGRA).
    using RowAt = std::function<std::uint8_t*(std::uint32_t y)>;

    struct Layout {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // The pixels carry their own alpha (32-bit pixels or colour map entries): rows are BGRA.
        bool alpha = false;

        int idLength = 0;
        int imageType = 0;
        int mapFirst = 0;
        int mapLength = 0;
        int mapEntryBits = 0;
        int depth = 0;
        bool topDown = false;
        bool rightToLeft = false;
    };

    // The layout the 18 header bytes describe; nothing when this reader does not take it or when
    // the header and colour map alone would not fit in a file of `fileSize` bytes.
    static std::optional<Layout> readLayout(const std::uint8_t* header, std::size_t fileSize);
    // Reads the whole file from its first byte into the rows. False when the data end early or
    // are malformed; rows already written are then incomplete.
    static bool decode(const Layout& layout, const ReadBytes& read, const RowAt& rowAt);
};

}  // namespace pm::detail
