#include "render/detail/DeclaredSize.h"

#include <algorithm>
#include <cstring>

namespace pm::detail {

namespace {

std::uint32_t little16(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t big16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t big32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

DeclaredSize larger(DeclaredSize a, DeclaredSize b) {
    return {std::max(a.width, b.width), std::max(a.height, b.height)};
}

constexpr std::uint8_t kGifExtension = 0x21;
constexpr std::uint8_t kGifImage = 0x2C;
constexpr std::size_t kGifScreenEnd = 13;

}  // namespace

// The logical screen, and the first image's size as its descriptor gives it (the picture library
// decodes the first image alone, at that size).
std::optional<DeclaredSize> DeclaredSize::gif(const std::uint8_t* bytes, std::size_t size) {
    if (size < kGifScreenEnd || std::memcmp(bytes, "GIF", 3) != 0) {
        return std::nullopt;
    }
    DeclaredSize declared{little16(bytes + 6), little16(bytes + 8)};
    std::size_t at = kGifScreenEnd;
    const std::uint8_t packed = bytes[10];
    if ((packed & 0x80) != 0) {
        at += 3u << ((packed & 7) + 1);
    }
    while (at < size) {
        if (bytes[at] == kGifImage) {
            if (at + 9 > size) {
                break;
            }
            return larger(declared, {little16(bytes + at + 5), little16(bytes + at + 7)});
        }
        if (bytes[at] != kGifExtension || at + 2 >= size) {
            break;
        }
        // The extension's label, then its sub-blocks up to an empty one.
        at += 2;
        while (at < size && bytes[at] != 0) {
            at += bytes[at] + 1u;
        }
        ++at;
    }
    return declared;
}

// A FORM whose first chunk is the bitmap header: its width and height lead it.
std::optional<DeclaredSize> DeclaredSize::ilbm(const std::uint8_t* bytes, std::size_t size) {
    if (size < 24 || std::memcmp(bytes, "FORM", 4) != 0 ||
        std::memcmp(bytes + 12, "BMHD", 4) != 0) {
        return std::nullopt;
    }
    return DeclaredSize{big16(bytes + 20), big16(bytes + 22)};
}

// The signature, then the MHDR chunk: the frame's width and height.
std::optional<DeclaredSize> DeclaredSize::mng(const std::uint8_t* bytes, std::size_t size) {
    if (size < 24 || std::memcmp(bytes + 12, "MHDR", 4) != 0) {
        return std::nullopt;
    }
    return DeclaredSize{big32(bytes + 16), big32(bytes + 20)};
}

// Type 0: a type byte, a header byte (with extension headers when its top bit is set), then width
// and height as multi-byte integers, seven bits a byte, the top bit saying another follows.
std::optional<DeclaredSize> DeclaredSize::wbmp(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    const auto integer = [&]() -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        for (int i = 0; i < 5 && at < size; ++i) {
            const std::uint8_t b = bytes[at++];
            value = value << 7 | (b & 0x7f);
            if ((b & 0x80) == 0) {
                return value;
            }
        }
        return std::nullopt;
    };
    if (size < 4 || bytes[0] != 0) {
        return std::nullopt;
    }
    at = 1;
    while (at < size && (bytes[at] & 0x80) != 0) {
        ++at;
    }
    ++at;
    const std::optional<std::uint64_t> width = integer();
    const std::optional<std::uint64_t> height = integer();
    if (!width || !height) {
        return std::nullopt;
    }
    const auto side = [](std::uint64_t v) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
    };
    return DeclaredSize{side(*width), side(*height)};
}

}  // namespace pm::detail
