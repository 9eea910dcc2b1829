#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pm::detail {

// The picture size a file's header declares, read before any decoder sees the file, for the
// formats whose decoder in the picture library cannot read a header alone: a small damaged file
// may declare a picture of gigabytes, and its decoder would take that memory before finding out.
struct DeclaredSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // Each takes the file's first bytes (as many as there are, up to a few kilobytes) and gives
    // the largest size a decoder would make from them; nothing when they do not say.
    static std::optional<DeclaredSize> gif(const std::uint8_t* bytes, std::size_t size);
    static std::optional<DeclaredSize> ilbm(const std::uint8_t* bytes, std::size_t size);
    static std::optional<DeclaredSize> mng(const std::uint8_t* bytes, std::size_t size);
    static std::optional<DeclaredSize> wbmp(const std::uint8_t* bytes, std::size_t size);
};

}  // namespace pm::detail
