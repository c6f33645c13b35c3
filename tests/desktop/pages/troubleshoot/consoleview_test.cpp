// The adapter console over the program's own controller, the real dongle
// repository and library, and the simulated adapter on 127.0.0.1, under the
// program's style sheet as the program loads it at start: the transcript's
// face, its request and reply lines, the time-out, what Return does,
// connection changes and a page destroyed during a command.

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "drawnpitch.h"
#include "pagefixture.h"
#include "pages/troubleshoot/consoleview.h"
#include "pages/troubleshoot/consoleviewmodel.h"
#include "platform/platformhooks.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/donglerepository.h"
#include "ui/style/resources.h"
#include "ui/widgets/cplaintextedit.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class ConsoleViewTest : public PageFixture {
protected:
    ConsoleViewTest()
    {
        startSimulator("petrol_can");
        qApp->setStyleSheet(programStyleSheet(appliedDarkTheme()));
        page = new ConsoleView(controller(), nullptr, nullptr);
        page->resize(800, 500);
        page->show();
        processPendingEvents();
        line = page->findChild<QLineEdit*>();
        timeout = page->findChild<QDoubleSpinBox*>();
        transcript = page->findChild<CPlainTextEdit*>();
        sendButton = findButton(page, torvane::tr(TXT_Send));
    }
    ~ConsoleViewTest() override
    {
        delete page;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
        qApp->setStyleSheet(QString());
    }

    void connectPage()
    {
        ASSERT_EQ(connectAdapter(), nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    }
    // Types the command and presses Return in the command line.
    void enter(const QString& command)
    {
        line->setText(command);
        QTest::keyClick(line, Qt::Key_Return);
    }
    bool idle() { return sendButton->isEnabled() || !line->isEnabled(); }
    QString text() const { return transcript->toPlainText(); }

    QPointer<ConsoleView> page;
    QLineEdit* line = nullptr;
    QDoubleSpinBox* timeout = nullptr;
    CPlainTextEdit* transcript = nullptr;
    QPushButton* sendButton = nullptr;
};

const QString kTime = QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\] ");

} // namespace

TEST_F(ConsoleViewTest, StartsDisabledWithTheTimeOutBoxSetUp)
{
    ASSERT_NE(sendButton, nullptr);
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_FALSE(line->isEnabled());
    EXPECT_FALSE(timeout->isEnabled());
    EXPECT_TRUE(transcript->isReadOnly());
    EXPECT_DOUBLE_EQ(timeout->value(), 3.0);
    EXPECT_DOUBLE_EQ(timeout->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(timeout->maximum(), 10.0);
    EXPECT_DOUBLE_EQ(timeout->singleStep(), 0.1);
    EXPECT_EQ(timeout->decimals(), 1);
    EXPECT_EQ(timeout->suffix(), QStringLiteral(" sec"));
}

// Replies are columns of hex bytes: every character as wide as the next, in
// a face that is fixed pitch whatever the desktop's platform theme (the
// system's fixed font alone may resolve to a proportional face). Measured on
// the transcript as it draws, after the page's set-up moved it into its frame
// and after a later re-polish: the style sheet puts back, at each, the font a
// widget had when it was first polished.
TEST_F(ConsoleViewTest, TheTranscriptIsInAFixedWidthFont)
{
    const auto family = [&] { return QFontInfo(transcript->font()).family().toStdString(); };
    EXPECT_TRUE(QFontInfo(transcript->font()).fixedPitch()) << family();
    const QFontMetrics metrics(transcript->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("41 0C 1A F8")),
              metrics.horizontalAdvance(QStringLiteral("11 11 11 11")))
        << family();
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));

    for (const bool repolished : {false, true}) {
        if (repolished) {
            qApp->setStyleSheet(qApp->styleSheet() + QLatin1Char('\n'));
            processPendingEvents();
        }
        const std::optional<int> spread = drawnPitchSpread(transcript);
        ASSERT_TRUE(spread.has_value()) << repolished;
        EXPECT_LE(std::abs(*spread), 1) << family() << " repolished " << repolished;
    }
}

TEST_F(ConsoleViewTest, TimeOutInWholeMillisecondsRoundedHalfUp)
{
    const std::pair<double, int> cases[] = {{0.1, 100},  {0.3, 300},  {0.7, 700},
                                            {3.0, 3000}, {9.9, 9900}, {10.0, 10000}};
    for (const auto& [seconds, ms] : cases) {
        timeout->setValue(seconds);
        EXPECT_EQ(ConsoleView::timeoutMs(timeout->value()), ms) << seconds;
    }
}

TEST_F(ConsoleViewTest, ReplyContinuesTheRequestLine)
{
    connectPage();
    enter(QStringLiteral("ATI"));
    EXPECT_TRUE(line->text().isEmpty());
    // The request line is in the transcript before the command leaves.
    EXPECT_TRUE(QRegularExpression("^" + kTime + "ATI > $").match(text()).hasMatch()) << text().toStdString();
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_FALSE(timeout->isEnabled());
    EXPECT_TRUE(line->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    EXPECT_TRUE(QRegularExpression("^" + kTime + "ATI > .*ELM327 v1\\.5").match(text()).hasMatch())
        << text().toStdString();
    EXPECT_EQ(text().count(QLatin1Char('\n')), 0) << text().toStdString();

    // Typed as is: no trimming, no case change.
    enter(QStringLiteral("atrv"));
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    const QStringList lines = text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << text().toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kTime + "atrv > \\S+").match(lines[1]).hasMatch()) << lines[1].toStdString();
}

