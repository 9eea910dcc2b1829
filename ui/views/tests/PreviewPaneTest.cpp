#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include "app/AppStates.h"
#include "app/SceneSelection.h"
#include "core/ErrorInfo.h"
#include "core/ProjectContext.h"
#include "core/TickTime.h"
#include "document/ProjectDocument.h"
#include "render/Renderer.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/PreviewPane.h"

namespace pm::ui {
namespace {

using preview::VideoArea;

// What a pane gets from the program: the selection, the adaptor and the context over a document;
// the states the pane sets are noted.
struct Views {
    SceneSelection selection;
    ChangeHubAdaptor changes;
    std::vector<int> states;
    ViewContext context;
    explicit Views(ProjectDocument& document)
        : changes(document.context(), &selection),
          context{.document = document,
                  .selection = selection,
                  .changes = changes,
                  .setAppState = [this](AppState state) {
                      states.push_back(static_cast<int>(state));
                  }} {}
};

TEST(VideoArea, KeepsTheDisplayAspectCentredInThePane) {
    const struct {
        int width, height;
        double aspect;
        VideoArea area;
    } cases[] = {
        {400, 300, 4.0 / 3.0, {0, 0, 400, 300}},
        {800, 300, 4.0 / 3.0, {200, 0, 400, 300}},  // wider: bars left and right
        {400, 400, 16.0 / 9.0, {0, 87, 400, 225}},  // narrower: bars above and below
        {401, 300, 1.3333, {1, 0, 399, 300}},       // 1.3333 x 300 = 399.99, truncated
        {0, 300, 1.3333, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const VideoArea a = VideoArea::fit(c.width, c.height, c.aspect);
        EXPECT_EQ(a.x, c.area.x) << c.width << "x" << c.height;
        EXPECT_EQ(a.y, c.area.y) << c.width << "x" << c.height;
        EXPECT_EQ(a.width, c.area.width) << c.width << "x" << c.height;
        EXPECT_EQ(a.height, c.area.height) << c.width << "x" << c.height;
    }
    // The overscan border and the title-safe corners.
    const VideoArea frame{100, 50, 400, 300};
    const VideoArea inset = frame.overscanInset();
    EXPECT_EQ(inset.x, 120);
    EXPECT_EQ(inset.y, 65);
    EXPECT_EQ(inset.width, 360);
    EXPECT_EQ(inset.height, 270);
    const VideoArea safe = frame.titleSafe(80.0, false);  // spans 1 - 0.2 / 2 = 0.9
    EXPECT_EQ(safe.width, 360);
    EXPECT_EQ(safe.height, 270);
    EXPECT_EQ(safe.x, 120);
    // In crop mode 80 % of the uncropped frame: (0.8 - 0.05) / 0.9 = 0.8333, spanning 0.91667.
    EXPECT_EQ(frame.titleSafe(80.0, true).width, 366);
    // Crop mode's zoom: ten per cent of a side, in whole pixels.
    EXPECT_DOUBLE_EQ(VideoArea::overscanZoom(720), 2.0 * 36 / 720);
    EXPECT_DOUBLE_EQ(VideoArea::overscanZoom(19), 0.0);
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(PreviewPane, ShowsTheFrameAtTheCursorAndFollowsChanges) {
    ProjectDocument document;
    ProjectContext& context = document.context();
    Views views(document);
    PreviewPane pane("Preview", views.context);
    pane.resize(400, 200);
    pane.show();
    ASSERT_TRUE(waitFor([&] { return pane.shownTime() >= 0.0; }));
    const VideoArea a = pane.area();
    EXPECT_EQ(a.height, 200);
    EXPECT_EQ(a.x, (400 - a.width) / 2);

    // A project without scenes shows its background; a new colour once the change is told.
    while (context.project().sceneCount() > 0) {
        ASSERT_TRUE(context.project().deleteScene(0, true));
    }
    context.project().setBackgroundColour({200, 40, 10, 255},
                                          context.project().backgroundColourKind());
    context.notify(kChangeProject, 0);
    QColor centre;
    ASSERT_TRUE(waitFor([&] {
        centre = pane.grab().toImage().pixelColor(a.x + a.width / 2, a.y + a.height / 2);
        return centre == QColor(200, 40, 10);
    })) << centre.name().toStdString();
    // Outside the video area the pane's own colour stays.
    const QImage shot = pane.grab().toImage();
    EXPECT_NE(shot.pixelColor(1, 100), QColor(200, 40, 10));
    // The background alone is drawn in full quality.
    EXPECT_EQ(shot.pixelColor(pane.qualityDot().center()),
              PreviewPane::qualityColour(RenderQuality::Full));
}

TEST(PreviewPane, TheQualityDotIsAmberWhileAPictureShowsFromItsProxy) {
    QTemporaryDir dir;
    const QString file = dir.filePath("picture.png");
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    ASSERT_TRUE(picture.save(file));
    ProjectDocument document;
    ProjectContext& context = document.context();
    Project& project = context.project();
    while (project.sceneCount() > 0) {
        ASSERT_TRUE(project.deleteScene(0, true));
    }
    ASSERT_GE(project.insertSceneAt(0, file.toStdString(), 2 * kTicksPerSecond), 0);
    Views views(document);
    PreviewPane pane("Preview", views.context);
    pane.resize(400, 300);
    pane.show();
    const auto dotIs = [&](RenderQuality quality) {
        return waitFor([&] {
            return pane.grab().toImage().pixelColor(pane.qualityDot().center()) ==
                   PreviewPane::qualityColour(quality);
        });
    };
    ASSERT_TRUE(dotIs(RenderQuality::Full));
    // Without its full picture the scene is drawn from the proxy (nothing loads it here).
    project.sceneAt(0)->picture().unload();
    context.notify(kChangeProject, 0);
    ASSERT_TRUE(dotIs(RenderQuality::Proxy));
    // Once the picture is back, the pane's own retries draw it in full.
    ErrorInfo errors;
    ASSERT_TRUE(project.sceneAt(0)->picture().load(file.toStdString(), nullptr, errors));
    EXPECT_TRUE(dotIs(RenderQuality::Full));
}

TEST(PreviewPane, OverscanAndTitleSafeGuides) {
    ProjectDocument document;
    ProjectContext& context = document.context();
    while (context.project().sceneCount() > 0) {
        ASSERT_TRUE(context.project().deleteScene(0, true));
    }
    context.project().setBackgroundColour({0, 0, 200, 255},
                                          context.project().backgroundColourKind());
    Views views(document);
    PreviewPane pane("Preview", views.context);
    pane.resize(400, 300);
    pane.show();
    const QColor blue(0, 0, 200);
    ASSERT_TRUE(waitFor([&] {
        const VideoArea a = pane.area();
        return pane.grab().toImage().pixelColor(a.x + a.width / 2, a.y + a.height / 2) == blue;
    }));
    const VideoArea a = pane.area();
    const VideoArea in = a.overscanInset();
    const VideoArea safe = a.titleSafe(80.0, false);
    const auto at = [&](int x, int y) { return pane.grab().toImage().pixelColor(x, y); };

    // The guides' own pixels are light, their outline either side dark.
    const auto light = [](const QColor& c) { return qGray(c.rgb()) > 200; };
    const auto dark = [](const QColor& c) { return qGray(c.rgb()) < 50; };

    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst));  // Display Overscan
    EXPECT_EQ(pane.commandState(ui::cmd::kPreviewOptionFirst)->checked, true);
    const int middle = in.y + in.height / 2;
    EXPECT_TRUE(light(at(in.x, middle)));
    EXPECT_TRUE(dark(at(in.x - 1, middle)));
    EXPECT_TRUE(dark(at(in.x + 1, middle)));
    EXPECT_EQ(at(in.x + 3, middle), blue);
    const int right = in.x + in.width - 1;  // the rectangle's last column, as before
    EXPECT_TRUE(light(at(right, middle)));
    EXPECT_TRUE(dark(at(right + 1, middle)));
    // At 80 % the title-safe corners stand on the overscan border: one at a time.
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst));
    EXPECT_EQ(at(in.x, middle), blue);

    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst + 3));  // Title Safe
    EXPECT_TRUE(light(at(safe.x, safe.y)));
    EXPECT_TRUE(light(at(safe.x + a.width / 20, safe.y)));  // along the corner's stroke
    EXPECT_TRUE(dark(at(safe.x + a.width / 20, safe.y - 1)));
    EXPECT_TRUE(light(at(safe.x + a.width / 10, safe.y)));  // a tenth of the width long
    EXPECT_EQ(at(safe.x + a.width / 10 + 3, safe.y), blue);
    EXPECT_EQ(at(safe.x + safe.width / 2, safe.y), blue);  // only the corners

    // Mask: the frame drawn smaller inside a plain field.
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst + 1));
    EXPECT_EQ(pane.overscan(), PreviewPane::Overscan::Mask);
    EXPECT_EQ(pane.frameArea().width, in.width);
    ASSERT_TRUE(waitFor([&] { return at(a.x + 2, a.y + a.height / 2) != blue; }));
    EXPECT_EQ(at(a.x + a.width / 2, a.y + a.height / 2), blue);
    // The same command again switches the mode off.
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst + 1));
    EXPECT_EQ(pane.overscan(), PreviewPane::Overscan::Off);
}

