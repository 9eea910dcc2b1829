/*
 * Tests the registry store that AppRegistry reads from a machine file and a user file under a
 * scratch home, addressed by root, key path and value name. A read gives std::nullopt when the
 * value is missing, sits under another key or root, or was stored with a type other than the one
 * asked for. Key and value names match in any letter case. User writes and deletes reach the file
 * at once, unless a Batch is alive. The last test has newlySkippedModules use the registry to
 * remember which failing modules were already reported.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestEnvironment.h"
#include "app/AppRegistry.h"
#include "app/SkippedModules.h"

namespace pm {
namespace {

using Root = AppRegistry::Root;
using test::ScratchHome;

// The machine file gets a string, an int and a double, and the user file gets one int, so each
// read below can cross a type or a root.
TEST(AppRegistryTest, ValuesOfAnotherTypeReadAsNone) {
    ScratchHome scratch;
    ScratchHome::setString(scratch.machineRegistry(), "", "DestDir", "/opt/pm");
    ScratchHome::setInt(scratch.machineRegistry(), "", "VideoFormat", 2);
    ScratchHome::setDouble(scratch.machineRegistry(), "", "Version", 2.5);
    ScratchHome::setInt(scratch.userRegistry(), "ProjWiz", "PWLaunchStartup", 0);
    const AppRegistry registry = scratch.registry();

    EXPECT_EQ(registry.readString(Root::Machine, {}, "DestDir"), "/opt/pm");
    // The same value is found when the name is spelled in lower case.
    EXPECT_EQ(registry.readString(Root::Machine, {}, "destdir"), "/opt/pm");
    EXPECT_EQ(registry.readDword(Root::Machine, {}, "DestDir"), std::nullopt);
    EXPECT_EQ(registry.readDword(Root::Machine, {}, "VideoFormat"), 2u);
    EXPECT_EQ(registry.readString(Root::Machine, {}, "VideoFormat"), std::nullopt);
    // A double is neither a string nor a dword, so it reads as none under either call.
    EXPECT_EQ(registry.readString(Root::Machine, {}, "Version"), std::nullopt);
    EXPECT_EQ(registry.readDword(Root::Machine, {}, "Missing"), std::nullopt);
    EXPECT_EQ(registry.readDword(Root::User, "ProjWiz", "PWLaunchStartup"), 0u);
    // The key and name exist only in the user file, so asking the machine root finds nothing.
    EXPECT_EQ(registry.readDword(Root::Machine, "ProjWiz", "PWLaunchStartup"), std::nullopt);
    EXPECT_EQ(registry.readDword(Root::User, "NoSuchKey", "PWLaunchStartup"), std::nullopt);
}

TEST(AppRegistryTest, UserValuesAreWrittenAtOnce) {
    ScratchHome scratch;
    AppRegistry registry = scratch.registry();
    ASSERT_TRUE(registry.writeString("GUI\\FilePaths", "BmpPath", "/pics"));
    ASSERT_TRUE(registry.writeDword("ProjWiz", "PWLaunchStartup", 7));
    // The string is already in the user file's text right after writeString, with no other call to
    // flush it.
    EXPECT_NE(test::readFile(scratch.userRegistry()).find("/pics"), std::string::npos);

    // A second registry built from the same home finds the values, even with the key path in other
    // letter case.
    const AppRegistry other = scratch.registry();
    EXPECT_EQ(other.readString(Root::User, "gui\\filepaths", "BmpPath"), "/pics");
    EXPECT_EQ(other.readDword(Root::User, "ProjWiz", "PWLaunchStartup"), 7u);

    ASSERT_TRUE(registry.deleteUserValue("ProjWiz", "PWLaunchStartup"));
    // The value is also gone for other, which was made before the delete.
    EXPECT_EQ(other.readDword(Root::User, "ProjWiz", "PWLaunchStartup"), std::nullopt);
    // Deleting a value that is already gone returns false.
    EXPECT_FALSE(registry.deleteUserValue("ProjWiz", "PWLaunchStartup"));
}

TEST(AppRegistryTest, DamagedFileIsKeptAndNamed) {
    ScratchHome scratch;
    const std::string garbage = "this is not a registry file\n\x01\x02";
    test::writeFile(scratch.userRegistry(), garbage);
    AppRegistry registry = scratch.registry();
    EXPECT_EQ(registry.readString(Root::User, {}, "TempDir"), std::nullopt);
    EXPECT_NE(registry.lastError().find(scratch.userRegistry().string()), std::string::npos);
    EXPECT_FALSE(registry.writeString({}, "TempDir", "/x"));
    // The file still holds the garbage byte for byte, so a failed write leaves a damaged file as
    // it was.
    EXPECT_EQ(test::readFile(scratch.userRegistry()), garbage);
}

TEST(AppRegistryTest, ABatchWritesTheFileOnceWhenItEnds) {
    ScratchHome scratch;
    AppRegistry registry = scratch.registry();
    {
        // Batches nest, and the file is written only when the outer one ends.
        const AppRegistry::Batch outer(registry);
        {
            const AppRegistry::Batch inner(registry);
            ASSERT_TRUE(registry.writeString("Layouts\\Factory", "MainWindow", "0:1"));
            ASSERT_TRUE(registry.writeDword("Layouts\\Factory", "ForceDocked", 1));
        }
        // Read back from memory at once; not yet in the file.
        EXPECT_EQ(registry.readDword(Root::User, "Layouts\\Factory", "ForceDocked"), 1u);
        // The user file does not exist yet, because nothing has been written to disk before the
        // outer Batch ends.
        EXPECT_FALSE(std::filesystem::exists(scratch.userRegistry()));
    }
    EXPECT_NE(test::readFile(scratch.userRegistry()).find("0:1"), std::string::npos);
}

TEST(SkippedModules, AModuleThatFailsIsToldOnceUntilItLoadsAgain) {
    ScratchHome scratch;
    AppRegistry registry = scratch.registry();
    // The second argument lists failures and the third lists modules that loaded.
    const std::vector<std::string> bad{"bad.mzx: the module did not start (PLGInit)"};
    EXPECT_EQ(newlySkippedModules(registry, bad, {"good.mzx"}), bad);
    EXPECT_TRUE(newlySkippedModules(registry, bad, {"good.mzx"}).empty());  // told already
    // Once bad.mzx loads, its record is cleared, so the failure that follows is reported again.
    EXPECT_TRUE(newlySkippedModules(registry, {}, {"bad.mzx"}).empty());    // mended
    EXPECT_EQ(newlySkippedModules(registry, bad, {}), bad);                 // broken again
}

}  // namespace
}  // namespace pm
