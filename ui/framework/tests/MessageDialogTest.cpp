/*
 * Checks the order and text of MessageDialog's buttons for a combination of button bits, that a
 * details button appears only with details text, and which answer closing or clicking gives. The
 * bit constants are this test's own values OR'ed into the MessageWord beside its other fields.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "ui/framework/MessageBox.h"
#include "ui/framework/MessageWord.h"

namespace pm::ui {
namespace {

constexpr std::uint32_t kOk = 1u << 20, kCancel = 1u << 21, kYes = 1u << 22, kNo = 1u << 23,
                        kAbort = 1u << 24, kRetry = 1u << 25, kIgnore = 1u << 26,
                        kDetails = 1u << 29;

// Button captions in the order the dialog lays them out.
QStringList texts(const MessageDialog& box) {
    QStringList out;
    for (const QPushButton* b : box.buttons()) {
        out << b->text();
    }
    return out;
}

TEST(MessageDialog, ButtonsStandInTheProgramsOrderWithDetailsLast) {
    const struct {
        std::uint32_t buttons;
        QStringList expected;
    } cases[] = {
        {kNo | kYes | kCancel, {"&Yes", "Cancel", "&No"}},
        {kIgnore | kAbort | kRetry, {"&Abort", "&Retry", "&Ignore"}},
        {kCancel | kOk, {"OK", "Cancel"}},
        {0, {"OK"}},  // none named: one OK
        {kOk | kDetails, {"OK", "&Details..."}},
    };
    for (const auto& c : cases) {
        const MessageDialog box(nullptr, MessageWord{512 | 2u << 16 | c.buttons}, 0, "Text",
                                "What went wrong, in full");
        EXPECT_EQ(texts(box), c.expected) << std::hex << c.buttons;
    }
    // Details without anything more to say would be an empty promise.
    const MessageDialog bare(nullptr, MessageWord{512 | kOk | kDetails}, 0, "Text");
    EXPECT_EQ(bare.detailsButton(), nullptr);
}

TEST(MessageDialog, DetailsShowOnDemandAndClosingAnswersTheLastButton) {
    MessageDialog box(nullptr, MessageWord{512 | 2u << 16 | kAbort | kIgnore | kDetails},
                      MessageWord::kAlwaysShow, "Failed to insert scene", "notes.txt: no picture");
    box.show();
    EXPECT_FALSE(box.detailsShown());
    box.detailsButton()->click();
    EXPECT_TRUE(box.detailsShown());
    EXPECT_FALSE(box.dontShowAgain());
    // Closing answers the last answering button, Ignore here; Details gives no answer.
    box.reject();
    EXPECT_EQ(box.answer(), MessageWord::kIgnore);
    MessageDialog question(nullptr, MessageWord{514 | 3u << 16 | kOk | kCancel}, 1u << 4,
                           "Delete?");
    // The first button is OK, and clicking it answers OK.
    question.buttons().front()->click();
    EXPECT_EQ(question.answer(), MessageWord::kOk);
}

}  // namespace
}  // namespace pm::ui
