/*
 * Wraps a shared FileBackend and holds its root key while open. open() closes any earlier store
 * and clears the saved errors. close() drops the root so the backend can finish once no other
 * handles remain, saves the backend's error if finishing failed, then lets the backend go. error()
 * and problem() report the backend's state while it is held, and the saved copy after that.
 */
#include "store/FileStorage.h"

#include "store/StoreKey.h"
#include "store/detail/FileBackend.h"

namespace pm {

FileStorage::FileStorage() = default;

FileStorage::~FileStorage() {
    close();
}

bool FileStorage::open(const std::filesystem::path& path, unsigned mode) {
    close();
    m_error.clear();
    m_problem = {};
    m_backend = detail::FileBackend::open(path, mode, m_error, m_problem);
    if (!m_backend) {
        return false;
    }
    m_root = m_backend->rootKey();
    return true;
}

bool FileStorage::isOpen() const {
    return m_backend && m_backend->isOpen();
}

StoreKeyPtr FileStorage::root() const {
    return isOpen() ? m_backend->rootKey() : nullptr;
}

bool FileStorage::close() {
    if (!m_backend) {
        return false;
    }
    m_root.reset();
    m_backend->closeIdle();  // a read-only file without a root holds no node
    // A backend still open means other handles keep it alive: the result is false and no error is
    // saved.
    const bool closed = !m_backend->isOpen() && m_backend->closedCleanly();
    if (!m_backend->isOpen() && !m_backend->closedCleanly()) {
        m_error = m_backend->error();
        m_problem = m_backend->problem();
    }
    m_backend.reset();
    return closed;
}

const std::string& FileStorage::error() const {
    return m_backend && !m_backend->error().empty() ? m_backend->error() : m_error;
}

const StoreProblem& FileStorage::problem() const {
    return m_backend && m_backend->problem().kind != StoreProblem::Kind::None ? m_backend->problem()
                                                                              : m_problem;
}

}  // namespace pm
