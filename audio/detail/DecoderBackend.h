#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFormat.h"
#include "audio/AudioStatus.h"

namespace pm::detail {

// What AudioDecoder asks of the decoder in the sound module; the operations mean what
// AudioDecoder's do. The module and the program are built together, so this is no plug-in
// interface: it may change with them.
class DecoderBackend {
public:
    virtual ~DecoderBackend() = default;
    virtual AudioStatus open(const std::string& path) = 0;
    virtual AudioStatus openMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                   const std::string& name) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual AudioFormat format() const = 0;
    virtual double duration() const = 0;
    virtual std::int64_t position() const = 0;
    virtual bool seek(std::int64_t frame) = 0;
    virtual std::size_t read(void* destination, std::size_t frames) = 0;
};

// The module's one export: a new decoder, owned by the caller.
inline constexpr char kCreateDecoderSymbol[] = "pictomove_create_sound_decoder";
using CreateDecoder = DecoderBackend* (*)();

}  // namespace pm::detail
