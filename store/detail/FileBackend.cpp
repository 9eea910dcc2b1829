/*
 * Keeps a store file open by descriptor, loads its 16-byte header and 16-byte entries into
 * m_entries, and checks them. It reads values from the data area through a small cache and writes
 * changed values either in place or at the file end; each entry's low is an offset from the data
 * start and high is a byte count. open() chooses between an existing file and an unnamed scratch
 * file. closeIdle() calls finish() once no nodes are open. Depending on the flags m_tableDirty,
 * m_compact and m_scratch set during writes, finish() rewrites only the table, inserts room for it
 * in front of a new store, or rebuilds into a ".BAK" file renamed over the store.
 */
#include "store/detail/FileBackend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pm::detail {

namespace {

// The header holds the signature, the table offset, the entry count and the data start, each
// little-endian 32-bit. Each entry holds type, parent, low and high in the same form.
constexpr std::uint32_t kHeaderSize = 16;
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
// Reads of at most kCachedReadLimit bytes go through one cached block of up to 64 KB.
// kInPlaceMinimum is 1 MiB of live data; below it, placeTableInFront leaves a new store to the
// ordinary rebuild.
constexpr std::size_t kCacheBlock = 64 * 1024;
constexpr std::size_t kCachedReadLimit = 4096;
constexpr std::uint64_t kInPlaceMinimum = 1u << 20;

// Loops because pread may return fewer bytes than asked, and retries on EINTR. An error, or a
// return of 0 at end of file, gives false, so a file shorter than offset + size ends the loop
// instead of spinning.
bool preadAll(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool pwriteAll(int fd, const void* buffer, std::size_t size, std::uint64_t offset) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Tries copy_file_range first; where it errors or returns 0, the rest is copied from the point
// reached through a buffer of at most 1 MiB. Example: for 3 MiB where the kernel copies 1 MiB and
// then stops, the other 2 MiB go in two 1 MiB chunks. If nothing remains, no buffer is allocated.
bool copyRange(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
               std::uint64_t size) {
    while (size > 0) {
        auto in = static_cast<off_t>(fromOffset);
        auto out = static_cast<off_t>(toOffset);
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // not supported here: copy through a buffer
        }
        fromOffset += static_cast<std::uint64_t>(n);
        toOffset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    std::vector<unsigned char> buffer(size > 0 ? std::min<std::uint64_t>(size, 1 << 20) : 0);
    while (size > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
        if (!preadAll(from, buffer.data(), chunk, fromOffset) ||
            !pwriteAll(to, buffer.data(), chunk, toOffset)) {
            return false;
        }
        fromOffset += chunk;
        toOffset += chunk;
        size -= chunk;
    }
    return true;
}

std::string systemError() {
    return std::strerror(errno);
}

// Flushes the folder so that a name given by a rename survives a crash. A folder that cannot be
// opened is skipped, and a bare file name means the current folder.
void syncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

RenameFunction& renameFunction() {
    static RenameFunction function = &std::rename;
    return function;
}

// Example: "/a.b/pics.qv" becomes "/a.b/pics.BAK", and "pics" becomes "pics.BAK".
std::filesystem::path rebuildPath(const std::filesystem::path& path) {
    // Only the file name's extension counts: a dot in a folder name must not move the
    // temporary file into another folder.
    std::filesystem::path result = path;
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    result.replace_filename(dot == std::string::npos ? name + ".BAK"
                                                     : name.substr(0, dot) + ".BAK");
    return result;
}

FileBackend::FileBackend(std::filesystem::path path, bool readOnly)
    : Storage(readOnly), m_path(std::move(path)) {}

FileBackend::~FileBackend() {
    closeFile();
}

void FileBackend::failWith(StoreProblem::Kind kind, const std::filesystem::path& file,
                           const std::string& text, const std::string& systemReason) {
    m_problem.kind = kind;
    m_problem.detail = systemReason.empty() ? text : systemReason;
    m_error = file.string() + ": " + text;
    if (!systemReason.empty()) {
        m_error += " (" + systemReason + ")";
    }
}

void FileBackend::closeFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Mode bits: 0 is read-only. 1 or 2 without 4 opens the existing file for writing, and 2 falls
// back to a scratch store only when the path does not exist. 4 always starts a scratch store.
// Examples: mode 2 on a missing path fails openExisting and then creates; mode 6 creates at once;
// mode 8 has none of the low three bits and opens read-only.
std::shared_ptr<FileBackend> FileBackend::open(const std::filesystem::path& path, unsigned mode,
                                               std::string& error, StoreProblem& problem) {
    const bool writable = (mode & 7u) != 0;
    std::shared_ptr<FileBackend> store(new FileBackend(path, !writable));
    bool ok = false;
    if (!writable) {
        ok = store->openExisting(false);
    } else {
        bool opened = false;
        if ((mode & 3u) != 0 && (mode & 4u) == 0) {
            opened = store->openExisting(true);
            ok = opened;
            // Only a missing file may be created anew; any other failure stands.
            if (!opened && (mode & 2u) != 0 && !std::filesystem::exists(path)) {
                store->m_error.clear();
                store->m_problem = {};
                ok = store->createScratch();
            }
        } else if ((mode & 4u) != 0) {
            ok = store->createScratch();
        }
    }
    if (!ok) {
        error = store->m_error;
        problem = store->m_problem;
        return nullptr;
    }
    // On an empty writable store this becomes entry 0: a folder with parent -1 and no data, held
    // only in memory.
    if (writable && store->m_entries.empty()) {
        // The root reaches the file together with the first change.
        store->m_entries.push_back(StoreEntry{EntryType::Folder, -1, 0, 0});
    }
    store->m_open = true;
    return store;
}

// The steps run in this order, and each failure closes the descriptor again. For writing, a
// non-blocking exclusive flock makes a second writer fail at once with InUse instead of waiting.
// fstat refuses folders and devices. The permission bits are kept for the file a rebuild creates.
bool FileBackend::openExisting(bool writable) {
    m_fd = ::open(m_path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0) {
        failWith(StoreProblem::Kind::CannotOpen, m_path, "cannot open the file", systemError());
        return false;
    }
    if (writable && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        failWith(StoreProblem::Kind::InUse, m_path, "the file is being written by another program");
        closeFile();
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failWith(StoreProblem::Kind::NotAFile, m_path, "not a regular file");
        closeFile();
        return false;
    }
    m_fileMode = st.st_mode & 07777;
    m_fileSize = static_cast<std::uint64_t>(st.st_size);
    if (!readHeaderAndTable()) {
        failWith(StoreProblem::Kind::Malformed, m_path, m_error);
        closeFile();
        return false;
    }
    return true;
}

// The entry count is bounded by dividing the room after the header, so count * kEntrySize cannot
// overflow; e.g. a 96-byte file allows (96 - 16) / 16 = 5 entries, so a count of 6 fails. Data
// ranges are summed in 64 bits: low 0xFFFFFFF0 with high 0x20 would wrap to 0x10 in 32 bits and
// pass.
bool FileBackend::readHeaderAndTable() {
    unsigned char header[kHeaderSize];
    if (m_fileSize < kHeaderSize || !preadAll(m_fd, header, kHeaderSize, 0)) {
        fail("the file is too short to be a store file");
        return false;
    }
    if (std::memcmp(header, "QVSF", 4) != 0) {
        fail("the QVSF signature is missing");
        return false;
    }
    if (loadLe32(header + 4) != kHeaderSize) {
        fail("the entry table does not start at offset 16");
        return false;
    }
    const std::uint64_t count = loadLe32(header + 8);
    m_dataStart = loadLe32(header + 12);
    if (count > (m_fileSize - kHeaderSize) / kEntrySize || count > kMaxEntries) {
        fail("the entry table is cut short");
        return false;
    }
    if (m_dataStart < kHeaderSize + count * kEntrySize || m_dataStart > m_fileSize) {
        fail("the data area overlaps the entry table or starts past the end of the file");
        return false;
    }
    std::vector<unsigned char> table(static_cast<std::size_t>(count * kEntrySize));
    if (!table.empty() && !preadAll(m_fd, table.data(), table.size(), kHeaderSize)) {
        fail("the entry table cannot be read");
        return false;
    }
    const std::uint64_t areaSize = m_fileSize - m_dataStart;
    m_entries.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const unsigned char* r = table.data() + i * kEntrySize;
        const std::uint32_t type = loadLe32(r);
        if (type > static_cast<std::uint32_t>(EntryType::WideString)) {
            fail("entry " + std::to_string(i) + " has an unknown type " + std::to_string(type));
            return false;
        }
        StoreEntry& e = m_entries[i];
        e = StoreEntry{static_cast<EntryType>(type), static_cast<std::int32_t>(loadLe32(r + 4)),
                       loadLe32(r + 8), loadLe32(r + 12)};
        if (holdsData(e.type) && std::uint64_t{e.low} + e.high > areaSize) {
            fail("the data of entry " + std::to_string(i) + " lies outside the file");
            return false;
        }
    }
    return validateTree();
}

// The scratch file is made in the store's own folder, so it can later be linked or renamed there
// without crossing filesystems. The umask is read by setting it and restoring it; with umask 022
// the store gets 0644. The header written has no entries and a data start of 16.
bool FileBackend::createScratch() {
    const std::filesystem::path folder =
        m_path.has_parent_path() ? m_path.parent_path() : std::filesystem::path(".");
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        // Filesystems without unnamed files: a named one, removed at once.
        std::string pattern = (folder / ".pictomove-XXXXXX").string();
        m_fd = ::mkstemp(pattern.data());
        if (m_fd >= 0) {
            ::unlink(pattern.c_str());
        }
    }
    if (m_fd < 0) {
        failWith(StoreProblem::Kind::CannotCreate, m_path, "cannot create the file", systemError());
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    m_fileMode = 0666 & ~mask;
    unsigned char header[kHeaderSize];
    std::memcpy(header, "QVSF", 4);
    storeLe32(header + 4, kHeaderSize);
    storeLe32(header + 8, 0);
    storeLe32(header + 12, kHeaderSize);
    if (!pwriteAll(m_fd, header, kHeaderSize, 0)) {
        failWith(StoreProblem::Kind::CannotWrite, m_path, "cannot write the file", systemError());
        closeFile();
        return false;
    }
    m_scratch = true;
    m_dataStart = kHeaderSize;
    m_fileSize = kHeaderSize;
    return true;
}

// offset is relative to the data area; a read past its end or on a closed file fails. Reads over
// 4096 bytes go straight to the file. Smaller ones copy from the cached block, which is refilled
// starting at the requested byte for 64 KB or up to the end of the file. Example: with data start
// 16, a 100-byte read at offset 0 caches file bytes 16 to 65551.
bool FileBackend::readArea(std::uint64_t offset, void* buffer, std::size_t size) {
    if (m_fd < 0 || offset + size > m_fileSize - m_dataStart) {
        return false;
    }
    const std::uint64_t at = m_dataStart + offset;
    if (size > kCachedReadLimit) {
        return preadAll(m_fd, buffer, size, at);
    }
    if (at < m_cacheStart || at + size > m_cacheStart + m_cache.size()) {
        m_cacheStart = at;
        m_cache.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(kCacheBlock, m_fileSize - at)));
        if (!preadAll(m_fd, m_cache.data(), m_cache.size(), at)) {
            m_cache.clear();
            return false;
        }
    }
    std::memcpy(buffer, m_cache.data() + (at - m_cacheStart), size);
    return true;
}

