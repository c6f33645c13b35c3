// The adapter data log page over the program's own controller and its real
// dongle repository: records fed as the library hands them over, the buttons'
// rules, scrolling, reading only what changed (the cap, a clearing), the
// export file, a failed save, and the traffic of a real connection to the
// simulated adapter on 127.0.0.1.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "modalanswer.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/services/itroubleshootingservice.h"
#include "pagefixture.h"
#include "pages/troubleshoot/datalogview.h"
#include "pages/troubleshoot/datalogviewmodel.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/donglerepository.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreewidget.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class DataLogViewTest : public PageFixture {
protected:
    DataLogViewTest()
    {
        repository = controller()->dongleRepository();
        repository->clearCache();
    }
    ~DataLogViewTest() override
    {
        setSaveFileDialog({});
        delete page;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    // Hands a record to the repository as the library's byte pipe does.
    void log(const std::string& time, int direction, const std::string& data)
    {
        obd::ITroubleshootingServiceObserver& observer = *repository;
        observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>(time, direction, data));
    }
    void open()
    {
        page = new DataLogView(controller(), nullptr, nullptr);
        page->resize(700, 300);
        processPendingEvents();
        table = page->findChild<CTreeWidget*>();
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        clearButton = findButton(page, torvane::tr(TXT_Clear));
        page->show();
        processPendingEvents();
    }
    QStringList row(int index) const
    {
        QStringList texts;
        QTreeWidgetItem* item = table->topLevelItem(index);
        for (int column = 0; item && column < 3; ++column)
            texts << item->text(column);
        return texts;
    }
    // The rows are the log's records, in its order.
    void expectTableIsTheLog() const
    {
        const tvn::DongleRepository::Messages messages = repository->getMessages();
        ASSERT_EQ(table->topLevelItemCount(), static_cast<int>(messages.size()));
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            const auto& message = messages[static_cast<std::size_t>(i)];
            ASSERT_EQ(row(i), (QStringList{" " + QString::fromStdString(message->time) + " ",
                                           " " + QString::fromStdString(message->getDirectionStr()) + " ",
                                           " " + QString::fromStdString(message->data) + " "}))
                << "row " << i;
        }
    }
    // Saves through the page's Export with the dialog answering this name.
    void exportAs(const QString& name)
    {
        setSaveFileDialog([this, name](QWidget* parent, const SaveFileQuestion& question) {
            asked = question;
            askedParent = parent;
            return name;
        });
        exportButton->click();
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::shared_ptr<tvn::DongleRepository> repository;
    QPointer<DataLogView> page;
    CTreeWidget* table = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* clearButton = nullptr;
    SaveFileQuestion asked;
    QWidget* askedParent = nullptr;
};

} // namespace

TEST_F(DataLogViewTest, EmptyLogLeavesEveryButtonDisabled)
{
    open();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(table->columnCount(), 3);
    QTreeWidgetItem* header = table->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral(" Timestamp "));
    EXPECT_EQ(header->text(1), QStringLiteral(" Direction "));
    EXPECT_EQ(header->text(2), QStringLiteral(" Data "));
    EXPECT_FALSE(table->rootIsDecorated());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(table->topLevelItemCount(), 0);
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_FALSE(clearButton->isEnabled());
    EXPECT_FALSE(exportButton->icon().isNull());
}

TEST_F(DataLogViewTest, RowsInArrivalOrderAndButtonsWhileDisconnected)
{
    log("12:00:01", 1, "0100");
    log("12:00:02", 0, "41 00 BE 3F A8 13");
    open();
    ASSERT_EQ(table->topLevelItemCount(), 2);
    EXPECT_EQ(row(0), (QStringList{" 12:00:01 ", " >> ", " 0100 "}));
    EXPECT_EQ(row(1), (QStringList{" 12:00:02 ", " << ", " 41 00 BE 3F A8 13 "}));
    // Saving and clearing depend on rows, refreshing on the connection.
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(clearButton->isEnabled());
    EXPECT_FALSE(refreshButton->isEnabled());
}

TEST_F(DataLogViewTest, ClearEmptiesLogAndTableAndRefreshStaysWhileConnected)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    open();
    ASSERT_TRUE(processEventsUntil([&] { return refreshButton->isEnabled(); }));
    ASSERT_GT(table->topLevelItemCount(), 0);
    clearButton->click();
    EXPECT_EQ(table->topLevelItemCount(), 0);
    EXPECT_TRUE(repository->getMessages().empty());
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(clearButton->isEnabled());
    EXPECT_TRUE(refreshButton->isEnabled());

    // A disconnection refreshes: Refresh goes, the rows of the closing stay usable.
    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return !refreshButton->isEnabled(); }));
    if (table->topLevelItemCount() > 0) {
        EXPECT_TRUE(exportButton->isEnabled());
        EXPECT_TRUE(clearButton->isEnabled());
    }
}

