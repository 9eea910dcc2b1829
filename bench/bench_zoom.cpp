// A slow zoom-out over fine detail (a 1-pixel checkerboard beside a zone plate, 6000 x 4000) at
// 960 x 540, each frame measured against the same motion drawn at four times the size and
// averaged down 4 x 4, which always draws from the full picture. Prints, in one run:
//  - smoothness: the largest ratio of one frame's mean squared error to its neighbour's (a
//    level change that shows makes it jump), and the same for the RMS error;
//  - the mean PSNR against that reference;
//  - the checkerboard's mean brightness (its true mean is 127.5), and the frame furthest off it;
//  - the frame-by-frame RMS errors.
// One iteration: the figures are about the pictures, not the time taken.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "core/ProjectContext.h"
#include "render/PerfKit.h"
#include "render/SceneImage.h"
#include "render/ScenePictureFactory.h"
#include "render/SceneRenderer.h"
#include "render/tests/PictureFiles.h"

namespace {

using namespace pm;

constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr int kOversample = 4;
constexpr int kFrames = 150;  // five seconds at 30 frames per second
// Needed scales from 0.77 to 0.30: three level changes of the default schedule.
constexpr float kScaleFrom = 3.2f;
constexpr float kScaleTo = 1.25f;
// Frame pixels left of the centre show the checkerboard half; a margin keeps the zone plate out.
constexpr int kBoardLeft = 16;
constexpr int kBoardRight = kWidth / 2 - 16;
constexpr int kBoardTop = 16;
constexpr int kBoardBottom = kHeight - 16;

// Left half a 0/255 checkerboard of single pixels; right half a zone plate whose rings reach
// half a cycle per pixel 1500 pixels from its centre.
std::uint32_t finePicture(int x, int y) {
    if (x < kPictureWidth / 2) {
        const int v = ((x + y) & 1) != 0 ? 255 : 0;
        return test::bgra(v, v, v);
    }
    const double dx = x - 4500.0;
    const double dy = y - 2000.0;
    const double phase = std::numbers::pi * (dx * dx + dy * dy) / 3000.0;
    const int v = static_cast<int>(std::lround(127.5 + 127.5 * std::cos(phase)));
    return test::bgra(v, v, v);
}

struct Setup {
    test::TempFolder folder;
    ProjectContext context;
    Scene* scene = nullptr;
    Setup() {
        context.initialise(false);
        installScenePictures(context);
        context.project().setVAspRatio(16.0 / 9.0);
        context.project().setAssumedWidth(kWidth);
        // As an export draws it: the whole picture, whatever the preview's memory limit.
        context.project().setExportState(1);
        const std::string path = folder.file("fine.bmp");
        test::writeFile(
            path, test::encodePicture(kPictureWidth, kPictureHeight, 24, FIF_BMP, finePicture));
        Project& p = context.project();
        p.insertSceneAt(0, path, kFrames * kTicksPerSecond / 30);
        scene = p.sceneAt(0);
        key(0.0f, kScaleFrom);
        key(1.0f, kScaleTo);
    }
    void key(float t, float value) const {
        KeyframeDesc d;
        d.value = value;
        d.time = t;
        d.mode = InterpolationMode::Linear;
        d.mask = KF_VALUE | KF_TIME | KF_MODE;
        scene->setKeyAtTime(Scale, t, d);
    }
};

struct Frame {
    ImageBuffer image;
    Frame(int w, int h) { PerfKit::allocate(&image, PixelFormat::Bgra32, w, h); }
    ~Frame() { PerfKit::free(&image); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

// The large frame averaged over each block of kOversample x kOversample pixels, B, G and R.
std::vector<double> averagedDown(const ImageBuffer& large) {
    std::vector<double> out(static_cast<std::size_t>(kWidth) * kHeight * 3, 0.0);
    constexpr double kShare = 1.0 / (kOversample * kOversample);
    for (int y = 0; y < kHeight * kOversample; ++y) {
        const std::uint8_t* row = large.row(static_cast<std::uint32_t>(y));
        double* o = &out[static_cast<std::size_t>(y / kOversample) * kWidth * 3];
        for (int x = 0; x < kWidth * kOversample; ++x) {
            for (int c = 0; c < 3; ++c) {
                o[(x / kOversample) * 3 + c] += row[4 * x + c] * kShare;
            }
        }
    }
    return out;
}

double meanSquaredError(const ImageBuffer& frame, const std::vector<double>& reference) {
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = frame.row(static_cast<std::uint32_t>(y));
        const double* r = &reference[static_cast<std::size_t>(y) * kWidth * 3];
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double d = row[4 * x + c] - r[3 * x + c];
                sum += d * d;
            }
        }
    }
    return sum / (3.0 * kWidth * kHeight);
}