TEST(PreviewPane, TheGuidesShowOnAnyPicture) {
    const QColor pictures[] = {{220, 20, 20}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
    for (const QColor& picture : pictures) {
        ProjectDocument document;
        ProjectContext& context = document.context();
        while (context.project().sceneCount() > 0) {
            ASSERT_TRUE(context.project().deleteScene(0, true));
        }
        context.project().setBackgroundColour(
            {static_cast<std::uint8_t>(picture.red()), static_cast<std::uint8_t>(picture.green()),
             static_cast<std::uint8_t>(picture.blue()), 255},
            context.project().backgroundColourKind());
        Views views(document);
        PreviewPane pane("Preview", views.context);
        pane.resize(400, 300);
        pane.show();
        const VideoArea a = pane.area();
        const auto at = [&](int x, int y) { return pane.grab().toImage().pixelColor(x, y); };
        ASSERT_TRUE(waitFor([&] { return at(a.x + a.width / 2, a.y + a.height / 2) == picture; }))
            << picture.name().toStdString();
        ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst));      // Display Overscan
        ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst + 3));  // Title Safe
        // A guide shows where its line or its outline stands out from the picture.
        const auto shows = [&](int x, int y, int acrossX, int acrossY) {
            const int picturesGrey = qGray(picture.rgb());
            return std::max(std::abs(qGray(at(x, y).rgb()) - picturesGrey),
                            std::abs(qGray(at(x + acrossX, y + acrossY).rgb()) - picturesGrey)) >=
                   100;
        };
        const VideoArea in = a.overscanInset();
        const VideoArea safe = a.titleSafe(80.0, false);
        EXPECT_TRUE(shows(in.x, in.y + in.height / 2, 1, 0)) << picture.name().toStdString();
        EXPECT_TRUE(shows(in.x + in.width / 2, in.y + in.height - 1, 0, 1))
            << picture.name().toStdString();
        EXPECT_TRUE(shows(safe.x + a.width / 20, safe.y, 0, -1)) << picture.name().toStdString();
    }
}

