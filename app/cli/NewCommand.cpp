/*
 * Implements the new command, which turns pictures into a project with one scene each. The
 * arguments are checked first: the scene options, the output, and that no output replaces a
 * picture or the sound. Named folders are then expanded into files, an empty project is made
 * through ProjectSession, each picture is appended with the chosen default keys, and the sound is
 * attached before saving. Pictures that cannot be used are warned about and skipped. The run fails
 * only when none was added, when it is interrupted, or when the sound or the save fails.
 */
#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/cli/Arguments.h"
#include "app/cli/Commands.h"
#include "app/cli/ProjectSession.h"
#include "app/cli/TerminalProgress.h"
#include "core/ProjectContext.h"
#include "render/PictureInsertion.h"

namespace pm::cli {

namespace {

const char* const kUsageLine =
    "pictomove new -o PROJECT.mzp [--length S] [--overlap S] [--motion none|default|slight] "
    "[--audio FILE] [--size WxH] [--recursive] [--link] PICTURES...";

// The help test checks this text for its defaults, so its numbers must match SceneOptions and
// readSceneOptions.
const char* const kHelpText =
    "Makes a project with one scene per picture. Folders give their files in name order;\n"
    "files that are not pictures are skipped with a warning.\n"
    "  --length S     each scene's length in seconds, 0.1 to 7200; default 5\n"
    "  --overlap S    the transition between two scenes, at most half a scene; default 1\n"
    "  --motion M     none: one key at the start, so the whole picture stands still;\n"
    "                 default: keys at the start and the end, both with the default values\n"
    "                 (still, ready for either end to be changed in the editor);\n"
    "                 slight (the default): a gentle pan or zoom chosen by the picture's shape\n"
    "  --audio FILE   a sound or video file whose sound plays under the whole show\n"
    "  --size WxH     the show's frame: its shape becomes the project's display aspect and its\n"
    "                 width the size renders get; default 1920x1080 (16:9)\n"
    "  --recursive    take the pictures of sub-folders too\n"
    "  --link         keep only the paths of the pictures and the sound: a small project that\n"
    "                 needs those files where they are\n"
    "By default the project holds a copy of every picture and of the sound, so it can be moved\n"
    "and still opens when the originals are gone; it is then as large as those files together.\n"
    "Only as many full pictures stay in memory as the memory settings allow.\n";

// Files named on the command line, and the files of named folders in name order.
std::vector<std::string> expandPictures(const std::vector<std::string>& names, bool recursive,
                                        std::vector<std::string>& problems) {
    // Each folder is sorted on its own and appended in the order the names were given, so naming
    // b/ before a/ keeps b's files first. With --recursive the sort is on the whole path string,
    // so album/1.png comes before album/day2/2.png.
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::error_code ec;
        if (std::filesystem::is_directory(name, ec)) {
            std::vector<std::string> inFolder;
            const auto take = [&](const std::filesystem::directory_entry& entry) {
                // Only regular files are taken; an entry whose check fails sets ec and is left
                // out.
                if (entry.is_regular_file(ec)) {
                    inFolder.push_back(entry.path().string());
                }
            };
            if (recursive) {
                for (const auto& entry : std::filesystem::recursive_directory_iterator(
                         name, std::filesystem::directory_options::skip_permission_denied, ec)) {
                    take(entry);
                }
            } else {
                for (const auto& entry : std::filesystem::directory_iterator(name, ec)) {
                    take(entry);
                }
            }
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (std::filesystem::is_regular_file(name, ec)) {
            files.push_back(name);
        } else {
            // A missing name is only a warning, and the run goes on with the rest.
            problems.push_back(name + ": no such file or folder");
        }
    }
    return files;
}

// The picture's size from its header alone; nothing when it cannot be read.
std::optional<std::pair<int, int>> pictureSize(const std::string& path) {
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    // A format that cannot read a header without its pixels gives nothing, and whyNotAdded then
    // falls back to the loader's own text.
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsNoPixels(format)) {
        return std::nullopt;
    }
    FIBITMAP* header = FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS);
    if (!header) {
        return std::nullopt;
    }
    const std::pair<int, int> size{static_cast<int>(FreeImage_GetWidth(header)),
                                   static_cast<int>(FreeImage_GetHeight(header))};
    FreeImage_Unload(header);
    return size;
}

// One line on why a picture did not become a scene.
std::string whyNotAdded(const std::string& picture, std::string problem) {
    // A picture read as 60 x 40 gets the too-small text. One whose size cannot be read, or that is
    // at least 100 on both sides, gets the problem text instead.
    constexpr int kMinSide = 100;
    if (const auto size = pictureSize(picture);
        size && (size->first < kMinSide || size->second < kMinSide)) {
        return "it is too small (" + std::to_string(size->first) + " x " +
               std::to_string(size->second) + "); a picture needs at least " +
               std::to_string(kMinSide) + " x " + std::to_string(kMinSide) + " pixels";
    }
    // Newlines become spaces so each warning stays on one line of stderr.
    std::replace(problem.begin(), problem.end(), '\n', ' ');
    return problem.empty() ? "it cannot be read" : problem;
}

// How the scenes are made, from the command line.
struct SceneOptions {
    double length = 5.0;
    double overlap = 1.0;
    SceneMotion::DefaultKeys motion = SceneMotion::DefaultKeys::SlightMotion;
    int width = 0;
    int height = 0;
};

