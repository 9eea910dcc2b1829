#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppRegistry.h"
#include "ui/framework/GuideMemory.h"
#include "ui/framework/GuideWindow.h"
#include "ui/framework/HelpWindow.h"

namespace pm::ui {
namespace {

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
    writePage(dir.filePath("pictomove.html"), "<a name=\"topic-11\"></a>Configuration");
    writePage(dir.filePath("index.html"), "Index");
    HelpWindow help(dir.filePath("pictomove.html"));
    ASSERT_TRUE(help.showTopicOf(107));
    EXPECT_TRUE(help.shownSource().endsWith("pictomove.html#topic-11"))
        << help.shownSource().toStdString();
    ASSERT_TRUE(help.showIndex());
    EXPECT_TRUE(help.shownSource().endsWith("index.html"));

    HelpWindow missing(dir.filePath("nothing.html"));
    EXPECT_FALSE(missing.showContents());
    EXPECT_FALSE(missing.isVisible());
}

TEST(GuideWindow, AGuidePutAwayStaysAwayUntilReset) {
    QTemporaryDir dir;
    writePage(dir.filePath("guide-500.html"), "<h3>Welcome</h3>");
    AppRegistry registry(dir.filePath("user.reg").toStdString(),
                         dir.filePath("machine.reg").toStdString());
    GuideMemory memory(registry);
    EXPECT_TRUE(memory.guidesOn());
    EXPECT_FALSE(memory.anyPutAway());
    // A guide without a page shows nothing.
    EXPECT_EQ(showGuide(nullptr, memory, dir.path(), 503), nullptr);

    GuideWindow* guide = showGuide(nullptr, memory, dir.path(), 500);
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->shownSource().endsWith("guide-500.html"));
    EXPECT_FALSE(guide->isModal());
    guide->dontShowBox()->setChecked(true);
    guide->accept();
    EXPECT_TRUE(memory.anyPutAway());
    EXPECT_EQ(showGuide(nullptr, memory, dir.path(), 500), nullptr);

    ASSERT_TRUE(memory.reset());
    EXPECT_FALSE(memory.anyPutAway());
    memory.setGuidesOn(false);
    EXPECT_EQ(showGuide(nullptr, memory, dir.path(), 500), nullptr);
    memory.setGuidesOn(true);
    guide = showGuide(nullptr, memory, dir.path(), 500);
    ASSERT_NE(guide, nullptr);
    guide->accept();  // OK without the box: it shows again next time
    EXPECT_FALSE(memory.anyPutAway());
    EXPECT_TRUE(memory.guidesOn());
}

}  // namespace
}  // namespace pm::ui