TEST(PreviewPane, TheCropZoomFollowsTheLayout) {
    ProjectDocument document;
    Project& project = document.context().project();
    Views views(document);
    PreviewPane pane("Preview", views.context);
    pane.resize(400, 300);
    pane.show();
    EXPECT_EQ(pane.cropZoom(), QPointF(0.0, 0.0));                   // no zoom but in crop mode
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst + 2));  // Crop Overscan
    const auto zoomFits = [&] {
        const VideoArea a = pane.area();
        return pane.cropZoom() ==
               QPointF(VideoArea::overscanZoom(a.width), VideoArea::overscanZoom(a.height));
    };
    EXPECT_TRUE(zoomFits());
    const struct {
        int width, height;
        double aspect;
    } layouts[] = {
        {250, 300, 0.0},  // the pane narrower
        {640, 170, 0.0},  // and then wider
        {640, 170, 1.0},  // a square display aspect in the same pane
        {333, 555, 2.35},
    };
    for (const auto& l : layouts) {
        const QPointF before = pane.cropZoom();
        pane.resize(l.width, l.height);
        if (l.aspect > 0.0) {
            project.setVAspRatio(l.aspect);
        }
        EXPECT_TRUE(waitFor([&] { return pane.size() == QSize(l.width, l.height) && zoomFits(); }))
            << l.width << "x" << l.height << " at " << l.aspect;
        EXPECT_NE(pane.cropZoom(), before) << l.width << "x" << l.height << " at " << l.aspect;
    }
    // Out of crop mode the renderer is not zoomed whatever the layout.
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviewOptionFirst + 2));
    pane.resize(500, 400);
    EXPECT_TRUE(waitFor([&] { return pane.size() == QSize(500, 400); }));
    EXPECT_EQ(pane.cropZoom(), QPointF(0.0, 0.0));
}