// kSuccess, or the usage code after its message.
int readSceneOptions(const Arguments& args, SceneOptions& options) {
    // --length must be from 0.1 to 7200 seconds. --overlap may be any number of seconds here,
    // since runNew cuts it to half a length afterwards.
    if (const auto t = args.value("--length")) {
        const auto v = parsePositive(*t);
        if (!v || *v < 0.1 || *v > 7200.0) {
            return usage("--length wants seconds from 0.1 to 7200", kUsageLine);
        }
        options.length = *v;
    }
    if (const auto t = args.value("--overlap")) {
        const auto v = parseSeconds(*t);
        if (!v) {
            return usage("--overlap wants seconds", kUsageLine);
        }
        options.overlap = *v;
    }
    // Without --motion the value is slight, which keeps the struct's SlightMotion default, so only
    // none and default change it.
    const std::string motion = args.value("--motion").value_or("slight");
    using DefaultKeys = SceneMotion::DefaultKeys;
    if (motion == "none") {
        options.motion = DefaultKeys::AtStart;
    } else if (motion == "default") {
        options.motion = DefaultKeys::AtStartAndEnd;
    } else if (motion != "slight") {
        return usage("--motion is none, default or slight", kUsageLine);
    }
    // Without --size, width and height stay 0, and runNew then keeps the new project's own aspect
    // and width.
    if (const auto size = args.value("--size");
        size && !parseSize(*size, options.width, options.height)) {
        return usage("--size wants WIDTHxHEIGHT, for example 1920x1080", kUsageLine);
    }
    return kSuccess;
}

}  // namespace

int runNew(const std::vector<std::string>& words) {
    Arguments args({"-o", "--output", "--length", "--overlap", "--motion", "--audio", "--size"},
                   {"--help", "--recursive", "--link"});
    // A value means help was printed or the words were wrong, and that value ends the run.
    if (const auto code = parseCommand(args, words, kUsageLine, kHelpText)) {
        return *code;
    }
    // When both -o and --output are given, -o wins.
    const auto out = args.value("-o") ? args.value("-o") : args.value("--output");
    if (!out || args.positional().empty()) {
        return usage("name the project with -o and at least one picture", kUsageLine);
    }
    SceneOptions options;
    if (const int code = readSceneOptions(args, options); code != kSuccess) {
        return code;
    }
    double overlap = options.overlap;
    const double length = options.length;
    if (const int code = checkOutput(*out); code != kSuccess) {
        return code;
    }

    std::vector<std::string> problems;
    const std::vector<std::string> pictures =
        expandPictures(args.positional(), args.flag("--recursive"), problems);
    // The sound joins the inputs so that an -o naming the sound file is refused too.
    std::vector<std::string> inputs = pictures;
    if (const auto audio = args.value("--audio")) {
        inputs.push_back(*audio);
    }
    if (const int refused = refuseInputAsOutput(*out, inputs); refused != kSuccess) {
        return refused;
    }
    // For example, --length 2 --overlap 3 gives 3 > 1, so a note is printed and the overlap
    // becomes 1 second.
    if (overlap > length / 2) {
        char text[128];
        std::snprintf(text, sizeof text, "--overlap %g s is cut to %g s, half the scene length",
                      overlap, length / 2);
        note(text);
        overlap = length / 2;
    }
    // Warnings come only after every argument check that can end the run has passed.
    for (const std::string& p : problems) {
        std::fprintf(stderr, "pictomove: warning: %s\n", p.c_str());
    }
    ProjectSession session;
    session.newProject();
    Project& project = session.context().project();
    // --size 640x480 gives the aspect 640 / 480 = 1.333 and an assumed width of 640.
    if (options.width > 0) {
        project.setVAspRatio(static_cast<double>(options.width) / options.height);
        project.setAssumedWidth(options.width);
    }
    project.setDefaultOverlap(secondsToTicks(overlap));
    // Pictures and sound are copied into the project unless --link keeps only their paths.
    session.setEmbed(!args.flag("--link"));
    // The cache is set up before appending, so only as many full pictures stay in memory as its
    // budget allows.
    session.useImageCache();
    installInterruptHandler();
    TerminalProgress progress;
    progress.begin(std::filesystem::path(*out).filename().string());
    const int added = appendPictures(
        session.context(), pictures, secondsToTicks(length), &progress,
        [&](const InsertedPicture& inserted) {
            // A negative scene id marks a skipped picture. The progress line is cleared first so
            // the warning is not written over it.
            if (inserted.sceneId < 0) {
                progress.clearLine();
                warn("skipped " + inserted.path + ": " +
                     whyNotAdded(inserted.path, inserted.problem));
            } else {
                project.sceneById(inserted.sceneId)->applyDefaultKeyframes(options.motion);
            }
        });
    progress.end();
    if (interrupted()) {
        std::fprintf(stderr, "pictomove: stopped; %s was not made\n", out->c_str());
        return kInterrupted;
    }
    // The errors recorded for skipped pictures are dropped, as each was already warned about.
    session.context().errors().clear();
    if (added == 0) {
        return fail("none of the files is a picture; no project was made");
    }
    // The sound is opened only after the pictures, so a missing sound module can fail only a run
    // that has --audio.
    if (const auto audio = args.value("--audio")) {
        if (!session.setSound(*audio)) {
            return fail(session.errorText());
        }
    }
    if (!session.save(*out)) {
        return fail(session.errorText());
    }
    // Two 3 s scenes overlapping by 1 s print 2 scenes, 5.0 seconds.
    std::printf("%s: %d scenes, %.1f seconds\n", out->c_str(), added,
                ticksToSeconds(project.projectLength()));
    return kSuccess;
}

}  // namespace pm::cli
