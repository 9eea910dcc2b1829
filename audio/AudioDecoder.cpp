#include "audio/AudioDecoder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "audio/detail/DecoderBackend.h"

namespace pm {

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleName = "pictomove-sound.so";

struct Module {
    detail::CreateDecoder create = nullptr;
    std::string problem;
};

fs::path executableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Beside the program ("modules"), where an installed program keeps it, then where the build
// made it (the tests and tools of a build tree). PICTOMOVE_SOUND_MODULE names it outright.
std::vector<fs::path> candidates() {
    if (const char* named = std::getenv("PICTOMOVE_SOUND_MODULE"); named != nullptr && *named) {
        return {fs::path(named)};
    }
    const fs::path folder = executableFolder();
    std::vector<fs::path> paths = {folder / "modules" / kModuleName,
                                   folder.parent_path() / "lib/pictomove" / kModuleName};
#ifdef PICTOMOVE_SOUND_MODULE_BUILT
    paths.emplace_back(PICTOMOVE_SOUND_MODULE_BUILT);
#endif
    return paths;
}

const Module& module() {
    static Module loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string tried;
        for (const fs::path& path : candidates()) {
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) {
                tried += (tried.empty() ? "" : ", ") + path.string();
                continue;
            }
            // Kept for the life of the program: decoders made from it may live until the end.
            void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                const char* why = ::dlerror();
                loaded.problem = "the sound module " + path.string() +
                                 " could not be loaded: " + (why != nullptr ? why : "unknown");
                return;
            }
            loaded.create = reinterpret_cast<detail::CreateDecoder>(
                ::dlsym(handle, detail::kCreateDecoderSymbol));
            if (loaded.create == nullptr) {
                loaded.problem = "the sound module " + path.string() + " is not ours";
            }
            return;
        }
        loaded.problem = "the sound module is missing (looked for " + tried + ")";
    });
    return loaded;
}

}  // namespace

// The module (and the many libraries behind it) loads at the first sound opened, not with the
// first decoder made: a program start that opens no sound never pays for it.
AudioDecoder::AudioDecoder() = default;

bool AudioDecoder::ensureBackend() {
    if (!m_backend) {
        if (const Module& m = module(); m.create != nullptr) {
            m_backend.reset(m.create());
        }
    }
    return m_backend != nullptr;
}

AudioDecoder::~AudioDecoder() = default;

std::string AudioDecoder::moduleProblem() {
    return module().problem;
}

AudioStatus AudioDecoder::open(const std::string& path) {
    return ensureBackend() ? m_backend->open(path) : soundLoadFailed(path, moduleProblem());
}

AudioStatus AudioDecoder::openMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                     const std::string& name) {
    return ensureBackend() ? m_backend->openMemory(std::move(bytes), name)
                           : soundLoadFailed(name, moduleProblem());
}

void AudioDecoder::close() {
    if (m_backend) {
        m_backend->close();
    }
}

bool AudioDecoder::isOpen() const {
    return m_backend && m_backend->isOpen();
}

AudioFormat AudioDecoder::format() const {
    return m_backend ? m_backend->format() : AudioFormat{};
}

double AudioDecoder::duration() const {
    return m_backend ? m_backend->duration() : 0.0;
}

std::int64_t AudioDecoder::position() const {
    return m_backend ? m_backend->position() : 0;
}

bool AudioDecoder::seek(std::int64_t frame) {
    return m_backend && m_backend->seek(frame);
}

std::size_t AudioDecoder::read(void* destination, std::size_t frames) {
    return m_backend ? m_backend->read(destination, frames) : 0;
}

}  // namespace pm