// The newest row is what the page is opened for: in view from the first
// fill, and kept in view by every later reading while the user is at the
// bottom; a user who scrolled up keeps the place.
TEST_F(DataLogViewTest, TheNewestRowIsInViewAndFollowedWhileAtTheBottom)
{
    for (int i = 0; i < 200; ++i)
        log("10:00:00", i % 2, "ROW " + std::to_string(i));
    open();
    ASSERT_EQ(table->topLevelItemCount(), 200);
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    log("10:00:01", 0, "NEWEST");
    page->hide();
    page->show();
    processPendingEvents();
    ASSERT_EQ(table->topLevelItemCount(), 201);
    EXPECT_EQ(row(200), (QStringList{" 10:00:01 ", " << ", " NEWEST "}));
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);
    log("10:00:02", 1, "LATER");
    page->hide();
    page->show();
    processPendingEvents();
    ASSERT_EQ(table->topLevelItemCount(), 202);
    EXPECT_EQ(bar->value(), 10);
}

// Each pass takes only what changed since the one before: rows that left the
// log at its front (the cap drops the oldest, a clearing drops all) go from
// the top, the new ones are added below, and the rows in between stay as they
// are, whatever the log's size.
TEST_F(DataLogViewTest, APassTakesOnlyWhatChangedAtTheCapAndAfterAClearing)
{
    const int cap = static_cast<int>(tvn::DongleRepository::MESSAGE_LOG_CAPACITY);
    int logged = 0;
    const auto logMore = [&](int count) {
        for (int i = 0; i < count; ++i, ++logged)
            log("10:00:00", logged % 2, "ROW " + std::to_string(logged));
    };
    logMore(cap);
    open();
    expectTableIsTheLog();
    QAbstractItemModel* model = table->model();

    struct Step {
        const char* what;
        bool cleared;
        int logged;
        int removed;  // rows taken from the top
        int inserted; // rows added below
    };
    const Step steps[] = {
        {"three past the cap", false, 3, 3, 3},
        {"nothing new", false, 0, 0, 0},
        {"more than the log keeps", false, cap + 5, cap, cap},
        {"a clearing, then two", true, 2, cap, 2},
        {"one more", false, 1, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QTreeWidgetItem* firstKept = table->topLevelItem(step.removed);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        if (step.cleared)
            repository->clearCache();
        logMore(step.logged);
        page->hide();
        page->show();
        processPendingEvents();
        expectTableIsTheLog();
        int removedRows = 0;
        for (const QList<QVariant>& signal : removed)
            removedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        int insertedRows = 0;
        for (const QList<QVariant>& signal : inserted)
            insertedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        // Emptying the whole table may go as one reset.
        const bool whole = resets.count() > 0 && step.removed > 0 && step.inserted == table->topLevelItemCount();
        EXPECT_TRUE(resets.isEmpty() || whole) << "the table was rebuilt";
        if (resets.isEmpty()) {
            EXPECT_EQ(removedRows, step.removed);
        }
        EXPECT_EQ(insertedRows, step.inserted);
        if (firstKept && step.removed < cap - step.inserted) {
            EXPECT_EQ(table->topLevelItem(0), firstKept) << "a kept row was made again";
        }
    }
}

// A reading with nothing new converts nothing: the log is not turned into
// rows again every second.
TEST_F(DataLogViewTest, AReadingHandsOverOnlyTheRecordsLoggedSinceThePreviousOne)
{
    DataLogViewModel viewModel(repository);
    QList<int> handed;
    QObject::connect(&viewModel, &DataLogViewModel::updated,
                     [&handed](const DataLogViewModel::Items& added) { handed.append(added.size()); });
    log("10:00:00", 1, "0100");
    log("10:00:00", 0, "41 00 BE 3F A8 13");
    viewModel.refresh();
    viewModel.refresh();
    log("10:00:01", 1, "010C");
    viewModel.refresh();
    EXPECT_EQ(handed, (QList<int>{2, 0, 1}));
}

// Connected and in view, new traffic comes into the table by itself.
TEST_F(DataLogViewTest, WhileConnectedNewTrafficArrivesWithoutARefresh)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    open();
    ASSERT_TRUE(processEventsUntil([&] { return refreshButton->isEnabled(); }));
    const int before = table->topLevelItemCount();
    ASSERT_GT(before, 0);
    log("23:59:59", 0, "FOLLOWED");
    ASSERT_TRUE(processEventsUntil([&] { return table->topLevelItemCount() == before + 1; }, 5000));
    EXPECT_EQ(row(before), (QStringList{" 23:59:59 ", " << ", " FOLLOWED "}));
    QScrollBar* bar = table->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
}

