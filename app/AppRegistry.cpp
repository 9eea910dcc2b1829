/*
 * Reads and writes the program's values in two registry files, one per root, by opening the file's
 * root node on every call and walking from the program's key to a subkey. The machine file is
 * always opened read-only. The user file is writable only for writes, which create missing keys.
 * Each write method ends in flushUser, which writes the file at once unless a Batch is alive; in
 * that case it only marks the file unflushed, and the outermost Batch's destructor does the single
 * flush. A failed open leaves its reason in m_lastError.
 */
#include "app/AppRegistry.h"

#include "app/AppIdentity.h"
#include "store/RegistryKey.h"
#include "store/StoreKey.h"

namespace pm {

namespace {

// Joins the program's key and a subkey with a backslash. An empty subkey gives the program's key
// alone, which is why callers pass {} for values stored directly there; "ProjWiz" gives
// kProgramKey followed by "\ProjWiz".
std::string keyPath(std::string_view subkey) {
    std::string path = kProgramKey;
    if (!subkey.empty()) {
        path += '\\';
        path += subkey;
    }
    return path;
}

}  // namespace

AppRegistry::AppRegistry()
    : AppRegistry(RegistryKey::rootFile(RegistryKey::Root::User),
                  RegistryKey::rootFile(RegistryKey::Root::Machine)) {}

AppRegistry::AppRegistry(std::filesystem::path userFile, std::filesystem::path machineFile)
    : m_userFile(std::move(userFile)), m_machineFile(std::move(machineFile)) {}

const std::filesystem::path& AppRegistry::file(Root root) const {
    return root == Root::User ? m_userFile : m_machineFile;
}

StoreKeyPtr AppRegistry::open(Root root, bool writable) const {
    std::string why;
    // The flag is true for every read and for any open of the machine file, so a writable request
    // on the machine root still gets a node opened the same way as a read.
    StoreKeyPtr key = RegistryKey::openFile(file(root), !writable || root == Root::Machine, &why);
    if (!key) {
        // The message is the file's path, a colon and the reason openFile gave.
        m_lastError = file(root).string() + ": " + why;
    }
    return key;
}

StoreKeyPtr AppRegistry::openRoot(Root root) const {
    return open(root, false);
}

StoreKeyPtr AppRegistry::openKey(Root root, std::string_view subkey, bool writable) const {
    StoreKeyPtr rootKey = open(root, writable);
    if (!rootKey) {
        return nullptr;
    }
    // Writing creates every missing key on the path; reading only opens it, so a missing key gives
    // null.
    return writable ? rootKey->createPath(keyPath(subkey)) : rootKey->openPath(keyPath(subkey));
}

std::optional<std::string> AppRegistry::readString(Root root, std::string_view subkey,
                                                   std::string_view name) const {
    StoreKeyPtr key = openKey(root, subkey, false);
    // A value of another type under the name counts as absent, the same as a missing one.
    if (!key || key->valueType(name) != ValueType::String) {
        return std::nullopt;
    }
    return key->readString(name);
}

std::optional<std::uint32_t> AppRegistry::readDword(Root root, std::string_view subkey,
                                                    std::string_view name) const {
    // Reads through readInt and reinterprets the signed value, so a stored -1 comes back as
    // 4294967295.
    if (auto value = readInt(root, subkey, name)) {
        return static_cast<std::uint32_t>(*value);
    }
    return std::nullopt;
}

std::optional<std::int32_t> AppRegistry::readInt(Root root, std::string_view subkey,
                                                 std::string_view name) const {
    StoreKeyPtr key = openKey(root, subkey, false);
    std::int32_t value = 0;
    // getRaw must report exactly the four bytes of an int32; any other result, for a missing value
    // or one of another type, gives none.
    if (!key || key->getRaw(ValueType::Int, name, &value, sizeof value, nullptr) !=
                    static_cast<std::int64_t>(sizeof value)) {
        return std::nullopt;
    }
    return value;
}

bool AppRegistry::writeString(std::string_view subkey, std::string_view name,
                              std::string_view value) {
    StoreKeyPtr key = openKey(Root::User, subkey, true);
    // Short-circuits: no key, a zero from setString or a failed flush gives false, and no later
    // step runs once one fails.
    return key && key->setString(name, value) != 0 && flushUser();
}

bool AppRegistry::writeDword(std::string_view subkey, std::string_view name, std::uint32_t value) {
    StoreKeyPtr key = openKey(Root::User, subkey, true);
    // Stored as the store's signed int; readDword casts it back, so the bit pattern survives the
    // round trip.
    return key && key->setInt(name, static_cast<std::int32_t>(value)) != 0 && flushUser();
}

bool AppRegistry::deleteUserValue(std::string_view subkey, std::string_view name) {
    StoreKeyPtr key = openKey(Root::User, subkey, true);
    return key && key->deleteValue(name) != 0 && flushUser();
}

StoreKeyPtr AppRegistry::openUserKey(std::string_view subkey, bool writable) const {
    return openKey(Root::User, subkey, writable);
}

bool AppRegistry::flushUser() const {
    // Inside a batch the flush is only recorded and reported as done; the batch that ends last
    // writes the file.
    if (m_batches > 0) {
        m_unflushed = true;
        return true;
    }
    // Reopens the user root writable and casts it to RegistryKey to reach flush.
    StoreKeyPtr key = open(Root::User, true);
    return key && static_cast<RegistryKey&>(*key).flush();
}

// Holds the user root open for the batch's life and counts the batch, so nested batches each add
// one.
AppRegistry::Batch::Batch(const AppRegistry& registry)
    : m_registry(registry), m_hold(registry.open(Root::User, true)) {
    ++m_registry.m_batches;
}

AppRegistry::Batch::~Batch() {
    // Only the destructor that brings the count to zero flushes, and only when a write was
    // deferred; with the count at zero flushUser writes the file rather than deferring again. Its
    // result is not reported.
    if (--m_registry.m_batches == 0 && m_registry.m_unflushed) {
        m_registry.m_unflushed = false;
        m_registry.flushUser();
    }
}

}  // namespace pm