TEST(PreviewPane, ShowPreviewWithAlphaDrawsTheCheckerboardAndFlattensAgainWhenOff) {
    ProjectDocument document;
    ProjectContext& context = document.context();
    while (context.project().sceneCount() > 0) {
        ASSERT_TRUE(context.project().deleteScene(0, true));
    }
    // A fully transparent background: only the checkerboard shows through it.
    context.project().setBackgroundColour({0, 0, 200, 0}, context.project().backgroundColourKind());
    Views views(document);
    PreviewPane pane("Preview", views.context);
    pane.resize(320, 240);
    pane.show();
    const VideoArea a = pane.area();
    const auto at = [&](int x, int y) {
        return pane.grab().toImage().pixelColor(a.x + x, a.y + y);
    };
    ASSERT_TRUE(waitFor([&] { return at(4, 4) == QColor(0, 0, 200); }));

    constexpr int kShowAlpha = ui::cmd::kPreviewOptionFirst + 4;
    ASSERT_TRUE(pane.runCommand(kShowAlpha));
    EXPECT_TRUE(pane.commandState(kShowAlpha)->checked);
    EXPECT_FALSE(flattenAlpha());
    ASSERT_TRUE(waitFor([&] { return at(4, 4) == QColor(126, 126, 126); }));
    EXPECT_EQ(at(12, 4), QColor(254, 254, 254));
    EXPECT_EQ(at(12, 12), QColor(126, 126, 126));

    ASSERT_TRUE(pane.runCommand(kShowAlpha));
    EXPECT_FALSE(pane.alphaShown());
    EXPECT_TRUE(flattenAlpha());
    EXPECT_TRUE(waitFor([&] { return at(4, 4) == QColor(0, 0, 200); }));
}

// A project of one scene of `seconds`, played without sound on the system timer.
struct Show {
    ProjectDocument document;
    ProjectContext& context = document.context();
    Views views{document};

    // Playing without sound.
    PreviewPlayback::Host host() { return {context, nullptr, nullptr, views.context.setAppState}; }

    explicit Show(double seconds) {
        Project& project = context.project();
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        project.insertSceneAt(0, "", static_cast<TickTime>(seconds * kTicksPerSecond));
    }
};

TEST(PreviewPane, NavigationMovesTheCursorBySceneAndFrame) {
    Show show(2.0);
    Project& project = show.context.project();
    project.insertSceneAt(project.projectLength(), "", 2 * kTicksPerSecond);
    PreviewPane pane("Preview", show.views.context);
    const double secondStart =
        static_cast<double>(project.startAt(1)) / static_cast<double>(project.projectLength());
    ASSERT_TRUE(pane.runCommand(ui::cmd::kNextScene));
    EXPECT_FLOAT_EQ(project.current().cursor(), static_cast<float>(secondStart));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kNextFrame));
    const double frame = (1.0 / 30.0) / ticksToSeconds(project.projectLength());
    EXPECT_NEAR(project.current().cursor(), secondStart + frame, 1e-6);
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviousScene));
    EXPECT_FLOAT_EQ(project.current().cursor(), static_cast<float>(secondStart));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kEnd));
    EXPECT_EQ(project.current().cursor(), 1.0f);
    ASSERT_TRUE(pane.runCommand(ui::cmd::kBegin));
    EXPECT_EQ(project.current().cursor(), 0.0f);
}