// An empty log with no adapter says why, and what to do; rows, or an adapter
// that can bring them, take the message away.
TEST_F(DataLogViewTest, AnEmptyLogWithoutAnAdapterSaysSo)
{
    const QString message =
        torvane::tr(TXT_Not_connected) + QLatin1Char('\n') + torvane::tr(TXT_Open_connection_to_get_information);
    open();
    EXPECT_EQ(table->message(), message);

    log("12:00:01", 1, "0100");
    page->hide();
    page->show();
    processPendingEvents();
    EXPECT_EQ(table->message(), QString());

    repository->clearCache();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return refreshButton->isEnabled(); }));
    clearButton->setEnabled(true);
    clearButton->click();
    EXPECT_EQ(table->topLevelItemCount(), 0);
    EXPECT_EQ(table->message(), QString());
}

TEST_F(DataLogViewTest, ExportWritesTheHeaderEveryRecordAndAFinalEmptyLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    log("09:15:00", 1, "ATZ");
    log("09:15:01", 0, "ELM327 v1.5");
    open();
    // Logged after the table was filled: the file still has it.
    log("09:15:02", 1, "ATE0");

    struct Case {
        QString chosen;
        QString written;
    };
    const Case cases[] = {
        {folder.filePath("log"), folder.filePath("log.txt")},
        {folder.filePath("CAPS.TXT"), folder.filePath("CAPS.TXT")},
        {folder.filePath("plain.txt"), folder.filePath("plain.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        exportAs(c.chosen);
        EXPECT_EQ(askedParent, page.data());
        EXPECT_EQ(asked.caption, QStringLiteral("Export"));
        EXPECT_EQ(asked.directory, QDir::homePath());
        EXPECT_EQ(asked.filter, QStringLiteral("Text files (*.txt)"));
        EXPECT_EQ(contents(c.written), QByteArray("TIMESTAMP\tDIRECTION\tDATA\n"
                                                  "09:15:00\t>>\t\tATZ\n"
                                                  "09:15:01\t<<\t\tELM327 v1.5\n"
                                                  "09:15:02\t>>\t\tATE0\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("CAPS.TXT.txt")));
}

TEST_F(DataLogViewTest, ExportThatCannotBeWrittenShowsTheBoxAndLeavesNoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A folder the program cannot write into, even as root: its "folder" is a file.
    const QString blocker = folder.filePath("blocker");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    log("09:15:00", 1, "ATZ");
    open();
    ModalAnswer answer(QMessageBox::Ok);
    exportAs(blocker + "/log.txt");
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Error_operation_failed));
    EXPECT_FALSE(answer.seen().informativeText.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(blocker + "/log.txt"));
}

TEST_F(DataLogViewTest, ConnectionDialogueIsLoggedAndExportedAsShown)
{
    startSimulator("petrol_can");
    open();
    ASSERT_EQ(connectAdapter(), nullptr);
    // The page is visible: the connection refreshes it.
    ASSERT_TRUE(processEventsUntil([&] { return table->topLevelItemCount() > 0; }));
    EXPECT_EQ(row(0)[1], QStringLiteral(" >> "));
    bool identity = false;
    QByteArray expected("TIMESTAMP\tDIRECTION\tDATA\n");
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QStringList cells = row(i);
        const QString data = cells[2].mid(1, cells[2].size() - 2);
        EXPECT_FALSE(data.contains(QLatin1Char('\r')) || data.contains(QLatin1Char('>'))) << data.toStdString();
        // Each line as the adapter sent it: the echo and the reply apart.
        identity = identity || data == QStringLiteral("ELM327 v1.5");
        EXPECT_FALSE(data.contains(QStringLiteral("ATZ")) && data.contains(QStringLiteral("ELM327")))
            << data.toStdString();
        expected += (cells[0].trimmed() + "\t" + cells[1].trimmed() + "\t\t" + data + "\n").toUtf8();
    }
    EXPECT_TRUE(identity);

    // Nothing more is said until the export reads the log again.
    disconnectAdapter();
    processEventsUntil([&] { return !refreshButton->isEnabled(); });
    QTemporaryDir folder;
    const QString path = folder.filePath("session.txt");
    exportAs(path);
    const QByteArray written = contents(path);
    EXPECT_TRUE(written.startsWith(expected.left(expected.size() - 1))) << written.left(400).toStdString();
}