double boardMean(const ImageBuffer& frame) {
    double sum = 0.0;
    for (int y = kBoardTop; y < kBoardBottom; ++y) {
        const std::uint8_t* row = frame.row(static_cast<std::uint32_t>(y));
        for (int x = kBoardLeft; x < kBoardRight; ++x) {
            sum += row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
        }
    }
    return sum / (3.0 * (kBoardRight - kBoardLeft) * (kBoardBottom - kBoardTop));
}

void SlowZoomOut(benchmark::State& state) {
    static Setup setup;
    SceneRenderer renderer(*setup.scene);
    SceneImage* picture = renderer.picture();
    Frame frame(kWidth, kHeight);
    Frame large(kWidth * kOversample, kHeight * kOversample);
    std::vector<double> errors;
    std::vector<int> levels;
    double psnr = 0.0;
    double brightness = 0.0;
    double worstBrightness = 127.5;
    for (auto _ : state) {
        errors.clear();
        levels.clear();
        psnr = 0.0;
        brightness = 0.0;
        for (int i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / (kFrames - 1);
            renderer.renderFrame(t, frame.image, FieldMode::Frame, 1.0f, PictureAccess::Full);
            renderer.renderFrame(t, large.image, FieldMode::Frame, 1.0f, PictureAccess::Full);
            const double mse = meanSquaredError(frame.image, averagedDown(large.image));
            errors.push_back(std::sqrt(mse));
            psnr += 10.0 * std::log10(255.0 * 255.0 / mse) / kFrames;
            const double board = boardMean(frame.image);
            brightness += board / kFrames;
            if (std::abs(board - 127.5) > std::abs(worstBrightness - 127.5)) {
                worstBrightness = board;
            }
            const float needed =
                picture->neededScale(*setup.scene, static_cast<float>(t), true, kWidth);
            levels.push_back(picture->levelForRendering(*setup.scene, needed, true));
        }
    }
    double smoothness = 1.0;
    int worst = 0;
    for (std::size_t i = 1; i < errors.size(); ++i) {
        const double r = std::max(errors[i] / errors[i - 1], errors[i - 1] / errors[i]);
        if (r > smoothness) {
            smoothness = r;
            worst = static_cast<int>(i);
        }
    }
    // The errors are RMS: their squares are the mean squared errors.
    const double squaredSmoothness = smoothness * smoothness;
    std::printf("slow zoom-out: RMS error of each frame (level drawn from in brackets)\n");
    for (std::size_t i = 0; i < errors.size(); ++i) {
        std::printf("%3zu [%d] %6.3f%s", i, levels[i], errors[i], i % 6 == 5 ? "\n" : "   ");
    }
    std::printf(
        "\nsmoothness %.3f (RMS %.3f, frames %d/%d), mean PSNR %.3f dB, checkerboard "
        "mean %.3f (furthest off %.3f)\n",
        squaredSmoothness, smoothness, worst - 1, worst, psnr, brightness, worstBrightness);
    state.counters["smoothness"] = squaredSmoothness;
    state.counters["smoothness_rms"] = smoothness;
    state.counters["PSNR_dB"] = psnr;
    state.counters["board_mean"] = brightness;
    state.counters["board_worst"] = worstBrightness;
}

BENCHMARK(SlowZoomOut)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