// The cache is dropped first, since it may hold the old bytes. A value larger than its slot is
// appended and the old slot becomes dead space. Example: 100 bytes rewritten as 60 keep their
// offset, high becomes 60 and 40 bytes are dead, so the next close compacts. An equal size sets no
// flag.
bool FileBackend::writeData(std::uint32_t entry, const void* data, std::size_t size) {
    StoreEntry& e = m_entries[entry];
    m_cache.clear();
    if (size > e.high) {
        if (!roomToAppend(size)) {
            return false;
        }
        if (!pwriteAll(m_fd, data, size, m_fileSize)) {
            failWith(StoreProblem::Kind::CannotWrite, m_path, "cannot write the file",
                     systemError());
            return false;
        }
        placeAppended(entry, size);
        return true;
    }
    if (size > 0 && !pwriteAll(m_fd, data, size, m_dataStart + std::uint64_t{e.low})) {
        failWith(StoreProblem::Kind::CannotWrite, m_path, "cannot write the file", systemError());
        return false;
    }
    if (size != e.high) {
        e.high = static_cast<std::uint32_t>(size);
        m_tableDirty = true;
        m_compact = true;
    }
    return true;
}

// m_fileSize only moves in placeAppended. Bytes written before a failing read or write therefore
// lie past the recorded end, where readArea never reaches them and the next append overwrites
// them. Example: 2.5 MiB arrives as reads of 1, 1 and 0.5 MiB.
bool FileBackend::writeDataFrom(std::uint32_t entry, std::uint64_t size,
                                const std::function<bool(void*, std::size_t)>& read) {
    // Appended at the end of the file a piece at a time; the entry moves there once all of it is
    // written, so a failure leaves the old value as it was.
    constexpr std::size_t kPiece = 1 << 20;
    if (!roomToAppend(size)) {
        return false;
    }
    m_cache.clear();
    std::vector<unsigned char> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece)));
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - done));
        if (!read(piece.data(), n)) {
            return false;
        }
        if (!pwriteAll(m_fd, piece.data(), n, m_fileSize + done)) {
            failWith(StoreProblem::Kind::CannotWrite, m_path, "cannot write the file",
                     systemError());
            return false;
        }
        done += n;
    }
    placeAppended(entry, size);
    return true;
}

