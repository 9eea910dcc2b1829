/*
 * Saves projects through the test document and opens them again to check what survives, and drives
 * the saver into each way a save can fail. makeScenes gives the fixture's project scenes with
 * generated pictures. Most tests save to a temporary folder, open the file in a second document
 * and compare scene times, keys, markers, background, frame, sound and metadata. Failures are
 * forced by a progress reporter that cancels, a process file-size limit, a set free-space figure,
 * a read-only folder, and RefusingKey, which refuses to create one child. Each failure test checks
 * the error code, the detail text, and that an earlier file is left as it was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "ProjectFixtures.h"
#include "audio/SoundTrack.h"
#include "core/ChangeListener.h"
#include "core/ErrorInfo.h"
#include "core/ProgressReporter.h"
#include "core/ProjectContext.h"
#include "document/detail/ProjectFileParts.h"
#include "document/detail/ProjectSaver.h"
#include "render/SceneImage.h"
#include "store/FileStorage.h"
#include "store/MemoryStorage.h"
#include "store/StoreKey.h"

namespace pm {
namespace {

using test::kSecond;

// A keyframe description with value, time and mode filled in, and a mask that names those three
// fields.
KeyframeDesc valueKey(float value, float time, InterpolationMode mode) {
    KeyframeDesc d;
    d.value = value;
    d.time = time;
    d.mode = mode;
    d.mask = KF_VALUE | KF_TIME | KF_MODE;
    return d;
}

// A key that passes everything to a real one, except that it refuses to make one child.
class RefusingKey final : public StoreKey {
public:
    // adopt takes the newly allocated wrapper into a StoreKeyPtr; since the destructor is private,
    // the wrapper is freed only through destroy().
    static StoreKeyPtr wrap(StoreKeyPtr inner, std::string refused) {
        return StoreKeyPtr::adopt(new RefusingKey(std::move(inner), std::move(refused)));
    }
    void destroy() override { delete this; }
    std::uint32_t typeCode() const override { return m_inner->typeCode(); }
    StoreKeyPtr openChild(std::string_view name) override { return m_inner->openChild(name); }
    // The only change from the wrapped key: creating the refused child returns null, a failure the
    // saver must report, while every other name and every other call go straight to the inner key.
    StoreKeyPtr createChild(std::string_view name) override {
        return name == m_refused ? nullptr : m_inner->createChild(name);
    }
    int deleteChild(std::string_view name) override { return m_inner->deleteChild(name); }
    int childName(int index, char* buffer, std::size_t size) override {
        return m_inner->childName(index, buffer, size);
    }
    int renameChild(std::string_view name, std::string_view newName) override {
        return m_inner->renameChild(name, newName);
    }
    std::int64_t getRaw(ValueType type, std::string_view name, void* buffer, std::size_t size,
                        const void* defaultData) override {
        return m_inner->getRaw(type, name, buffer, size, defaultData);
    }
    int setRaw(ValueType type, std::string_view name, const void* data, std::size_t size) override {
        return m_inner->setRaw(type, name, data, size);
    }
    int deleteValue(std::string_view name) override { return m_inner->deleteValue(name); }
    int hasValue(std::string_view name) override { return m_inner->hasValue(name); }
    int valueName(int index, char* buffer, std::size_t size) override {
        return m_inner->valueName(index, buffer, size);
    }
    int renameValue(std::string_view name, std::string_view newName) override {
        return m_inner->renameValue(name, newName);
    }
    std::int64_t valueSize(std::string_view name) override { return m_inner->valueSize(name); }
    ValueType valueType(std::string_view name) override { return m_inner->valueType(name); }

private:
    // The wrapper holds its own reference to the inner key, so the real store key lives as long as
    // the wrapper does.
    RefusingKey(StoreKeyPtr inner, std::string refused)
        : StoreKey(false), m_inner(std::move(inner)), m_refused(std::move(refused)) {}
    ~RefusingKey() = default;
    StoreKeyPtr m_inner;
    std::string m_refused;
};

// Saves with room for no more than 20,000 bytes a file, as a disk that fills up while the
// pictures are written.
bool saveOnAFullDisk(test::TestDocument& doc, const std::string& path) {
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
    // process; a later test checks for that reason in the error detail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) {
        ADD_FAILURE() << "no file size limit to set";
        // Returning true makes the caller's EXPECT_FALSE fail as well, so a limit that cannot be
        // set is never mistaken for a refused save.
        return true;
    }
    rlimit small = old;
    // The 20,000-byte soft limit applies to every file the process writes, including the temporary
    // file beside the target.
    small.rlim_cur = 20'000;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        ADD_FAILURE() << "the file size limit cannot be set";
        return true;
    }
    const bool saved = doc.save(path);
    // The old limit is restored before returning, so later tests can write files of any size.
    setrlimit(RLIMIT_FSIZE, &old);
    return saved;
}

class ProjectFileTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::TestDocument doc;
    // project and errors are references into the fixture document's context, valid for as long as
    // doc lives.
    Project& project = doc.context().project();
    ErrorInfo& errors = doc.context().errors();

    std::string file(const std::string& name) const { return folder.file(name); }

    // Scenes of `count` given pictures laid out one after another with 1 s overlaps.
    void makeScenes(int count) {
        // The document starts with one scene; it is removed, so the project holds only the scenes
        // made here.
        project.deleteScene(0, false);
        for (int i = 0; i < count; ++i) {
            const std::string picture = file("p" + std::to_string(i) + ".png");
            test::writePicture(picture, 120, 100, i);
            // Each scene after the first starts 1 s before the previous one ends: with lengths of
            // 3, 4 and 5 s, the starts are 0, 2 s and 5 s.
            const TickTime start = i == 0 ? 0 : project.endAt(project.sceneCount() - 1) - kSecond;
            ASSERT_GE(project.addScene(picture, start, (3 + i) * kSecond, 40 + 3 * i), 0);
        }
    }
};

// Values are recorded before the save and compared with a second document's load of the file, so
// nothing carries over in memory.
TEST_F(ProjectFileTest, ThreeScenesComeBackInOrderWithTimesKeysMarkersAndBackground) {
    makeScenes(3);
    Scene& second = *project.sceneAt(1);
    ASSERT_NE(second.setKeyAtTime(PosX, 0.2f, valueKey(1.25f, 0.2f, InterpolationMode::Linear)), 0);
    KeyframeDesc shaped = valueKey(0.5f, 0.7f, InterpolationMode::Spline);
    shaped.slope = 0.3f;
    shaped.inLength = 0.4f;
    shaped.outLength = 1.7f;
    shaped.userDefined = 1;
    shaped.mask = 0;
    ASSERT_NE(second.setKeyAtTime(PosX, 0.7f, shaped), 0);
    ASSERT_NE(project.sceneAt(2)->setKeyAtTime(Scale, 0.5f,
                                               valueKey(2.5f, 0.5f, InterpolationMode::Constant)),
              0);
    ASSERT_TRUE(doc.context().addMarker(-1, 2 * kSecond, 3));
    ASSERT_TRUE(doc.context().addMarker(-1, 5 * kSecond, 0));
    project.setBackgroundColour({33, 128, 254, 255}, 1);
    project.setVAspRatio(16.0 / 9.0);
    project.setAssumedWidth(1280);

    std::vector<TickTime> starts, lengths;
    std::vector<std::vector<std::vector<KeyframeDesc>>> keys;
    for (int i = 0; i < 3; ++i) {
        starts.push_back(project.startAt(i));
        lengths.push_back(project.sceneAt(i)->length());
        keys.push_back(test::allKeys(*project.sceneAt(i)));
    }
    const std::string path = file("three.mzp");
    ASSERT_TRUE(doc.save(path)) << errors.text();

    test::TestDocument other;
    ASSERT_TRUE(other.open(path)) << other.context().errors().text();
    Project& loaded = other.context().project();
    ASSERT_EQ(loaded.sceneCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.startAt(i), starts[i]) << i;
        EXPECT_EQ(loaded.sceneAt(i)->length(), lengths[i]) << i;
        test::expectSameKeys(keys[i], test::allKeys(*loaded.sceneAt(i)));
        // Embedded by default: the picture is named by its file's name in brackets.
        EXPECT_EQ(loaded.sceneAt(i)->picture().path(), "[p" + std::to_string(i) + ".png]");
        // Ids are handed out afresh; the stored ones do not come back.
        EXPECT_EQ(loaded.idAt(i), i + 1);
    }
    const auto& markers = other.context().markers().all();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].number, 3);
    EXPECT_EQ(markers[0].time, 2 * kSecond);
    EXPECT_EQ(markers[1].time, 5 * kSecond);
    EXPECT_EQ(loaded.backgroundColour(), (Project::Colour{33, 128, 254, 255}));
    EXPECT_DOUBLE_EQ(loaded.vAspRatio(), 16.0 / 9.0);
    EXPECT_EQ(loaded.assumedWidth(), 1280);
    EXPECT_EQ(loaded.currentSceneId(), -1);
}

// Counts what the views hear.
struct Heard : ChangeListener {
    // Every change code sent to the listener, in the order received.
    std::vector<std::uint32_t> codes;
    std::int32_t onChange(std::uint32_t code, ChangeArgument) override {
        codes.push_back(code);
        return 0;
    }
};

TEST_F(ProjectFileTest, SavingChangesNothingTheUserSees) {
    makeScenes(3);
    // The whole project with its cursor in the second scene, then a scene edited.
    for (const int edited : {-1, project.idAt(2)}) {
        // -1 selects the whole project; the second pass selects the third scene by its id.
        project.selectScene(edited);
        project.setCursor(0.6f);
        project.current().setCursor(0.4f);
        Heard heard;
        // The listener is attached only around the save, so the selection and cursor changes above
        // are not counted.
        doc.context().addListener(&heard);
        ASSERT_TRUE(doc.save(file("seen.mzp"))) << errors.text();
        doc.context().removeListener(&heard);
        EXPECT_EQ(project.currentSceneId(), edited);
        EXPECT_FLOAT_EQ(project.current().cursor(), 0.4f) << edited;
        // With -1, only the 0.4 set through current() is checked; the project's own 0.6 is checked
        // only when a scene is selected.
        if (edited >= 0) {
            EXPECT_FLOAT_EQ(project.cursor(), 0.6f);
        }
        EXPECT_TRUE(heard.codes.empty()) << heard.codes.size() << " changes told";
    }
}

TEST_F(ProjectFileTest, TwelveScenesKeepTheirOwnStartTimes) {
    // In store order "SceneStartTime10" comes before "SceneStartTime2".
    project.deleteScene(0, false);
    for (int i = 0; i < 12; ++i) {
        // Starts are 0, 4, 8, ..., 44 s and lengths cycle through 5, 6 and 7 s, so neighbouring
        // scenes overlap; no picture is given.
        ASSERT_GE(project.addScene({}, i * 4 * kSecond, (5 + (i % 3)) * kSecond), 0);
    }
    std::vector<TickTime> starts, lengths;
    for (int i = 0; i < 12; ++i) {
        starts.push_back(project.startAt(i));
        lengths.push_back(project.sceneAt(i)->length());
    }
    const std::string path = file("twelve.mzp");
    ASSERT_TRUE(doc.save(path));
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    ASSERT_EQ(other.context().project().sceneCount(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(other.context().project().startAt(i), starts[i]) << i;
        EXPECT_EQ(other.context().project().sceneAt(i)->length(), lengths[i]) << i;
    }
}

TEST_F(ProjectFileTest, EveryBackgroundByteComesBack) {
    const std::string path = file("colour.mzp");
    // v runs 0, 3, ..., 255, which is 86 colours; green and blue are clamped at 255, so v = 255
    // saves (255, 255, 255).
    for (int v = 0; v < 256; v += 3) {
        const Project::Colour colour{static_cast<std::uint8_t>(v),
                                     static_cast<std::uint8_t>(std::min(v + 1, 255)),
                                     static_cast<std::uint8_t>(std::min(v + 2, 255)), 255};
        project.setBackgroundColour(colour, 1);
        ASSERT_TRUE(doc.save(path));
        // A new document for each colour, so the colour can come only from the file.
        test::TestDocument other;
        ASSERT_TRUE(other.open(path));
        ASSERT_EQ(other.context().project().backgroundColour(), colour) << v;
    }
}

TEST_F(ProjectFileTest, NoFileGivesANewProject) {
    makeScenes(2);
    ASSERT_TRUE(doc.context().addMarker(-1, kSecond, 0));
    // Opening a path with no file succeeds and resets the document to a new project: one scene
    // with id 0 and no markers.
    EXPECT_TRUE(doc.open(file("absent.mzp")));
    EXPECT_EQ(project.sceneCount(), 1);
    EXPECT_EQ(project.sceneAt(0)->id(), 0);
    EXPECT_TRUE(doc.context().markers().all().empty());
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFileUntouched) {
    makeScenes(3);
    const std::string path = file("keep.mzp");
    ASSERT_TRUE(doc.save(path));
    const auto before = test::readFile(path);
    ASSERT_FALSE(before.empty());

    // Half-way through a cancel from the progress display.
    ASSERT_NE(project.sceneAt(0)->setKeyAtTime(PosY, 0.5f,
                                               valueKey(0.1f, 0.5f, InterpolationMode::Linear)),
              0);
    // The reporter cancels on its second refresh, so the save stops after it has started reporting
    // progress.
    struct CancelAtSecondScene : ProgressReporter {
        int calls = 0;
        void refresh() override {
            if (++calls == 2) {
                cancel();
            }
        }
    } progress;
    progress.begin("save");
    EXPECT_FALSE(doc.save(path, &progress));
    // The file on disk still holds the bytes of the first save.
    EXPECT_EQ(test::readFile(path), before);

    // A disk that fills up while the pictures are written.
    EXPECT_FALSE(saveOnAFullDisk(doc, path));
    EXPECT_EQ(errors.code(), 6206u);
    EXPECT_EQ(test::readFile(path), before);
    // The temporary file, named as the target with "tmp" appended, is gone after the failed save.
    EXPECT_FALSE(std::filesystem::exists(path + "tmp"));
}

TEST_F(ProjectFileTest, ASceneNodeWithoutItsRenderSettingsReports6205) {
    makeScenes(1);
    MemoryStorage store;
    store.open();
    // The wrapped root refuses only PzRenderSettings, the one child whose failure the saver
    // reports with 6205 rather than 6206.
    StoreKeyPtr node = RefusingKey::wrap(store.root(), "PzRenderSettings");
    SoundTrack sound;
    ProjectFile::Options options;
    std::shared_ptr<detail::EmbeddedSource> source;
    MemoryStorage metaData;
    metaData.open();
    detail::NestedProjects nested;
    std::vector<ProjectFile::PictureProblem> problems;
    detail::StoredLinks links;
    // ProjectFileParts gathers references to these locals, so the saver runs without a document
    // file and with no progress reporter.
    detail::ProjectFileParts parts{doc.context(), sound,  options,  source,
                                   metaData,      nested, problems, links};
    detail::ProjectSaver saver(parts, file("x.mzp"), nullptr);
    errors.clear();
    EXPECT_FALSE(saver.writeSceneNode(*node, *project.sceneAt(0)));
    EXPECT_EQ(errors.code(), 6205u);
    // Any other child that cannot be made is 6206, "Could not save project file".
    errors.clear();
    StoreKeyPtr other = RefusingKey::wrap(store.root(), "PzKeyframes");
    EXPECT_FALSE(saver.writeSceneNode(*other, *project.sceneAt(0)));
    EXPECT_EQ(errors.code(), 6206u);
}

TEST_F(ProjectFileTest, NotEnoughFreeSpaceRefusesTheSaveButNeverTheOpen) {
    // Five scenes with their pictures, thumbnails and keys: more than 1 MB twice over.
    makeScenes(5);
    const std::string path = file("space.mzp");
    // freeMegabytes sets the free space the document sees; 1 MB is less than five scenes need, so
    // the save is refused with 6219 and no file appears at the target.
    doc.freeMegabytes = 1;
    EXPECT_FALSE(doc.save(path));
    EXPECT_EQ(errors.code(), 6219u);
    EXPECT_FALSE(std::filesystem::exists(path));
    errors.clear();
    // With freeMegabytes cleared, the same save succeeds.
    doc.freeMegabytes = std::nullopt;
    ASSERT_TRUE(doc.save(path));
    // Opening writes nothing: a full disk does not stop it.
    test::TestDocument other;
    other.freeMegabytes = 0;
    EXPECT_TRUE(other.open(path)) << other.context().errors().text();
    EXPECT_EQ(other.context().project().sceneCount(), 5);
}

TEST_F(ProjectFileTest, ASaveNeedsSpaceOnlyForWhatTheFileHolds) {
    // Three pictures of 8 MB each: a file that only names them is small, one that holds them is
    // not.
    project.deleteScene(0, false);
    for (int i = 0; i < 3; ++i) {
        const std::string picture = file("big" + std::to_string(i) + ".png");
        test::writePicture(picture, 120, 100, i);
        // 8 MB of zeros appended to each picture make its file large, while the picture still
        // reads as 120 by 100.
        std::ofstream(picture, std::ios::binary | std::ios::app)
            << std::string(8u << 20, '\0');  // past the picture's end, where no reader looks
        ASSERT_GE(project.addScene(picture, 4 * i * kSecond, 4 * kSecond), 0) << errors.text();
    }
    struct Case {
        bool embed;
        bool saved;
    };
    // Holding them first: once the file kept open links them, they stay linked.
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        // Embedding needs more than 24 MB for the three padded files against 5 MB free, so that
        // save fails with 6219; linking writes only their paths and fits.
        doc.setEmbed(c.embed);
        doc.freeMegabytes = 5;
        errors.clear();
        EXPECT_EQ(doc.save(file("big.mzp")), c.saved) << c.embed << ": " << errors.text();
        EXPECT_EQ(errors.code(), c.saved ? 0u : 6219u) << c.embed;
    }
}

TEST_F(ProjectFileTest, AProjectOfOneAndAHalfMegabytesSavesWithFiveFree) {
    project.deleteScene(0, false);
    for (int i = 0; i < 12; ++i) {
        const std::string picture = file("p" + std::to_string(i) + ".png");
        test::writePicture(picture, 120, 100, i);
        ASSERT_GE(project.addScene(picture, 4 * i * kSecond, 4 * kSecond), 0) << errors.text();
    }
    // The pictures are linked, and with 5 MB free the save must still succeed; the file size is
    // then checked to lie between 1,000,000 and 2,000,000 bytes.
    doc.setEmbed(false);
    doc.freeMegabytes = 5;
    const std::string path = file("small.mzp");
    ASSERT_TRUE(doc.save(path)) << errors.text();
    const auto size = std::filesystem::file_size(path);
    EXPECT_GT(size, 1'000'000u);
    EXPECT_LT(size, 2'000'000u);
}

// Makes a folder read-only for as long as it lives.
class ReadOnlyFolder {
public:
    // The owner keeps only read and execute rights: the folder can be listed and entered, but no
    // file can be created in it.
    explicit ReadOnlyFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
        std::filesystem::create_directories(m_folder);
        std::filesystem::permissions(
            m_folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    // The error_code overload keeps the destructor from throwing; restoring full owner rights
    // makes the folder writable again after the test.
    ~ReadOnlyFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ec);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path m_folder;
};

TEST_F(ProjectFileTest, AFolderThatTakesNoFileIsSaidToBeSoNotToBeFull) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, whom a folder's permissions do not stop";
    }
    makeScenes(1);
    const ReadOnlyFolder readOnly(file("locked"));
    const std::string path = file("locked/show.mzp");
    // A read-only file system tells of no free space at all.
    doc.freeMegabytes = 0;
    // Even though no free space is reported, the save must fail with 6206 and a detail that names
    // the unwritable folder, not with 6219.
    EXPECT_FALSE(doc.save(path));
    EXPECT_EQ(errors.code(), 6206u);
    EXPECT_EQ(errors.detail(), path + ": the folder " + file("locked") + " cannot be written (" +
                                   std::strerror(EACCES) + ")");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProjectFileTest, AFailedSaveGivesTheSystemsReasonAndNamesTheFileChosen) {
    makeScenes(3);
    const std::string path = file("full.mzp");
    // A disk that fills up while the pictures are written.
    EXPECT_FALSE(saveOnAFullDisk(doc, path));
    EXPECT_EQ(errors.code(), 6206u);
    // The detail names the chosen path and the system's text for EFBIG, the error the file-size
    // limit produces.
    EXPECT_EQ(errors.detail(), path + ": it cannot be written (" + std::strerror(EFBIG) + ")");
}

TEST_F(ProjectFileTest, FilesThatHoldNoProjectAreNamedOnceWithWhatIsWrong) {
    std::filesystem::create_directory(file("folder.mzp"));
    // Forty bytes of 'x', which form no store at all.
    test::writeFile(file("text.mzp"), std::vector<std::uint8_t>(40, 'x'));
    {
        // A store whose one value claims data past the end of the file.
        FileStorage storage;
        ASSERT_TRUE(storage.open(file("cut.mzp"), FileStorage::kCreateNew));
        const std::vector<std::uint8_t> data(5000, 7);
        ASSERT_TRUE(storage.root()->setBinary("data", data.data(), data.size()));
        ASSERT_TRUE(storage.close());
        // Cutting the file to 2000 bytes leaves the data of the 5000-byte value past the end.
        std::filesystem::resize_file(file("cut.mzp"), 2000);
    }
    {
        FileStorage storage;
        ASSERT_TRUE(storage.open(file("other.mzp"), FileStorage::kCreateNew));
        // A readable store whose FileType differs from the project format's.
        ASSERT_TRUE(storage.root()->setString("FileType", "Template"));
        ASSERT_TRUE(storage.close());
    }
    const std::string notAProject = ": not a Pictomove project, or a damaged one";
    struct Case {
        std::string name;
        std::string says;
    };
    const Case cases[] = {
        {"folder.mzp", ": it is a folder"},
        {"text.mzp", notAProject + " (the QVSF signature is missing)"},
        {"cut.mzp", notAProject + " (the data of entry "},
        {"other.mzp", notAProject + " (FileType is not \"Rev&Udud\")"},
    };
    for (const Case& c : cases) {
        const std::string path = file(c.name);
        errors.clear();
        EXPECT_FALSE(doc.open(path)) << c.name;
        EXPECT_EQ(errors.code(), 6205u) << c.name;
        // Each detail must start with the path and the expected reason; for cut.mzp the reason is
        // matched only up to the entry number.
        EXPECT_EQ(errors.detail().rfind(path + c.says, 0), 0u) << errors.detail();
        const std::string text = errors.text();
        // The full text names the path at most once.
        EXPECT_EQ(text.find(path), text.rfind(path)) << text;
    }
}

TEST_F(ProjectFileTest, ANewProjectIsSixteenByNineAtFullHdAndFilesKeepTheirOwnFrame) {
    doc.newProject();
    EXPECT_EQ(project.vAspRatio(), Project::kNewProjectAspect);
    EXPECT_EQ(project.defaultOutputWidth(), 1920);
    EXPECT_EQ(project.defaultOutputHeight(), 1080);

    // A file saved with its own frame opens with it.
    project.setVAspRatio(1.3333);
    project.setAssumedWidth(720);
    const std::string path = file("four-three.mzp");
    ASSERT_TRUE(doc.save(path));
    doc.newProject();
    ASSERT_TRUE(doc.open(path));
    EXPECT_EQ(project.vAspRatio(), 1.3333);
    EXPECT_EQ(project.assumedWidth(), 720);

    // A file that names no frame gets the format's own, not the new project's.
    {
        FileStorage storage;
        ASSERT_TRUE(storage.open(path, FileStorage::kOpenExisting));
        // Both values are removed, so the load must supply them itself.
        ASSERT_TRUE(storage.root()->deleteValue("VAspRatio"));
        ASSERT_TRUE(storage.root()->deleteValue("AssumedWidth"));
        ASSERT_TRUE(storage.close());
    }
    doc.newProject();
    ASSERT_TRUE(doc.open(path));
    // The file without those values opens with 1.3333 and 720, although newProject() has just set
    // the new project's values.
    EXPECT_EQ(project.vAspRatio(), 1.3333);
    EXPECT_EQ(project.assumedWidth(), 720);
    // So does an older file whose root is its only scene, whatever the project before had.
    const std::string single = file("single.mzp");
    {
        FileStorage storage;
        ASSERT_TRUE(storage.open(single, FileStorage::kCreateNew));
        StoreKeyPtr root = storage.root();
        root->setString("FileType", "Rev&Udud");
        // A root that holds the scene nodes itself, as older files do, with only an empty
        // ImageName in its settings.
        root->createChild("PzKeyframes");
        root->createChild("PzRenderSettings")->setString("ImageName", "");
        root.reset();
        ASSERT_TRUE(storage.close());
    }
    doc.newProject();
    ASSERT_TRUE(doc.open(single)) << errors.text();
    EXPECT_EQ(project.vAspRatio(), 1.3333);
    EXPECT_EQ(project.assumedWidth(), 720);
    // A path without a file is a new project too.
    ASSERT_TRUE(doc.open(file("absent.mzp")));
    EXPECT_EQ(project.vAspRatio(), Project::kNewProjectAspect);
    EXPECT_EQ(project.assumedWidth(), Project::kNewProjectWidth);
}

TEST_F(ProjectFileTest, SoundEmbeddedOpensAfterItsFileIsGone) {
    const std::string sound = file("tune.wav");
    test::writeSound(sound, 2.0);
    ASSERT_TRUE(doc.sound().open(sound).ok());
    // The times are changed from what opening gave, so the comparison after the load checks that
    // they were stored.
    ASSERT_TRUE(doc.sound().setTimes(kSecond / 4, kSecond, kSecond / 10, kSecond / 5));
    const SoundSettings settings = doc.sound().settings();
    const std::string path = file("sound.mzp");
    ASSERT_TRUE(doc.save(path));
    // Once the sound file is removed, only the copy held in the project is left.
    std::filesystem::remove(sound);

    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    EXPECT_TRUE(other.sound().isPresent());
    EXPECT_TRUE(other.sound().isEmbedded());
    EXPECT_EQ(other.sound().settings(), settings);
    // Saved again, the name stays the file's own name.
    ASSERT_TRUE(other.save(path));
    test::TestDocument third;
    ASSERT_TRUE(third.open(path));
    // After the second save the file name still reads as the original path, while the display name
    // is the file's name in brackets.
    EXPECT_EQ(third.sound().fileName(), sound);
    EXPECT_EQ(third.sound().displayName(), "[tune.wav]");
}

TEST_F(ProjectFileTest, ALinkedSoundStaysLinked) {
    const std::string sound = file("tune.wav");
    test::writeSound(sound, 2.0);
    ASSERT_TRUE(doc.sound().open(sound).ok());
    // With embedding off, the sound is saved as a link to its path.
    doc.setEmbed(false);
    const std::string path = file("linked-sound.mzp");
    ASSERT_TRUE(doc.save(path));
    // Saved again where sounds go into the project unless it links them.
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    // The second document saves again and still keeps the link, because the file it opened links
    // the sound; no SoundData is written.
    ASSERT_TRUE(other.save(path));
    FileStorage storage;
    ASSERT_TRUE(storage.open(path, FileStorage::kReadOnly));
    StoreKeyPtr node = storage.root()->openChild("PzSoundSettings");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->readString("SoundFilename"), sound);
    EXPECT_EQ(node->valueType("SoundData"), ValueType::None);
}

TEST_F(ProjectFileTest, AMissingSoundIsAskedForAndGivingUpLeavesNoSound) {
    const std::string sound = file("tune.wav");
    test::writeSound(sound, 1.0);
    ASSERT_TRUE(doc.sound().open(sound).ok());
    doc.setEmbed(false);
    const std::string path = file("nosound.mzp");
    ASSERT_TRUE(doc.save(path));
    std::filesystem::rename(sound, file("moved.wav"));

    struct SoundHooks : HostHooks {
        std::string answer;
        int asked = 0;
        std::vector<std::string> reasons;
        // Each call records the reason it was given; the first call gets the moved file's path,
        // and answer is cleared after use, so every later call gets an empty path.
        std::int32_t askForMissingSound(const std::string&, const std::string& reason,
                                        std::string& path) override {
            ++asked;
            reasons.push_back(reason);
            path = answer;
            answer.clear();
            return 1;
        }
    } hooks;
    hooks.answer = file("moved.wav");
    test::TestDocument other;
    other.context().setHooks(&hooks);
    ASSERT_TRUE(other.open(path));
    EXPECT_EQ(hooks.asked, 1);
    EXPECT_EQ(other.sound().fileName(), file("moved.wav"));
    std::filesystem::remove(file("moved.wav"));
    other.context().errors().clear();
    // The moved file is gone and the hook now answers with an empty path, so the open goes on
    // without a sound.
    ASSERT_TRUE(other.open(path));
    EXPECT_EQ(hooks.asked, 2);
    EXPECT_FALSE(other.sound().isPresent());
    // The project opens; the record says which sound was lost.
    EXPECT_EQ(other.context().errors().code(), 6218u);
    EXPECT_NE(other.context().errors().text().find("tune.wav"), std::string::npos);
    // Saved, it keeps naming the sound, which is found again once it is back.
    const std::string resaved = file("resaved.mzp");
    // The resaved file still names the original path, so writing a sound there again makes it
    // load.
    ASSERT_TRUE(other.save(resaved));
    test::writeSound(sound, 1.0);
    {
        test::TestDocument back;
        ASSERT_TRUE(back.open(resaved));
        EXPECT_TRUE(back.sound().isPresent());
        EXPECT_EQ(back.sound().fileName(), sound);
    }
    std::filesystem::remove(sound);
    // A file that is there but holds no sound is asked for with what is wrong with it.
    test::writeFile(sound, std::vector<std::uint8_t>(100, 0x5a));
    other.context().errors().clear();
    ASSERT_TRUE(other.open(path));
    ASSERT_EQ(hooks.reasons.size(), 3u);
    EXPECT_FALSE(hooks.reasons[0].empty());
    EXPECT_FALSE(hooks.reasons[2].empty());
    EXPECT_NE(hooks.reasons[2], hooks.reasons[0]) << hooks.reasons[2];
    other.context().setHooks(nullptr);
}

TEST_F(ProjectFileTest, MetaDataIsKeptAcrossLoadAndSave) {
    const std::string path = file("meta.mzp");
    ASSERT_TRUE(doc.save(path));
    {
        // Another program's data in the file.
        FileStorage storage;
        ASSERT_TRUE(storage.open(path, FileStorage::kOpenExisting));
        // A MetaData subtree that the saver did not write; the load keeps it, and the next save
        // writes it out again.
        StoreKeyPtr meta = storage.root()->createPath("MetaData\\Author");
        ASSERT_TRUE(meta->setString("Name", "Ada"));
        ASSERT_TRUE(meta->setInt64("Stamp", 1234567890123));
        meta.reset();
        ASSERT_TRUE(storage.close());
    }
    ASSERT_TRUE(doc.open(path));
    ASSERT_TRUE(doc.save(file("meta2.mzp")));
    test::TestDocument other;
    ASSERT_TRUE(other.open(file("meta2.mzp")));
    StoreKeyPtr author = other.file().metaData()->openChild("Author");
    ASSERT_TRUE(author);
    EXPECT_EQ(author->readString("Name"), "Ada");
    EXPECT_EQ(author->getInt64("Stamp", 0), 1234567890123);
}

}  // namespace
}  // namespace pm