TEST(PreviewPane, PreviousAndNextSelectedSceneSkipTheOthers) {
    Show show(1.0);
    Project& project = show.context.project();
    for (int i = 0; i < 3; ++i) {
        project.insertSceneAt(project.projectLength(), "", kTicksPerSecond);
    }
    PreviewPane pane("Preview", show.views.context);
    EXPECT_FALSE(
        pane.commandState(ui::cmd::kNextSelected)->enabled);  // the selection knows no scene
    SceneSelection& selection = show.views.selection;
    selection.reset({project.idAt(0), project.idAt(1), project.idAt(2), project.idAt(3)});
    EXPECT_FALSE(pane.commandState(ui::cmd::kNextSelected)->enabled);  // nothing selected
    selection.set(1, true);
    selection.set(3, true);
    ASSERT_TRUE(pane.commandState(ui::cmd::kPreviousSelected)->enabled);
    // Where each shows alone: after the transition from the one before.
    const auto startOf = [&](int index) {
        return static_cast<float>(static_cast<double>(project.endAt(index - 1)) /
                                  static_cast<double>(project.projectLength()));
    };
    ASSERT_LT(project.startAt(1), project.endAt(0));
    const struct {
        int command;
        int scene;  // where the cursor is afterwards
    } steps[] = {
        {ui::cmd::kNextSelected, 1},     {ui::cmd::kNextSelected, 3},
        {ui::cmd::kNextSelected, 3},  // none after the last: the cursor stays
        {ui::cmd::kPreviousSelected, 1}, {ui::cmd::kPreviousSelected, 1},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(pane.runCommand(step.command));
        EXPECT_FLOAT_EQ(project.cursor(), startOf(step.scene)) << step.scene;
    }
    // While a scene is edited, the selected scene before or after it is edited instead.
    project.selectScene(project.idAt(2));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviousSelected));
    EXPECT_EQ(project.currentSceneId(), project.idAt(1));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviousSelected));
    EXPECT_EQ(project.currentSceneId(), project.idAt(1));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kNextSelected));
    EXPECT_EQ(project.currentSceneId(), project.idAt(3));
}

TEST(PreviewPlayback, StepsNoFinerThanTheTimeDisplaysVideoRate) {
    const struct {
        TickTime duration;
        double seconds;
    } cases[] = {
        {900'900, 900'900.0 / kTicksPerSecond},  // 29.97
        {1'080'000, 0.04},                       // 25
        {450'000, 1.0 / 60.0},
        {kTicksPerHundredth, 1.0 / 30.0},  // hundredths of a second are no frame rate
        {kTicksPerSecond, 1.0 / 30.0},
        {0, 1.0 / 30.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PreviewPlayback::frameSecondsFor(c.duration), c.seconds) << c.duration;
    }
}

TEST(PreviewPane, AnEditedSceneIsNavigatedAndPlayedOnItsOwnTimes) {
    Show show(2.0);
    Project& project = show.context.project();
    project.insertSceneAt(project.projectLength(), "", kTicksPerSecond / 2);
    ASSERT_EQ(project.sceneCount(), 2);
    PreviewPane pane("Preview", show.views.context);
    project.setCursor(0.25f);
    project.selectScene(project.idAt(1));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kNextFrame));
    EXPECT_NEAR(project.current().cursor(), (1.0 / 30.0) / 0.5, 1e-6);  // a frame of 0.5 s
    // Previous and Next Scene edit the neighbours.
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviousScene));
    EXPECT_EQ(project.currentSceneId(), project.idAt(0));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPreviousScene));  // none before the first
    EXPECT_EQ(project.currentSceneId(), project.idAt(0));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kNextScene));
    EXPECT_EQ(project.currentSceneId(), project.idAt(1));

    // Playing the half-second scene ends at its end, with the project's cursor left alone.
    PreviewPlayback& playback = pane.playback();
    bool stopped = false;
    QObject::connect(&playback, &PreviewPlayback::stopped, [&] { stopped = true; });
    ASSERT_TRUE(playback.play(64, 48));
    ASSERT_TRUE(waitFor([&] { return stopped; }));
    EXPECT_EQ(project.current().cursor(), 1.0f);
    EXPECT_EQ(project.cursor(), 0.25f);
    // No finer than a 30th of a second over half a second (the project's 2.5 s would give more).
    EXPECT_LE(playback.framesShown(), 16);
}