// Checked in 64 bits: an area of 0xFFFFFFF6 bytes can take 9 more bytes but not 10.
bool FileBackend::roomToAppend(std::uint64_t size) {
    if (m_fileSize - m_dataStart + size > kMax32) {
        failWith(StoreProblem::Kind::TooLarge, m_path, "the file would grow past 4 GB");
        return false;
    }
    return true;
}

void FileBackend::placeAppended(std::uint32_t entry, std::uint64_t size) {
    StoreEntry& e = m_entries[entry];
    e.low = static_cast<std::uint32_t>(m_fileSize - m_dataStart);
    e.high = static_cast<std::uint32_t>(size);
    m_fileSize += size;
    m_tableDirty = true;
    m_compact = true;
}

// The bytes stay in the file. Only rebuild drops them, because it copies only entries that hold
// data.
void FileBackend::releaseData(std::uint32_t) {
    m_compact = true;
}

// Also true while handles remain or after an earlier finish, so true alone does not mean closed.
// m_open is cleared first so that finish runs only once.
bool FileBackend::closeIdle() {
    if (!m_open || openNodeCount() > 0) {
        return true;
    }
    m_open = false;
    return finish();
}

// Paths in order: a read-only or untouched store just closes; an untouched new store ends with a
// header only; a new store tries placeTableInFront; a failed rename there stops; a new store, dead
// bytes or a table grown into the data area take rebuild. Example: 3 entries with data start 64
// gaining a fourth end the table at 80 > 64, so rebuild runs.
bool FileBackend::finish() {
    if (isReadOnly() || (!m_tableDirty && !m_compact && !m_scratch)) {
        closeFile();
        return true;
    }
    if (!m_tableDirty && !m_compact) {
        m_entries.clear();  // nothing changed: a new store keeps just its header
    }
    // Only trailing free entries are dropped, so the indices and parent links of the others stay
    // valid.
    while (m_entries.size() > 1 && m_entries.back().type == EntryType::Free) {
        m_entries.pop_back();
    }
    const std::uint64_t tableEnd = kHeaderSize + std::uint64_t{kEntrySize} * m_entries.size();
    if (m_scratch && placeTableInFront()) {
        closeFile();
        return true;
    }
    if (m_renameFailed) {
        closeFile();  // the complete new store stays in the ".BAK" file
        return false;
    }
    if (m_scratch || m_compact || tableEnd > m_dataStart) {
        const bool ok = rebuild();
        closeFile();
        return ok;
    }
    std::vector<unsigned char> table(static_cast<std::size_t>(tableEnd));
    std::memcpy(table.data(), "QVSF", 4);
    storeLe32(table.data() + 4, kHeaderSize);
    storeLe32(table.data() + 8, static_cast<std::uint32_t>(m_entries.size()));
    storeLe32(table.data() + 12, m_dataStart);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        unsigned char* r = table.data() + kHeaderSize + i * kEntrySize;
        storeLe32(r, static_cast<std::uint32_t>(m_entries[i].type));
        storeLe32(r + 4, static_cast<std::uint32_t>(m_entries[i].parent));
        storeLe32(r + 8, m_entries[i].low);
        storeLe32(r + 12, m_entries[i].high);
    }
    // This path writes over the store itself, not through a temporary file.
    const bool ok = pwriteAll(m_fd, table.data(), table.size(), 0) && ::fdatasync(m_fd) == 0;
    if (!ok) {
        failWith(StoreProblem::Kind::CannotWrite, m_path, "cannot write the file", systemError());
    }
    closeFile();
    return ok;
}

