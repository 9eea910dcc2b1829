#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <map>
#include <set>

#include "ui/framework/CommandIds.h"
#include "ui/framework/CommandTable.h"

namespace pm::ui {
namespace {

TEST(CommandTable, EveryIdIsThereOnceWithItsKeys) {
    std::set<int> ids;
    for (const Command& c : commandTable()) {
        EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
        EXPECT_FALSE(c.text.empty()) << c.id;
        EXPECT_FALSE(c.prompt.empty()) << c.id;
        // Menus show the keys bound; a key named in the text could contradict them.
        EXPECT_EQ(c.text.find('\t'), std::string::npos) << c.id;
    }
    const struct {
        int id;
        std::vector<std::string> keys;
    } cases[] = {
        {cmd::kNew, {"Ctrl+N"}},
        {cmd::kSaveAs, {"Shift+F2"}},
        {cmd::kUndo, {"Ctrl+Z", "Ctrl+Backspace"}},
        {cmd::kPlay, {"Space"}},
        {cmd::kStop, {"Esc"}},
        {cmd::kPreviousScene, {"PgUp"}},
        {cmd::kNextScene, {"PgDown"}},
        {cmd::kToolFirst + 6, {"Shift+F5"}},
        {cmd::kAddKeysFirst + 4, {"H"}},
        {cmd::kResetKeysFirst + 5, {"Shift+F"}},
        {cmd::kPreviewOptionFirst + 3, {"Shift+F9"}},
        {cmd::kPreviewOptionFirst + 5, {"Shift+F7"}},
        {cmd::kAddTimeFirst + 6, {"Alt+4"}},
        // The keypad's keys answer shortcuts bound without its modifier.
        {cmd::kAddMarker, {"*"}},
        {cmd::kZoomIn, {"+", "="}},
        {cmd::kEditScene, {"Return", "Enter", "Shift+Return", "Shift+Enter"}},
        {cmd::kDeleteScene, {"Del"}},
        {cmd::kScrollToPreviewed, {"Ctrl+R"}},
        {cmd::kTimelineCentre, {"Ctrl+R"}},
        {cmd::kShowSpline, {"F12"}},
        {cmd::kHelpContents, {"F1"}},
        {cmd::kExit, {"Alt+F4"}},
    };
    for (const auto& c : cases) {
        const Command* found = findCommand(c.id);
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->keys, c.keys) << c.id;
    }
    EXPECT_EQ(findCommand(12345), nullptr);
}

// Qt fires neither of two enabled actions that answer the same key where both work. A window
// key works everywhere, so it may not be bound again; a view's own key works only while that
// view has the focus, so another view may bind it for a command of its own (Delete deletes
// scenes on the storyboard and keys on the timeline).
TEST(CommandTable, NoKeyIsBoundToTwoCommandsThatCanBeEnabledAtOnce) {
    std::map<std::string, std::vector<const Command*>> byKey;
    for (const Command& c : commandTable()) {
        for (const std::string& k : c.keys) {
            const QKeySequence key(QString::fromStdString(k));
            ASSERT_FALSE(key.isEmpty()) << k << " of " << c.id << " is no key";
            // No shortcut with the keypad's modifier ever fires; the keypad's keys answer the
            // same keys without it.
            EXPECT_FALSE(key[0].keyboardModifiers() & Qt::KeypadModifier) << k << " of " << c.id;
            byKey[key.toString(QKeySequence::PortableText).toStdString()].push_back(&c);
        }
    }
    for (const auto& [key, commands] : byKey) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            for (std::size_t j = i + 1; j < commands.size(); ++j) {
                const Command& a = *commands[i];
                const Command& b = *commands[j];
                const bool apart = a.scope != CommandScope::Window &&
                                   b.scope != CommandScope::Window && a.scope != b.scope;
                EXPECT_TRUE(apart) << key << " is bound to " << a.id << " and " << b.id;
            }
        }
    }
    // The same key written two ways is one key.
    EXPECT_EQ(QKeySequence(QStringLiteral("Del")), QKeySequence(QStringLiteral("Delete")));
}

