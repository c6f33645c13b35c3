#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QThreadPool>
#include <QWidget>

#include <string>

#include "pagefixture.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/statuscolors.h"
#include "ui/util/savefile.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

namespace torvane::test {

// Stops a live view model's polling and starts it again once the stopped run
// has ended on the pool, before the GUI thread has turned: what the run
// posted at its end reaches the GUI thread only after the new start. Then
// runs what is due. False when the pool did not finish in time.
template <class Model>
bool restartAfterTheRunHasEnded(Model& model)
{
    model.stop();
    if (!QThreadPool::globalInstance()->waitForDone(5000))
        return false;
    model.start();
    PageFixture::processPendingEvents();
    return true;
}

// The fixture of the live pages (sensor table, sensor graph, graph grid,
// histogram): the page under its header in a window, and its row of buttons.
// A page without Select sensors has no selectButton and its own buttons().
// The window goes at the end of the test, before the connection closes.
template <class Page>
class LivePageTest : public PageFixture {
protected:
    ~LivePageTest() override
    {
        setSaveFileDialog({});
        delete m_window;
    }

    // The page in a window with its header, laid out, not yet shown; its
    // buttons and the header's ECU box looked up.
    void makeLivePage()
    {
        m_window = makePageWindow({900, 600}, [this](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = new Page(controller(), pageHeader, parent);
        });
        exportButton = findButton(page, torvane::tr(TXT_Export));
        startButton = findButton(page, torvane::tr(TXT_Start));
        stopButton = findButton(page, torvane::tr(TXT_Stop));
        selectButton = findButton(page, torvane::tr(TXT_Select_sensors));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    void show() { showWindow(m_window); }
    // Start, Stop, Select sensors, Export: '1' enabled, '0' not.
    std::string buttons() const
    {
        std::string s;
        for (QPushButton* b : {startButton, stopButton, selectButton, exportButton})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }

    // The page's silent-adapter note, hidden while the adapter answers; then
    // the adapter goes silent (neither OBD requests nor AT commands answered)
    // until the note shows, readable on the window.
    void silenceAdapterUntilNoted(QLabel*& note)
    {
        note = page->template findChild<QLabel*>("adapterSilentNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isHidden());
        EXPECT_EQ(note->text(), torvane::tr(TXT_No_response_from_adapter));

        injectFault(elmsim::FaultRule("", elmsim::FaultKind::Silence));
        injectFault(elmsim::FaultRule("AT", elmsim::FaultKind::Silence));
        ASSERT_TRUE(processEventsUntil([&] { return note->isVisible(); }, 30000));
        note->ensurePolished();
        EXPECT_GE(contrastRatio(note->palette().color(note->foregroundRole()), note->palette().color(QPalette::Window)),
                  4.5);
    }
    // The adapter answers, but "NO DATA" to every request of the car, until
    // the page's note says the car is not answering, readable on the window.
    void noDataUntilNoted(QLabel*& note)
    {
        note = page->template findChild<QLabel*>("adapterSilentNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isHidden());

        injectFault(elmsim::FaultRule("", elmsim::FaultKind::NoData));
        ASSERT_TRUE(processEventsUntil(
            [&] { return note->isVisible() && note->text() == torvane::tr(TXT_Not_answering_vehicle); }, 30000));
        note->ensurePolished();
        EXPECT_GE(contrastRatio(note->palette().color(note->foregroundRole()), note->palette().color(QPalette::Window)),
                  4.5);
    }
    // The adapter answers again: the note goes.
    void answerAgainUntilNoteGoes(QLabel* note)
    {
        clearFaults();
        ASSERT_TRUE(processEventsUntil([&] { return note->isHidden(); }, 30000));
    }

    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    Page* page = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* selectButton = nullptr;
    QComboBox* ecuBox = nullptr;
};

} // namespace torvane::test