// FALLOC_FL_INSERT_RANGE takes whole filesystem blocks, so the room is rounded up: 10 entries end
// the table at 176 bytes and take 4096 with 4096-byte blocks. Entry offsets are relative to the
// data start, so only the data start moves, here from 16 to 4112; the old header stays behind as
// unused bytes before the data.
bool FileBackend::placeTableInFront() {
    // Copying gigabytes of pictures once more at every save would double its cost. A new store
    // whose data area holds no dead bytes keeps its data where it is: room for the table is
    // inserted in front of it, and the file gets the ".BAK" name before it replaces the store.
    // Small stores take the ordinary rebuild, which gives the compact entry-order layout.
    std::uint64_t live = 0;
    for (const StoreEntry& e : m_entries) {
        if (holdsData(e.type)) {
            live += e.high;
        }
    }
    if (live < kInPlaceMinimum || live != m_fileSize - m_dataStart) {
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || st.st_blksize <= 0) {
        return false;
    }
    const auto block = static_cast<std::uint64_t>(st.st_blksize);
    const std::uint64_t tableEnd = kHeaderSize + std::uint64_t{kEntrySize} * m_entries.size();
    const std::uint64_t room = (tableEnd + block - 1) / block * block;
    if (room + m_dataStart > kMax32 ||
        ::fallocate(m_fd, FALLOC_FL_INSERT_RANGE, 0, static_cast<off_t>(room)) != 0) {
        return false;
    }
    m_dataStart = static_cast<std::uint32_t>(m_dataStart + room);
    m_fileSize += room;
    m_cache.clear();
    std::vector<unsigned char> table(static_cast<std::size_t>(tableEnd));
    std::memcpy(table.data(), "QVSF", 4);
    storeLe32(table.data() + 4, kHeaderSize);
    storeLe32(table.data() + 8, static_cast<std::uint32_t>(m_entries.size()));
    storeLe32(table.data() + 12, m_dataStart);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        unsigned char* r = table.data() + kHeaderSize + i * kEntrySize;
        storeLe32(r, static_cast<std::uint32_t>(m_entries[i].type));
        storeLe32(r + 4, static_cast<std::uint32_t>(m_entries[i].parent));
        storeLe32(r + 8, m_entries[i].low);
        storeLe32(r + 12, m_entries[i].high);
    }
    const std::filesystem::path temp = rebuildPath(m_path);
    // The /proc path names the open descriptor, so linkat can give the scratch file the ".BAK"
    // name after fchmod has applied the permissions chosen at creation.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    ::unlink(temp.c_str());
    if (!pwriteAll(m_fd, table.data(), table.size(), 0) || ::fchmod(m_fd, m_fileMode) != 0 ||
        ::fsync(m_fd) != 0 ||
        ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return false;  // the ordinary rebuild still reads the data through the new data start
    }
    if (renameFunction()(temp.c_str(), m_path.c_str()) != 0) {
        failWith(StoreProblem::Kind::CannotWrite, m_path,
                 "cannot replace the file by " + temp.string(), systemError());
        m_renameFailed = true;
        return false;
    }
    syncFolder(m_path);
    return true;
}

