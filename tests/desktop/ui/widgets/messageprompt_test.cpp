// The message prompt: its box, its parent and the button it returns.
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "modalanswer.h"
#include "ui/widgets/messageprompt.h"
#include "waituntil.h"

namespace torvane {
namespace {

TEST(MessagePrompt, TextOnlyShowsOneOkWithoutIconOrParent)
{
    // The prompt takes the active window as its parent, so the null parent expected below needs a
    // start without one.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // exec() blocks until the box closes, so the helper that presses the button has to exist
    // before the call. What it saw of the box is kept for the checks afterwards.
    test::ModalAnswer answer(QMessageBox::Ok);
    MessagePrompt prompt(QStringLiteral("Settings saved"));
    // The result is the value of the pressed standard button, and 0x400 is QMessageBox::Ok.
    EXPECT_EQ(prompt.exec(), 0x400);
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(answer.seen().messageBox);
    EXPECT_EQ(answer.seen().text, QStringLiteral("Settings saved"));
    EXPECT_TRUE(answer.seen().informativeText.isEmpty());
    EXPECT_EQ(answer.seen().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(answer.seen().icon, QMessageBox::NoIcon);
    EXPECT_EQ(answer.seen().parent, nullptr);
}

TEST(MessagePrompt, AppliesOnlyTheThreeIcons)
{
    // Numbers outside 1 to 3 give no icon and no error: 4 and -1 end up like 0.
    const std::pair<int, QMessageBox::Icon> cases[] = {{0, QMessageBox::NoIcon},  {1, QMessageBox::Information},
                                                       {2, QMessageBox::Warning}, {3, QMessageBox::Critical},
                                                       {4, QMessageBox::NoIcon},  {-1, QMessageBox::NoIcon}};
    for (const auto& [icon, shown] : cases) {
        // Each round needs its own answer, made before the prompt, so that what was seen comes
        // from this box and not from the one before.
        test::ModalAnswer answer(QMessageBox::Ok);
        MessagePrompt prompt(QStringLiteral("Text"));
        prompt.setIcon(icon);
        prompt.exec();
        ASSERT_TRUE(answer.answered()) << icon;
        EXPECT_EQ(answer.seen().icon, shown) << icon;
    }
}

TEST(MessagePrompt, QuestionReturnsThePressedButtonOverTheActiveWindow)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Activation may need turns of the event loop. Without the wait the prompt could be built
    // while no window is active and would have no parent.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));

    test::ModalAnswer answer(QMessageBox::Discard);
    MessagePrompt prompt(QStringLiteral("Discard the changes?"));
    prompt.setIcon(2);
    prompt.setInformativeText(QStringLiteral("The settings were changed."));
    prompt.setButtons(QMessageBox::Cancel | QMessageBox::Discard);
    // 0x800000 is QMessageBox::Discard, so the caller can tell it from Cancel, the other button
    // shown.
    EXPECT_EQ(prompt.exec(), 0x800000);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().parent, &window);
    EXPECT_EQ(answer.seen().informativeText, QStringLiteral("The settings were changed."));
    EXPECT_EQ(answer.seen().buttons, QMessageBox::Cancel | QMessageBox::Discard);
    // The active window belongs to the whole application. It is cleared here because the test of
    // the plain prompt requires that there is none.
    window.close();
    QApplication::setActiveWindow(nullptr);
}

// Tests the helper itself. The prompt has just its OK button, so a request for Yes finds the
// dialog but cannot answer it. exec() must still return, or a wrong button in a test would hang
// the run.
TEST(ModalAnswer, RejectsABoxWithoutTheButton)
{
    test::ModalAnswer answer(QMessageBox::Yes);
    MessagePrompt prompt(QStringLiteral("Text"));
    prompt.exec();
    EXPECT_TRUE(answer.seenDialog());
    EXPECT_FALSE(answer.answered());
}

} // namespace
} // namespace torvane