TEST(PreviewPane, WithoutUpdateGuiTheViewsCatchUpWhenPlaybackEnds) {
    Show show(2.0);
    Project& project = show.context.project();
    ui::ChangeHubAdaptor& changes = show.views.changes;
    PreviewPane pane("Preview", show.views.context);
    std::vector<float> followed;
    QObject::connect(&changes, &ui::ChangeHubAdaptor::viewCursorMoved,
                     [&](float time) { followed.push_back(time); });
    PreviewSettings settings = pane.settings();
    settings.updateGui = false;
    pane.applySettings(settings);
    project.setCursor(0.1f);  // idle: the views follow
    show.context.notify(kChangeAppState, 2);
    project.setCursor(0.2f);
    project.setCursor(0.3f);
    EXPECT_EQ(followed, std::vector<float>{0.1f});
    show.context.notify(kChangeAppState, 0);
    EXPECT_EQ(followed, (std::vector<float>{0.1f, 0.3f}));  // once, where playback stopped

    settings.updateGui = true;
    pane.applySettings(settings);
    show.context.notify(kChangeAppState, 2);
    project.setCursor(0.4f);
    show.context.notify(kChangeAppState, 0);
    EXPECT_EQ(followed, (std::vector<float>{0.1f, 0.3f, 0.4f}));
}

TEST(PreviewPane, AfterPlaybackTheStillFrameFollowsTheCursor) {
    Show show(20.0);
    Project& project = show.context.project();
    PreviewPane pane("Preview", show.views.context);
    pane.resize(320, 240);
    // A still frame that is done as playback starts and is never painted as a still frame: the
    // pane, hidden, paints nothing until playback shows its own frames.
    project.setCursor(0.25f);
    ASSERT_TRUE(waitFor([&] { return pane.shownTime() == 0.25f; }));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kPlay));
    ASSERT_TRUE(waitFor([&] { return pane.playback().framesShown() > 0; }));
    pane.show();
    ASSERT_TRUE(waitFor([&] { return pane.playback().framesShown() > 3; }));
    ASSERT_TRUE(pane.runCommand(ui::cmd::kStop));
    ASSERT_FALSE(pane.playback().playing());

    project.setCursor(0.75f);
    EXPECT_TRUE(waitFor([&] { return pane.shownTime() == 0.75f; })) << pane.shownTime();
    project.setCursor(0.5f);
    EXPECT_TRUE(waitFor([&] { return pane.shownTime() == 0.5f; })) << pane.shownTime();
}

TEST(PreviewPlayback, PlaysToTheEndAndLeavesTheCursorThere) {
    Show show(0.6);
    PreviewPlayback playback(show.host());
    bool stopped = false;
    QObject::connect(&playback, &PreviewPlayback::stopped, [&] { stopped = true; });
    ASSERT_TRUE(playback.play(64, 48));
    EXPECT_TRUE(playback.playing());
    ASSERT_TRUE(waitFor([&] { return stopped; }));
    EXPECT_GT(playback.framesShown(), 5);
    EXPECT_EQ(show.context.project().current().cursor(), 1.0f);
    EXPECT_EQ(show.views.states, (std::vector<int>{2, 0}));  // playing, then idle
}

TEST(PreviewPlayback, ContinuousPlaybackStartsOverAndStopKeepsTheLastFrame) {
    Show show(0.4);
    PreviewPlayback playback(show.host());
    playback.setContinuous(true);
    std::vector<double> times;
    QObject::connect(&playback, &PreviewPlayback::frameShown,
                     [&] { times.push_back(playback.shown()->time); });
    ASSERT_TRUE(playback.play(64, 48));
    // Past the end it goes on from the start without being asked.
    ASSERT_TRUE(
        waitFor([&] { return times.size() > 2 && times.back() < times[times.size() - 2]; }));
    EXPECT_TRUE(playback.playing());
    playback.stop();
    EXPECT_FALSE(playback.playing());
    const float cursor = show.context.project().current().cursor();
    if (times.back() > 0.0 && times.back() < 1.0) {
        EXPECT_FLOAT_EQ(cursor, static_cast<float>(times.back()));
    }
    // From the very end, play starts at the beginning.
    show.context.project().current().setCursor(1.0f);
    playback.setContinuous(false);
    ASSERT_TRUE(playback.play(64, 48));
    ASSERT_TRUE(waitFor([&] { return playback.framesShown() > 0; }));
    EXPECT_LT(playback.shown()->time, 0.5);
    playback.stop();
}

}  // namespace
}  // namespace pm::ui