// Data entries are packed in entry order right after the table and get new offsets; other entries
// are copied unchanged. Example: root, A of 10 bytes at offset 50 and B of 5 at offset 0 give data
// start 64, A at file byte 64 with offset 0 and B at 74 with offset 10. Any failure removes the
// new file and leaves the store unchanged.
bool FileBackend::rebuild() {
    const std::filesystem::path temp = rebuildPath(m_path);
    // A fresh file: an old ".BAK" might be another name of the very file being copied.
    ::unlink(temp.c_str());
    const int out = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, m_fileMode);
    if (out < 0) {
        failWith(StoreProblem::Kind::CannotCreate, temp, "cannot create the file", systemError());
        return false;
    }
    const auto count = static_cast<std::uint32_t>(m_entries.size());
    const std::uint64_t dataStart = kHeaderSize + std::uint64_t{kEntrySize} * count;
    bool ok = dataStart <= kMax32;
    std::vector<unsigned char> table(static_cast<std::size_t>(dataStart));
    std::uint64_t pos = 0;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        StoreEntry e = m_entries[i];
        if (holdsData(e.type)) {
            ok = pos + e.high <= kMax32 &&
                 copyRange(m_fd, m_dataStart + std::uint64_t{e.low}, out, dataStart + pos, e.high);
            e.low = static_cast<std::uint32_t>(pos);
            pos += e.high;
        }
        unsigned char* r = table.data() + kHeaderSize + std::size_t{i} * kEntrySize;
        storeLe32(r, static_cast<std::uint32_t>(e.type));
        storeLe32(r + 4, static_cast<std::uint32_t>(e.parent));
        storeLe32(r + 8, e.low);
        storeLe32(r + 12, e.high);
    }
    if (ok) {
        std::memcpy(table.data(), "QVSF", 4);
        storeLe32(table.data() + 4, kHeaderSize);
        storeLe32(table.data() + 8, count);
        storeLe32(table.data() + 12, static_cast<std::uint32_t>(dataStart));
        ok = pwriteAll(out, table.data(), table.size(), 0);
    }
    ok = ok && ::fsync(out) == 0;
    // close runs even after a failure, and a failing close also fails the rebuild.
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        failWith(StoreProblem::Kind::CannotWrite, temp, "cannot write the file", systemError());
        ::unlink(temp.c_str());
        return false;
    }
    // The store's name moves from the complete old file to the complete new one in one step.
    if (renameFunction()(temp.c_str(), m_path.c_str()) != 0) {
        failWith(StoreProblem::Kind::CannotWrite, m_path,
                 "cannot replace the file by " + temp.string(), systemError());
        return false;
    }
    syncFolder(m_path);
    return true;
}

}  // namespace pm::detail
