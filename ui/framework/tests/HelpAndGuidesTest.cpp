/*
 * Tests the help window's key-to-topic table and page loading, the one-time guides and their
 * stored "don't show again" state, dismissable info tips, and the stored custom colour palette.
 * Each test that stores settings uses an AppRegistry in a fresh temporary folder, and pages are
 * written there as small HTML files before the windows load them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

#include "app/AppRegistry.h"
#include "ui/framework/ColourChooser.h"
#include "ui/framework/GuideMemory.h"
#include "ui/framework/GuideWindow.h"
#include "ui/framework/HelpWindow.h"
#include "ui/framework/InfoTip.h"

namespace pm::ui {
namespace {

// A user registry in a folder of the test's own.
struct TestRegistry {
    // Declared before the registry, so the folder exists when the registry is built and is removed
    // only after it is destroyed.
    QTemporaryDir dir;
    AppRegistry registry{dir.filePath("user.reg").toStdString(),
                         dir.filePath("machine.reg").toStdString()};
};

// An ASSERT here only leaves this helper; the calling test goes on.
void writePage(const QString& path, const QByteArray& html) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
}

TEST(HelpWindow, KeysOpenTheirTopicsAndAMissingFileIsReported) {
    const struct {
        int key;
        int topic;
    } cases[] = {{106, 12}, {107, 11}, {1003, 106}, {113, 204}, {101, 0}, {4242, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(HelpWindow::topicFor(c.key), c.topic) << c.key;
    }

    QTemporaryDir dir;
    // The anchor matches topic 11, the topic of key 107, so the shown source must end in
    // "#topic-11".
    writePage(dir.filePath("pictomove.html"), "<a name=\"topic-11\"></a>Configuration");
    writePage(dir.filePath("index.html"), "Index");
    HelpWindow help(dir.filePath("pictomove.html"));
    ASSERT_TRUE(help.showTopicOf(107));
    EXPECT_TRUE(help.shownSource().endsWith("pictomove.html#topic-11"))
        << help.shownSource().toStdString();
    ASSERT_TRUE(help.showIndex());
    EXPECT_TRUE(help.shownSource().endsWith("index.html"));

    // A help file that does not exist makes showing fail and keeps the window hidden.
    HelpWindow missing(dir.filePath("nothing.html"));
    EXPECT_FALSE(missing.showContents());
    EXPECT_FALSE(missing.isVisible());
}

TEST(GuideWindow, AGuidePutAwayStaysAwayUntilReset) {
    TestRegistry reg;
    AppRegistry& registry = reg.registry;
    writePage(reg.dir.filePath("guide-500.html"), "<h3>Welcome</h3>");
    GuideMemory memory(registry);
    EXPECT_TRUE(memory.guidesOn());
    EXPECT_FALSE(memory.anyPutAway());
    // A guide without a page shows nothing.
    EXPECT_EQ(showGuide(nullptr, memory, reg.dir.path(), 503), nullptr);

    GuideWindow* guide = showGuide(nullptr, memory, reg.dir.path(), 500);
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->shownSource().endsWith("guide-500.html"));
    // Modal: nothing else is done until it is read, so that guides never stack.
    EXPECT_TRUE(guide->isModal());
    // Ticking the box before OK records the guide as put away, so the next showGuide for it
    // returns null.
    guide->dontShowBox()->setChecked(true);
    guide->accept();
    EXPECT_TRUE(memory.anyPutAway());
    EXPECT_EQ(showGuide(nullptr, memory, reg.dir.path(), 500), nullptr);

    // reset clears every put-away guide; turning guides off suppresses all of them.
    ASSERT_TRUE(memory.reset());
    EXPECT_FALSE(memory.anyPutAway());
    memory.setGuidesOn(false);
    EXPECT_EQ(showGuide(nullptr, memory, reg.dir.path(), 500), nullptr);
    memory.setGuidesOn(true);
    guide = showGuide(nullptr, memory, reg.dir.path(), 500);
    ASSERT_NE(guide, nullptr);
    guide->accept();  // OK without the box: it shows again next time
    EXPECT_FALSE(memory.anyPutAway());
    EXPECT_TRUE(memory.guidesOn());

    // A way of running with a page of its own shows that page, and the others the usual one.
    writePage(reg.dir.filePath("guide-500-dialog.html"), "<h3>Handed over</h3>");
    // A fifth argument picks guide-500-<mode>.html when that page exists and falls back to
    // guide-500.html otherwise.
    guide = showGuide(nullptr, memory, reg.dir.path(), 500, "dialog");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->shownSource().endsWith("guide-500-dialog.html"));
    guide->accept();
    guide = showGuide(nullptr, memory, reg.dir.path(), 500, "other");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->shownSource().endsWith("guide-500.html"));
    guide->accept();
}

TEST(InfoTip, AClickOnThePaneDismissesItForGood) {
    TestRegistry reg;
    AppRegistry& registry = reg.registry;
    QWidget pane;
    pane.resize(600, 400);
    pane.show();
    // Tip 580 with two lines of text and a minimum size of 300 by 50.
    QPointer<InfoTip> tip = InfoTip::showInfo(
        &pane, registry, 580, {"Drag pictures here.", "Right-click for more."}, 300, 50);
    ASSERT_FALSE(tip.isNull());
    EXPECT_TRUE(tip->isVisible());
    EXPECT_GE(tip->width(), 300);
    EXPECT_GE(tip->height(), 50);

    // A middle click does nothing; a right click puts it away.
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton,
                       Qt::MiddleButton, Qt::NoModifier);
    // Clicks go to the pane, not the tip: the tip watches the pane's mouse presses.
    QCoreApplication::sendEvent(&pane, &middle);
    EXPECT_TRUE(tip->isVisible());
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&pane, &right);
    EXPECT_FALSE(tip->isVisible());
    // The dismissal is stored in the registry by id, so the same tip is refused afterwards while
    // another id still shows.
    EXPECT_TRUE(InfoTip::dismissed(registry, 580));
    EXPECT_EQ(InfoTip::showInfo(&pane, registry, 580, {"Again"}, 300, 50), nullptr);
    // Another tip is its own.
    EXPECT_NE(InfoTip::showInfo(&pane, registry, 590, {"Templates"}, 300, 50), nullptr);
}

TEST(ColourChooser, CustomColoursStartFromTheDefaultsAndAreKept) {
    TestRegistry reg;
    AppRegistry& registry = reg.registry;
    // With nothing stored, the sixteen defaults are returned.
    CustomColours colours = loadCustomColours(registry);
    EXPECT_EQ(colours[0], QColor(255, 255, 255));
    EXPECT_EQ(colours[1], QColor(168, 168, 168));
    EXPECT_EQ(colours[15], QColor(128, 128, 0));
    colours[3] = QColor(12, 34, 56);
    ASSERT_TRUE(saveCustomColours(registry, colours));
    EXPECT_EQ(loadCustomColours(registry)[3], QColor(12, 34, 56));
    // A value of another size is not ours: the defaults stand.
    ASSERT_TRUE(registry.writeString("GUI", "CustomColors", "garbage"));
    EXPECT_EQ(loadCustomColours(registry)[3], QColor(0, 0, 0));
}

}  // namespace
}  // namespace pm::ui
