#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "app/CPanZoomApp.h"
#include "core/TickTime.h"
#include "ui/framework/TimeEdit.h"

namespace pm::ui {
namespace {

constexpr TickTime kMinimum = 2 * kTicksPerSecond;
constexpr TickTime kMaximum = 60 * kTicksPerSecond;

// The application object with its registry in a scratch folder, showing hundredths of seconds.
struct App {
    QTemporaryDir folder;
    CPanZoomApp app{AppRegistry(folder.filePath("user.conf").toStdString(),
                                folder.filePath("machine.conf").toStdString())};
    App() { app.setTimeDisplay(kTicksPerHundredth, 0); }
};

// Keys as the keyboard sends them: what the field does not take goes on to the dialog.
void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        press(widget, c.toUpper().unicode(), c);
    }
}

TickTime seconds(double s) {
    return static_cast<TickTime>(s * kTicksPerSecond + 0.5);
}

// What the small time dialog did with one typed text.
struct Outcome {
    std::optional<TickTime> chosen;
    // Whether it stayed open after OK, and what it said then.
    bool stayedOpen = false;
    QString message;
};

// Types `text` into the dialog as a user would and presses Enter; a dialog that stays open is
// then cancelled.
Outcome typeIntoTheDialog(const CPanZoomApp& app, const QString& text) {
    Outcome outcome;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<TimeEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        press(edit, Qt::Key_Backspace);
        type(edit, text);
        press(edit, Qt::Key_Return);
        outcome.stayedOpen = dialog->isVisible();
        if (outcome.stayedOpen) {
            const auto* problem = dialog->findChild<QLabel*>("timeProblem");
            outcome.message = problem != nullptr && problem->isVisible() ? problem->text() : "";
            // What was typed is still there to be corrected.
            EXPECT_EQ(edit->text(), text);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
    });
    outcome.chosen = askTime(nullptr, app, "Scene Length", 3 * kTicksPerSecond, kMinimum, kMaximum);
    return outcome;
}

TEST(TimeEdit, TheTimeDialogTakesSecondsAndTimeCodesAndRefusesTheRest) {
    App app;
    const struct {
        const char* text;
        std::optional<TickTime> time;  // none: refused
    } cases[] = {
        {"8", seconds(8)},  // a plain number is seconds, as on the command line
        {"8.5", seconds(8.5)},
        {" 12 ", seconds(12)},
        {"00:00:08:50", seconds(8.5)},  // a time code as the display shows it
        {"8:50", seconds(8.5)},
        {"00:00:02:00", kMinimum},
        {"00:01:00:00", kMaximum},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.99", std::nullopt},         // below the minimum
        {"00:00:01:99", std::nullopt},  // below the minimum
        {"60.01", std::nullopt},        // above the maximum
        {"00:01:00:01", std::nullopt},  // above the maximum
    };
    for (const auto& c : cases) {
        const Outcome outcome = typeIntoTheDialog(app.app, c.text);
        EXPECT_EQ(outcome.chosen, c.time) << '"' << c.text << '"';
        EXPECT_EQ(outcome.stayedOpen, !c.time) << '"' << c.text << '"';
        if (!c.time) {
            // The range, in the display's own writing.
            EXPECT_TRUE(outcome.message.contains("00:00:02:00") &&
                        outcome.message.contains("00:01:00:00"))
                << '"' << c.text << "\" " << outcome.message.toStdString();
        }
    }
}

TEST(TimeEdit, ARefusedTimeCanBeCorrectedInTheOpenDialog) {
    App app;
    bool refused = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<TimeEdit*>();
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        edit->setText("90");
        ok->click();
        refused = dialog->isVisible() && dialog->findChild<QLabel*>("timeProblem")->isVisible();
        edit->setText("45");
        ok->click();
    });
    const std::optional<TickTime> chosen =
        askTime(nullptr, app.app, "Scene Length", 3 * kTicksPerSecond, kMinimum, kMaximum);
    EXPECT_TRUE(refused);
    EXPECT_EQ(chosen, seconds(45));
}

TEST(TimeEdit, GoToTimeReadsTypedTimesTheSameWay) {
    App app;
    const struct {
        const char* text;
        std::optional<TickTime> time;
    } cases[] = {
        {"8", seconds(8)},     {"8.5", seconds(8.5)}, {"00:00:08:50", seconds(8.5)},
        {"90", seconds(90)},  // no range here: the cursor stops at the end
        {"abc", std::nullopt}, {"", std::nullopt},    {"8 s", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readTypedTime(app.app, c.text), c.time) << '"' << c.text << '"';
    }
    // At 25 frames a second the last field counts frames.
    app.app.setTimeDisplay(1'080'000, 0);
    EXPECT_EQ(readTypedTime(app.app, "00:00:08:12"), seconds(8.48));
    EXPECT_EQ(readTypedTime(app.app, "8.5"), seconds(8.5));
}

}  // namespace
}  // namespace pm::ui