TEST(CommandTable, ViewsOwnTheKeysThatOnlyWorkInThemAndToggles) {
    EXPECT_EQ(findCommand(cmd::kDeleteScene)->scope, CommandScope::Storyboard);
    EXPECT_EQ(findCommand(cmd::kSelectAllScenes)->scope, CommandScope::Storyboard);
    EXPECT_EQ(findCommand(cmd::kTimelineCentre)->scope, CommandScope::Timeline);
    EXPECT_EQ(findCommand(cmd::kPlay)->scope, CommandScope::Window);
    EXPECT_TRUE(findCommand(cmd::kShowPreview)->checkable);
    EXPECT_TRUE(findCommand(cmd::kPreviewOptionFirst + 4)->checkable);
    EXPECT_FALSE(findCommand(cmd::kSave)->checkable);
    // Every toolbar and strip command has its picture.
    for (const int id : {cmd::kNew, cmd::kOpen, cmd::kSave, cmd::kUndo, cmd::kRedo, cmd::kBegin,
                         cmd::kPreviousScene, cmd::kPlay, cmd::kStop, cmd::kNextScene, cmd::kEnd,
                         cmd::kEditProject, cmd::kEditScene, cmd::kInsertScene, cmd::kDeleteScene,
                         cmd::kScrollToPreviewed, cmd::kToolFirst + 6}) {
        EXPECT_FALSE(findCommand(id)->icon.empty()) << id;
    }
}

TEST(CommandTable, MenusHoldOnlyKnownCommands) {
    std::set<int> shown;
    for (const Menu& menu : mainMenu()) {
        EXPECT_FALSE(menu.ids.empty()) << menu.title;
        for (const int id : menu.ids) {
            if (id != 0) {
                EXPECT_NE(findCommand(id), nullptr) << menu.title << " " << id;
                EXPECT_TRUE(shown.insert(id).second) << id << " in two menus";
            }
        }
    }
    // Every command of the window is in a menu but Apply Changes (dialog mode); a view's own may
    // be only in the view's menus and buttons.
    for (const Command& c : commandTable()) {
        if (c.scope == CommandScope::Window && c.id != cmd::kApplyChanges) {
            EXPECT_EQ(shown.count(c.id), 1u) << c.id;
        }
    }
}

TEST(CommandTable, ThePreviewOptionsTellWhatTheyDoInTheirOwnWords) {
    const struct {
        int id;
        const char* prompt;
        const char* tip;
    } cases[] = {
        {cmd::kPreviewOptionFirst, "Displays a rectangle to show the overscan area.",
         "Display Overscan"},
        {cmd::kPreviewOptionFirst + 2, "Scales the preview to hide the overscan area.",
         "Crop Overscan"},
        {cmd::kPreviewOptionFirst + 3, "View the title safe area.", "Title Safe Area"},
        {cmd::kPreviewOptionFirst + 4, "Use alpha channel in Preview.", "Show Preview with Alpha"},
        {cmd::kPreviewOptionFirst + 5, "Disable audio while scrubbing.", "Disable Scrub Audio"},
        {cmd::kOpen, "Opens a project", "Open Project"},  // the menu text without its dots
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findCommand(c.id)->prompt, c.prompt);
        EXPECT_EQ(tipText(*findCommand(c.id)), c.tip);
    }
}

TEST(CommandTable, PlainTextDropsMnemonicsDotsAndTheKeyLabel) {
    EXPECT_EQ(plainText(*findCommand(cmd::kOpen)), "Open Project");
    EXPECT_EQ(plainText(*findCommand(cmd::kToolFirst + 2)), "Scale & Move");
    EXPECT_EQ(plainText(*findCommand(cmd::kPreviousScene)), "Previous Scene");
}

}  // namespace
}  // namespace pm::ui