// Both control units of the car answer: one line each, as the adapter sent
// them, the first continuing the request line.
TEST_F(ConsoleViewTest, EachControlUnitsAnswerOnItsOwnLine)
{
    connectPage();
    enter(QStringLiteral("0100"));
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    const QStringList lines = text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << text().toStdString();
    const QString answer = QStringLiteral("[0-9A-F ]*41 ?00[0-9A-F ]+$");
    EXPECT_TRUE(QRegularExpression("^" + kTime + "0100 > " + answer).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + answer).match(lines[1]).hasMatch()) << lines[1].toStdString();
}

// Not connected, the empty transcript says what to do first; connected, it
// leaves the room to the replies.
TEST_F(ConsoleViewTest, TheEmptyTranscriptHintsAtTheConnection)
{
    const QString hint = torvane::tr(TXT_Open_connection_to_get_information);
    EXPECT_EQ(transcript->placeholderText(), hint);
    connectPage();
    EXPECT_EQ(transcript->placeholderText(), QString());
    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return !line->isEnabled(); }));
    EXPECT_EQ(transcript->placeholderText(), hint);
}

TEST_F(ConsoleViewTest, NoReplyWithinTheTimeOutShowsTheFailureText)
{
    connectPage();
    simulator().engine().setLatency("ATI", 1500);
    timeout->setValue(0.1);
    enter(QStringLiteral("ATI"));
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    EXPECT_TRUE(QRegularExpression("^" + kTime + "ATI > Request timeout or failure$").match(text()).hasMatch())
        << text().toStdString();
    simulator().engine().setLatency("ATI", 0);

    // The adapter's late answer to ATI is never shown as the next command's.
    // ATRV waits for that answer within its own time-out: the longest one, so
    // a slow machine still sees ATRV answered.
    timeout->setValue(10.0);
    enter(QStringLiteral("ATRV"));
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }, 20000));
    const QStringList lines = text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << text().toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kTime + "ATRV > \\d+\\.\\dV$").match(lines[1]).hasMatch())
        << lines[1].toStdString();
}

TEST_F(ConsoleViewTest, ReturnSendsNothingForAnEmptyOrBlankLineOrWhileBusy)
{
    connectPage();
    enter(QString());
    EXPECT_TRUE(text().isEmpty());
    enter(QStringLiteral("   "));
    EXPECT_TRUE(text().isEmpty());
    EXPECT_EQ(line->text(), QStringLiteral("   "));
    EXPECT_TRUE(sendButton->isEnabled());

    simulator().engine().setLatency("ATI", 300);
    enter(QStringLiteral("ATI"));
    enter(QStringLiteral("ATRV"));
    EXPECT_EQ(line->text(), QStringLiteral("ATRV"));
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    EXPECT_EQ(text().count(QStringLiteral(" > ")), 1) << text().toStdString();
    simulator().engine().setLatency("ATI", 0);
}

TEST_F(ConsoleViewTest, DisconnectionClearsAndDisablesReconnectionEnables)
{
    connectPage();
    enter(QStringLiteral("ATI"));
    ASSERT_TRUE(processEventsUntil([&] { return sendButton->isEnabled(); }));
    ASSERT_FALSE(text().isEmpty());

    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return !line->isEnabled(); }));
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_FALSE(timeout->isEnabled());
    EXPECT_TRUE(text().isEmpty());

    connectPage();
    EXPECT_TRUE(line->isEnabled());
    EXPECT_TRUE(timeout->isEnabled());
    EXPECT_TRUE(text().isEmpty());
}

TEST_F(ConsoleViewTest, ReplyAfterADisconnectionIsStillAppended)
{
    connectPage();
    simulator().engine().setLatency("ATI", 1000);
    enter(QStringLiteral("ATI"));
    // The manager's report of a lost link, while the adapter still works on
    // the command: the report clears the page, the late reply lands after it.
    emit services().connectivityManager()->disconnected();
    processPendingEvents();
    EXPECT_TRUE(text().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return !text().isEmpty(); }));
    EXPECT_TRUE(text().contains(QStringLiteral("ELM327"))) << text().toStdString();
    EXPECT_FALSE(text().contains(QStringLiteral(" > "))) << text().toStdString();
    EXPECT_FALSE(line->isEnabled());
    simulator().engine().setLatency("ATI", 0);

    // A real disconnection: a reply that still comes leaves Send disabled.
    disconnectAdapter();
    QThreadPool::globalInstance()->waitForDone(15000);
    processPendingEvents();
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_FALSE(timeout->isEnabled());
}

TEST_F(ConsoleViewTest, PageDestroyedDuringACommandReceivesNothing)
{
    connectPage();
    simulator().engine().setLatency("ATI", 1000);
    int deliveries = 0;
    auto* viewModel = new ConsoleViewModel(controller()->dongleRepository());
    QObject::connect(viewModel, &ConsoleViewModel::updated, [&] { ++deliveries; });
    viewModel->send(QStringLiteral("ATI"), 3000);
    enter(QStringLiteral("ATI"));
    delete viewModel;
    delete page;
    QThreadPool::globalInstance()->waitForDone(15000);
    processPendingEvents();
    EXPECT_EQ(deliveries, 0);
    simulator().engine().setLatency("ATI", 0);
}

TEST_F(ConsoleViewTest, ShowingThePageHidesTheEcuBox)
{
    PageHeaderView header(controller(), nullptr);
    header.showEcuSelection();
    header.show();
    ConsoleView console(controller(), &header, nullptr);
    console.show();
    processPendingEvents();
    auto* box = header.findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
}
