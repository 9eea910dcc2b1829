/*
 * Renders whole frames through a ProjectContext and compares their pixels. It covers gaps that
 * show the background, overscan cropping, the mix of two overlapping scenes and drawing from a
 * proxy. It also checks that bands, the target's old contents, kept buffers and field rendering
 * never change a frame. Further tests cover the blur radius, outline smoothing, steady
 * frame-to-frame change while zooming and tilting, template icons, and Yuy2 output. The fixture
 * writes two 400 × 300 PNG pictures to a temporary folder; add() makes them scenes and key() sets
 * a parameter at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ProjectContext.h"
#include "render/CameraGeometry.h"
#include "render/EdgeSmoother.h"
#include "render/PerfKit.h"
#include "render/ProjectRenderer.h"
#include "render/SceneImage.h"
#include "render/ScenePictureFactory.h"
#include "render/SceneRenderer.h"
#include "render/TemplateIcon.h"
#include "render/tests/PictureFiles.h"

namespace pm {
namespace {

constexpr TickTime kSecond = kTicksPerSecond;

// The image is freed on destruction and copying is deleted, so each Frame owns one allocation.
struct Frame {
    ImageBuffer image;
    Frame(int w, int h, PixelFormat format = PixelFormat::Bgra32) {
        EXPECT_EQ(PerfKit::allocate(&image, format, w, h), PixelStatus::Ok);
    }
    ~Frame() { PerfKit::free(&image); }
    Frame(const Frame&) = delete;
    // Rows are joined without their padding, width × bytes per pixel each, so frames compare by
    // content whatever their pitch.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        const std::size_t row = image.width * (image.bitsPerPixel / 8);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            out.insert(out.end(), image.row(y), image.row(y) + row);
        }
        return out;
    }
    // Assumes 4 bytes per pixel, so it suits BGRA frames only.
    const std::uint8_t* at(int x, int y) const { return image.row(y) + x * 4; }
};

class FrameCompositionTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    ProjectContext context;
    std::string first;
    std::string second;

    void SetUp() override {
        // Every test starts from a 4:3 project with both pictures written. first holds
        // test::gradient, and second a pattern whose channels change with x and y.
        ASSERT_TRUE(context.initialise(false));
        installScenePictures(context);
        context.project().setVAspRatio(4.0 / 3.0);
        first = folder.file("first.png");
        second = folder.file("second.png");
        test::writeFile(first, test::encodePicture(400, 300, 24, FIF_PNG, test::gradient));
        test::writeFile(second, test::encodePicture(400, 300, 24, FIF_PNG, [](int x, int y) {
                            return test::bgra(200, (x * 7) & 255, (y * 2) & 255);
                        }));
    }

    Scene& add(const std::string& path, double start, double length) {
        // start and length are in seconds. The id is checked, and a failure prints the context's
        // errors.
        const int id =
            context.project().addScene(path, secondsToTicks(start), secondsToTicks(length));
        EXPECT_GE(id, 0) << context.errors().text();
        return *context.project().sceneById(id);
    }

    static void key(Scene& scene, int parameter, float time, float value) {
        KeyframeDesc d;
        d.value = value;
        d.time = time;
        // The mask marks value and time as the fields being set.
        d.mask = KF_VALUE | KF_TIME;
        ASSERT_NE(scene.setKeyAtTime(parameter, time, d), 0);
    }
};

TEST_F(FrameCompositionTest, AGapShowsTheBackgroundOnly) {
    // With scenes over [0, 2) and [3, 5) s the project lasts 5 s, so position 2.5 / 5 falls in the
    // gap. Every 5th column of every 7th row must hold the background colour, stored blue first.
    add(first, 0, 2);
    add(second, 3, 2);
    context.project().setBackgroundColour({10, 20, 30, 255}, 1);
    ProjectRenderer renderer(context);
    Frame frame(64, 48);
    EXPECT_EQ(
        renderer.renderFrame(2.5 / 5.0, frame.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
        RenderQuality::Full);
    for (int y = 0; y < 48; y += 7) {
        for (int x = 0; x < 64; x += 5) {
            const std::uint8_t* p = frame.at(x, y);
            EXPECT_EQ(p[0], 30);  // B
            EXPECT_EQ(p[1], 20);
            EXPECT_EQ(p[2], 10);
        }
    }
}

TEST_F(FrameCompositionTest, CropModeZoomsTheOverscanBorderOutOfTheFrame) {
    add(first, 0, 2);
    ProjectRenderer renderer(context);
    Frame plain(200, 150);
    Frame cropped(200, 150);
    ASSERT_EQ(renderer.renderFrame(0.5, plain.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
              RenderQuality::Full);
    // Ten per cent of each side: the picture grows by 1 / 0.9 about the centre.
    renderer.setOverscan(0.1, 0.1);
    ASSERT_EQ(renderer.renderFrame(0.5, cropped.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
              RenderQuality::Full);
    // What stood 5 % inside the left edge now stands at the edge; the centre stays.
    const int inside = 10;  // 5 % of 200
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(cropped.at(0, 75)[c], plain.at(inside, 75)[c], 6) << c;
        EXPECT_NEAR(cropped.at(100, 75)[c], plain.at(100, 75)[c], 6) << c;
    }
    // The edge must differ from the plain frame's edge, which shows the overscan took effect.
    EXPECT_NE(std::memcmp(cropped.at(0, 75), plain.at(0, 75), 3), 0);
}

TEST_F(FrameCompositionTest, TransitionsMixByTheNextScenesWeight) {
    // Project positions are fractions of the 7 s project, while each SceneRenderer takes a
    // fraction of its own 4 s scene.
    Scene& a = add(first, 0, 4);
    Scene& b = add(second, 3, 4);  // overlap [3 s, 4 s)
    ProjectRenderer project(context);
    const double length = 7.0;

    // At the overlap's first instant only the current scene shows.
    Frame start(80, 60);
    Frame alone(80, 60);
    ASSERT_NE(
        project.renderFrame(3.0 / length, start.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
        RenderQuality::Failed);
    SceneRenderer(a).renderFrame(3.0 / 4.0, alone.image, FieldMode::Frame, 1.0f,
                                 PictureAccess::Full);
    // At 3 s the project frame must equal scene a alone at 3/4 of its length, byte for byte.
    EXPECT_EQ(start.bytes(), alone.bytes());

    // Half way through, every byte is (2048 next + 2048 current) >> 12.
    Frame mixed(80, 60);
    Frame current(80, 60);
    Frame next(80, 60);
    ASSERT_NE(
        project.renderFrame(3.5 / length, mixed.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
        RenderQuality::Failed);
    SceneRenderer(a).renderFrame(3.5 / 4.0, current.image, FieldMode::Frame, 1.0f,
                                 PictureAccess::Full);
    SceneRenderer(b).renderFrame(0.5 / 4.0, next.image, FieldMode::Frame, 1.0f,
                                 PictureAccess::Full);
    const auto m = mixed.bytes();
    const auto c = current.bytes();
    const auto n = next.bytes();
    ASSERT_EQ(m.size(), c.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        // Each byte is the floored mean: with n = 10 and c = 13, (20480 + 26624) >> 12 = 11.
        ASSERT_EQ(m[i], (2048 * n[i] + 2048 * c[i]) >> 12) << "byte " << i;
    }
}

TEST_F(FrameCompositionTest, APictureNotLoadedDrawsFromItsProxy) {
    Scene& scene = add(first, 0, 5);
    SceneImage* image = SceneRenderer(scene).picture();
    ASSERT_NE(image, nullptr);
    // Once unloaded, AsLoaded access must report Proxy quality, while Full access gives Full
    // quality.
    image->unload();
    Frame frame(64, 48);
    EXPECT_EQ(SceneRenderer(scene).renderFrame(0.5, frame.image, FieldMode::Frame, 1.0f,
                                               PictureAccess::AsLoaded),
              RenderQuality::Proxy);
    EXPECT_EQ(SceneRenderer(scene).renderFrame(0.5, frame.image, FieldMode::Frame, 1.0f,
                                               PictureAccess::Full),
              RenderQuality::Full);
}

TEST_F(FrameCompositionTest, BandsDoNotChangeASingleByte) {
    Scene& scene = add(first, 0, 5);
    key(scene, CamAngleA, 0.0f, 0.35f);  // tilted: a dense mesh
    key(scene, Angle, 0.0f, 0.3f);
    key(scene, Scale, 0.0f, 0.6f);
    key(scene, Blur, 0.0f, 3.0f);
    std::vector<std::uint8_t> reference;
    // Tilt, angle, scale and blur together: renders in 1, 2, 3 and 7 bands must match the first
    // render byte for byte.
    for (int bands : {1, 2, 3, 7}) {
        Frame frame(161, 97);  // odd sizes
        SceneRenderer renderer(scene);
        renderer.setBands(bands);
        ASSERT_NE(
            renderer.renderFrame(0.4, frame.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
            RenderQuality::Failed);
        if (reference.empty()) {
            reference = frame.bytes();
        } else {
            EXPECT_EQ(frame.bytes(), reference) << bands << " bands";
        }
    }
}

// A picture that is not tilted is drawn as one piece however far it is zoomed in (the grid over
// it grows with the zoom); the picture shows where a picture tilted by a hair, drawn cell by cell
// through its perspective, shows it.
TEST_F(FrameCompositionTest, AFlatPictureIsDrawnWhereAnAlmostFlatOneIs) {
    Scene& scene = add(first, 0, 5);
    key(scene, Scale, 0.0f, 3.3f);  // a grid of 8 x 8 points when flat
    key(scene, Angle, 0.0f, 12.0f);
    key(scene, PosX, 0.0f, 0.45f);
    std::vector<std::uint8_t> flat;
    // The first pass keeps the untilted frame. With CamAngleA at 0.001, the second must differ by
    // under 0.5 per byte on average and by at most 4 anywhere.
    for (const float tilt : {0.0f, 0.001f}) {
        key(scene, CamAngleA, 0.0f, tilt);
        Frame frame(160, 120);
        SceneRenderer renderer(scene);
        ASSERT_NE(
            renderer.renderFrame(0.5, frame.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
            RenderQuality::Failed);
        if (tilt == 0.0f) {
            flat = frame.bytes();
            continue;
        }
        const std::vector<std::uint8_t> tilted = frame.bytes();
        ASSERT_EQ(tilted.size(), flat.size());
        double difference = 0.0;
        int largest = 0;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            const int d = std::abs(flat[i] - tilted[i]);
            difference += d;
            largest = std::max(largest, d);
        }
        EXPECT_LT(difference / static_cast<double>(flat.size()), 0.5);
        EXPECT_LE(largest, 4);
    }
}

// Pixels the picture covers whole are not cleared before it is drawn over them: whatever the
// target held must still never show, whether the picture fills the frame, sits inside it, or
// leaves the frame across one side, upright or turned.
TEST_F(FrameCompositionTest, FramesDoNotDependOnWhatTheTargetHeld) {
    struct Case {
        const char* name;
        float scale;
        float posX;
        float angle;
    };
    const Case cases[] = {{"fills", 1.8f, 0.5f, 0.0f},
                          {"inside", 0.6f, 0.5f, 0.0f},
                          {"across", 1.3f, 0.9f, 0.0f},
                          {"turned, fills", 1.9f, 0.5f, 0.05f},
                          {"turned, inside", 0.6f, 0.4f, 0.6f}};
    double start = 0.0;
    for (const Case& c : cases) {
        // Each case gets its own scene, starting 5 s after the one before, with scale, horizontal
        // position and angle keyed at time 0.
        Scene& scene = add(first, start, 5);
        start += 5.0;
        key(scene, Scale, 0.0f, c.scale);
        key(scene, PosX, 0.0f, c.posX);
        key(scene, Angle, 0.0f, c.angle);
        std::vector<std::uint8_t> reference;
        // Each case is drawn over targets filled with 0x00, 0xAB and 0xFF, in 1 and 3 bands. All
        // six frames must equal the first, and the reference resets for each case.
        for (const int dirt : {0x00, 0xAB, 0xFF}) {
            for (const int bands : {1, 3}) {
                Frame frame(161, 121);
                // The fill covers pitch × 121 bytes, row padding included.
                std::memset(frame.image.pixels, dirt,
                            static_cast<std::size_t>(frame.image.pitch) * 121);
                SceneRenderer renderer(scene);
                renderer.setBands(bands);
                ASSERT_NE(renderer.renderFrame(0.5, frame.image, FieldMode::Frame, 1.0f,
                                               PictureAccess::Full),
                          RenderQuality::Failed);
                if (reference.empty()) {
                    reference = frame.bytes();
                } else {
                    EXPECT_EQ(frame.bytes(), reference)
                        << c.name << " dirt " << dirt << " bands " << bands;
                }
            }
        }
    }
}

TEST_F(FrameCompositionTest, TheSecondFieldIsTheFramesOddRows) {
    Scene& scene = add(first, 0, 5);
    key(scene, Scale, 0.0f, 2.0f);  // the picture covers the whole frame: no outline inside
    Frame whole(64, 48);
    ASSERT_NE(SceneRenderer(scene).renderFrame(0.3, whole.image, FieldMode::Frame, 1.0f,
                                               PictureAccess::Full),
              RenderQuality::Failed);
    Frame field(64, 48);
    std::memset(field.image.pixels, 0x55, static_cast<std::size_t>(field.image.pitch) * 48);
    ASSERT_NE(SceneRenderer(scene).renderFrame(0.3, field.image, FieldMode::Second, 1.0f,
                                               PictureAccess::Full),
              RenderQuality::Failed);
    // Even rows must keep the 0x55 fill, checked on their second byte. Odd rows must equal the
    // whole frame.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (y % 2 == 0) {
                ASSERT_EQ(field.at(x, y)[1], 0x55) << x << "," << y;  // the other field
            } else {
                ASSERT_EQ(std::memcmp(field.at(x, y), whole.at(x, y), 4), 0) << x << "," << y;
            }
        }
    }
    // The same through a field description: rows two lines apart, starting one line down.
    Frame again(64, 48);
    std::memset(again.image.pixels, 0x55, static_cast<std::size_t>(again.image.pitch) * 48);
    // A view of the odd rows: it starts one row down, with double the pitch and half the height.
    // The even rows between keep their fill, so the result must equal the field frame.
    ImageBuffer odd = again.image;
    odd.pixels += odd.pitch;
    odd.pitch *= 2;
    odd.height /= 2;
    ASSERT_NE(SceneRenderer(scene).renderField(0.3, odd, false, 1.0f, PictureAccess::Full),
              RenderQuality::Failed);
    EXPECT_EQ(again.bytes(), field.bytes());
}

TEST_F(FrameCompositionTest, BlurRadiusGrowsWithTheFrame) {
    // The radius is width × blur × 0.0005: 720 × 1 × 0.0005 = 0.36, and 720 × 100 × 0.0005 = 36.
    EXPECT_DOUBLE_EQ(SceneRenderer::blurRadius(720, 1.0f), 0.36);
    EXPECT_DOUBLE_EQ(SceneRenderer::blurRadius(720, 100.0f), 36.0);
}

TEST_F(FrameCompositionTest, OnlyOpaquePicturesGetTheirOutlineSmoothed) {
    const std::string clear = folder.file("clear.png");
    // A 32-bit picture with alpha 200 serves as the translucent one.
    test::writeFile(clear, test::encodePicture(400, 300, 32, FIF_PNG, [](int x, int y) {
                        return test::bgra((x * 3) & 255, (y * 5) & 255, 90, 200);
                    }));
    // Smoothing a drawn frame again changes nothing where the renderer already smoothed (along
    // straight rows and columns each crossed pixel is mixed from pixels off the outline).
    const auto changedBySmoothing = [&](const std::string& picture) {
        // Each call adds the picture as a scene at scale 0.5 and renders it. It then smooths the
        // frame with a mesh placed from the same camera values at time 0.5 and counts the changed
        // bytes. Scene 0, the only one, is deleted afterwards, so the next call starts with none.
        Scene& scene = add(picture, 0, 5);
        key(scene, Scale, 0.0f, 0.5f);
        key(scene, PosX, 0.0f, 0.47f);  // the outline at fractions of pixels
        Frame frame(120, 90);
        EXPECT_NE(SceneRenderer(scene).renderFrame(0.5, frame.image, FieldMode::Frame, 1.0f,
                                                   PictureAccess::Full),
                  RenderQuality::Failed);
        const auto before = frame.bytes();
        Mesh mesh;
        CameraValues values = CameraValues::fromParameters(scene.evaluateAll(0.5f));
        const double aspect = context.project().vAspRatio();
        placeMesh(mesh, values, scene.picture().width(), scene.picture().height(), {2, 2},
                  {120, 90, aspect, 1.0});
        EdgeSmoother::smooth(frame.image, mesh, 120, {});
        const auto after = frame.bytes();
        int changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            changed += before[i] != after[i];
        }
        context.project().deleteScene(0, false);
        return changed;
    };
    // The opaque gradient must come out unchanged, and the translucent picture must change more
    // than 20 bytes.
    EXPECT_EQ(changedBySmoothing(first), 0);
    EXPECT_GT(changedBySmoothing(clear), 20);
}

TEST_F(FrameCompositionTest, BlurFollowsTheFrameWidth) {
    Scene& scene = add(first, 0, 5);
    // Scale 2 makes the picture fill the 72 × 54 frame, so only the blur tells the two renders
    // apart.
    key(scene, Scale, 0.0f, 2.0f);
    Frame sharp(72, 54);
    Frame soft(72, 54);
    SceneRenderer(scene).renderFrame(0.5, sharp.image, FieldMode::Frame, 1.0f, PictureAccess::Full);
    key(scene, Blur, 0.0f, 100.0f);  // radius 72 x 100 x 0.0005 = 3.6 pixels
    SceneRenderer(scene).renderFrame(0.5, soft.image, FieldMode::Frame, 1.0f, PictureAccess::Full);
    EXPECT_NE(sharp.bytes(), soft.bytes());
    // The gradient's blue channel wraps from 255 to 0: a cliff that the blur spreads out.
    int sharpCliff = 0;
    int softCliff = 0;
    // The largest blue step between horizontal neighbours is measured inside a 10-pixel margin,
    // away from the frame's border.
    for (int y = 10; y < 44; ++y) {
        for (int x = 10; x < 62; ++x) {
            sharpCliff = std::max(sharpCliff, std::abs(sharp.at(x, y)[0] - sharp.at(x - 1, y)[0]));
            softCliff = std::max(softCliff, std::abs(soft.at(x, y)[0] - soft.at(x - 1, y)[0]));
        }
    }
    // The sharp frame must show the cliff, and the blur must more than halve it.
    EXPECT_GT(sharpCliff, 120);
    EXPECT_GT(sharpCliff, 2 * softCliff) << softCliff;
}

// A slow zoom-out over fine detail (a 1-pixel checkerboard beside a zone plate) through two
// changes of picture level: against the same frames drawn four times as large and averaged
// down, which draw from the whole picture, no frame's error jumps from its neighbour's. Drawn
// from one level at a time, the changes of level showed as steps of 1.9 and 2.4.
TEST_F(FrameCompositionTest, ASlowZoomOutChangesLevelWithoutSteps) {
    // A frame's error is the mean squared difference per channel from the 4 × larger render
    // averaged over 4 × 4 blocks. kLimit bounds the ratio of neighbouring errors, either way
    // round.
    constexpr int kW = 320;
    constexpr int kH = 180;
    constexpr int kSuper = 4;
    constexpr int kFrames = 64;
    constexpr double kLimit = 1.4;
    const std::string fine = folder.file("fine.png");
    // The left half is a one-pixel checkerboard, and the right half a zone plate of cos(r² ×
    // 0.0035) about (1350, 600).
    test::writeFile(fine, test::encodePicture(1800, 1200, 24, FIF_PNG, [](int x, int y) {
                        if (x < 900) {
                            const int v = ((x + y) & 1) != 0 ? 255 : 0;
                            return test::bgra(v, v, v);
                        }
                        const double r2 = (x - 1350.0) * (x - 1350.0) + (y - 600.0) * (y - 600.0);
                        const int v = static_cast<int>(127.5 + 127.5 * std::cos(r2 * 0.0035));
                        return test::bgra(v, v, v);
                    }));
    context.project().setVAspRatio(16.0 / 9.0);
    // 64 frames at 30 per second, with scale keyed linearly from 1.99 at time 0 to 1.24 at time 1.
    Scene& scene = add(fine, 0, kFrames / 30.0);
    // Needed scales from 0.53 down to 0.33.
    for (const auto& [time, zoom] : {std::pair{0.0f, 1.99f}, std::pair{1.0f, 1.24f}}) {
        KeyframeDesc d;
        d.value = zoom;
        d.time = time;
        d.mode = InterpolationMode::Linear;
        d.mask = KF_VALUE | KF_TIME | KF_MODE;
        ASSERT_NE(scene.setKeyAtTime(Scale, time, d), 0);
    }
    SceneRenderer renderer(scene);
    SceneImage* picture = renderer.picture();
    ASSERT_NE(picture, nullptr);
    std::vector<double> errors;
    std::vector<int> levels;
    for (int n = 0; n < kFrames; ++n) {
        // t runs from 0 to 1 in 63 steps, so the first and last frames fall on the keys.
        const double t = static_cast<double>(n) / (kFrames - 1);
        Frame frame(kW, kH);
        Frame large(kW * kSuper, kH * kSuper);
        for (Frame* f : {&frame, &large}) {
            ASSERT_EQ(
                renderer.renderFrame(t, f->image, FieldMode::Frame, 1.0f, PictureAccess::Full),
                RenderQuality::Full);
        }
        double sum = 0.0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                for (int c = 0; c < 3; ++c) {
                    double reference = 0.0;
                    for (int j = 0; j < kSuper; ++j) {
                        for (int i = 0; i < kSuper; ++i) {
                            reference += large.at(kSuper * x + i, kSuper * y + j)[c];
                        }
                    }
                    const double d = frame.at(x, y)[c] - reference / (kSuper * kSuper);
                    sum += d * d;
                }
            }
        }
        errors.push_back(sum / (3.0 * kW * kH));
        // Each frame's level is recorded to check that the run really crosses from level 1 to
        // level 3.
        levels.push_back(picture->levelForRendering(
            scene, picture->neededScale(scene, static_cast<float>(t), true, kW), true));
    }
    ASSERT_EQ(levels.front(), 1);
    ASSERT_EQ(levels.back(), 3);
    for (int n = 1; n < kFrames; ++n) {
        // step is the larger ratio of the two errors: errors of 2.0 and then 2.6 give 1.3, within
        // the limit.
        const double step = std::max(errors[n] / errors[n - 1], errors[n - 1] / errors[n]);
        EXPECT_LE(step, kLimit) << "frames " << n - 1 << " and " << n << " (levels "
                                << levels[n - 1] << ", " << levels[n] << ")";
    }
}

// A slow tilt moves what the picture shows smoothly: a bright dot's centre goes along a smooth
// path, with no jitter from frame to frame (the shared edges of cells drawn one by one each
// added part of a pixel, and moved with the tilt).
TEST_F(FrameCompositionTest, ASlowTiltMovesABrightDotSmoothly) {
    const std::string dot = folder.file("dot.png");
    // A 6 × 6 white square on black, covering x 296 to 301 and y 96 to 101.
    test::writeFile(dot, test::encodePicture(400, 300, 24, FIF_PNG, [](int x, int y) {
                        const bool lit = x >= 296 && x < 302 && y >= 96 && y < 102;
                        return lit ? test::bgra(255, 255, 255) : test::bgra(0, 0, 0);
                    }));
    Scene& scene = add(dot, 0, 10);
    // CamAngleA moves linearly from 0.30 to 0.36, while CamAngleB stays at -0.2.
    for (const auto& [time, tilt] : {std::pair{0.0f, 0.30f}, std::pair{1.0f, 0.36f}}) {
        KeyframeDesc d;
        d.value = tilt;
        d.time = time;
        d.mode = InterpolationMode::Linear;
        d.mask = KF_VALUE | KF_TIME | KF_MODE;
        ASSERT_NE(scene.setKeyAtTime(CamAngleA, time, d), 0);
    }
    key(scene, CamAngleB, 0.0f, -0.2f);
    constexpr int kFrames = 40;
    std::vector<double> xs;
    std::vector<double> ys;
    for (int n = 0; n < kFrames; ++n) {
        Frame frame(320, 240);
        // Frames fall at n / 40, from 0 to 0.975. Each gives the dot's centre, weighted by the
        // green channel.
        ASSERT_NE(SceneRenderer(scene).renderFrame(static_cast<double>(n) / kFrames, frame.image,
                                                   FieldMode::Frame, 1.0f, PictureAccess::Full),
                  RenderQuality::Failed);
        double sum = 0.0, sx = 0.0, sy = 0.0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const double g = frame.at(x, y)[1];
                sum += g;
                sx += g * x;
                sy += g * y;
            }
        }
        // The dot must stay in view, because the centre divides by the summed brightness.
        ASSERT_GT(sum, 0.0);
        xs.push_back(sx / sum);
        ys.push_back(sy / sum);
    }
    // The path bends with the ease of the keys: what a parabola through each seven frames
    // leaves at the middle one is the jitter.
    const auto worstJitter = [](const std::vector<double>& p) {
        double worst = 0.0;
        // Only frames with three neighbours on both sides are judged.
        for (std::size_t i = 3; i + 3 < p.size(); ++i) {
            // Least squares over t = -3..3: c0 = (7 sum(y) - sum(t^2 y)) / 21 at the middle.
            double sum = 0.0;
            double sumT2 = 0.0;
            for (int t = -3; t <= 3; ++t) {
                sum += p[i + t];
                sumT2 += t * t * p[i + t];
            }
            // An exact parabola leaves nothing: with p = t², the sums are 28 and 196, and (7 × 28
            // - 196) / 21 = 0, its value at t = 0.
            const double middle = (7.0 * sum - sumT2) / 21.0;
            worst = std::max(worst, std::abs(p[i] - middle));
        }
        return worst;
    };
    std::printf("jitter %.4f %.4f\n", worstJitter(xs), worstJitter(ys));
    // The dot must move more than 2 pixels in all, and no frame may stray 0.05 pixels or more from
    // the fitted path.
    EXPECT_GT(std::abs(ys.back() - ys.front()) + std::abs(xs.back() - xs.front()), 2.0);
    EXPECT_LT(worstJitter(xs), 0.05);
    EXPECT_LT(worstJitter(ys), 0.05);
}

TEST_F(FrameCompositionTest, KeptBuffersDrawLikeFreshOnes) {
    Scene& scene = add(first, 0, 5);
    key(scene, Angle, 0.0f, 0.2f);
    ProjectRenderer kept(context);
    kept.setBands(2);
    // One renderer keeps its buffers through 96 × 54, 64 × 48 and back to 96 × 54. Each frame must
    // equal one from a new renderer, both drawn in 2 bands.
    for (const auto& [w, h] : {std::pair{96, 54}, std::pair{64, 48}, std::pair{96, 54}}) {
        Frame reused(w, h);
        Frame fresh(w, h);
        ASSERT_NE(kept.renderFrame(0.3, reused.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
                  RenderQuality::Failed);
        ProjectRenderer once(context);
        once.setBands(2);
        ASSERT_NE(once.renderFrame(0.3, fresh.image, FieldMode::Frame, 1.0f, PictureAccess::Full),
                  RenderQuality::Failed);
        EXPECT_EQ(reused.bytes(), fresh.bytes()) << w << " x " << h;
    }
}

TEST_F(FrameCompositionTest, TemplateIconsShowTheFramesOnThePicture) {
    Scene& scene = add(first, 0, 5);  // 400 x 300
    key(scene, Scale, 0.0f, 2.0f);
    key(scene, PosX, 0.0f, 0.3f);
    key(scene, PosX, 1.0f, 0.7f);
    // Counts icon pixels with non-zero alpha, the fourth byte of each.
    const auto covered = [](const ImageBuffer& icon) {
        int n = 0;
        for (std::uint32_t y = 0; y < icon.height; ++y) {
            for (std::uint32_t x = 0; x < icon.width; ++x) {
                n += icon.row(y)[x * 4 + 3] != 0;
            }
        }
        return n;
    };
    ImageBuffer single;
    ImageBuffer trail;
    // One frame at time 0, and a trail over five times from 0 to 1, while PosX moves from 0.3 to
    // 0.7.
    ASSERT_TRUE(drawTemplateIcon(scene, {0.0f}, false, 0.0, single));
    ASSERT_TRUE(drawTemplateIcon(scene, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, true, 0.0, trail));
    EXPECT_EQ(single.width, 200u);
    EXPECT_EQ(single.height, 150u);
    // At zoom 2 a frame covers 0.375 x 0.375 of the picture; the path covers more.
    EXPECT_NEAR(covered(single), 200 * 150 * 0.375 * 0.375, 300);
    EXPECT_LT(covered(single), 200 * 150 / 2);
    EXPECT_GT(covered(trail), covered(single) * 3 / 2);
    // The left of the picture is inside the first frame (PosX 0.3), the right outside it.
    EXPECT_NE(single.row(75)[60 * 4 + 3], 0);
    // Pixel 60 of row 75 lies within the first frame, and pixel 190 lies outside it.
    EXPECT_EQ(single.row(75)[190 * 4 + 3], 0);
    PerfKit::free(&single);
    PerfKit::free(&trail);
}

TEST_F(FrameCompositionTest, OtherFormatsAreDrawnThroughBgra) {
    Scene& scene = add(first, 0, 5);
    Frame bgra(64, 48);
    Frame yuy2(64, 48, PixelFormat::Yuy2);
    Frame converted(64, 48, PixelFormat::Yuy2);
    ASSERT_NE(SceneRenderer(scene).renderFrame(0.5, bgra.image, FieldMode::Frame, 1.0f,
                                               PictureAccess::Full),
              RenderQuality::Failed);
    ASSERT_NE(SceneRenderer(scene).renderFrame(0.5, yuy2.image, FieldMode::Frame, 1.0f,
                                               PictureAccess::Full),
              RenderQuality::Failed);
    // The Yuy2 render must equal the BGRA render converted by PerfKit::copy, byte for byte.
    ASSERT_EQ(PerfKit::copy(converted.image, bgra.image), PixelStatus::Ok);
    EXPECT_EQ(yuy2.bytes(), converted.bytes());
}

}  // namespace
}  // namespace pm
