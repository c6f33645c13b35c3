// The adapter data log page over the program's own controller and its real
// dongle repository: records fed as the library hands them over, the buttons'
// rules, scrolling, reading only what changed (the cap, a clearing), columns
// that fit their rows, the export file, a failed save, and the traffic of a
// real connection to the simulated adapter on 127.0.0.1.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "modalanswer.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/services/itroubleshootingservice.h"
#include "pagefixture.h"
#include "pages/troubleshoot/datalogview.h"
#include "pages/troubleshoot/datalogviewmodel.h"
#include "paintwatcher.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/donglerepository.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreeview.h"
#include "ui/widgets/ctreewidgetitem.h"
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
        table = page->findChild<QTreeView*>();
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        clearButton = findButton(page, torvane::tr(TXT_Clear));
        page->show();
        processPendingEvents();
    }
    int rowCount() const { return table->model()->rowCount(); }
    QStringList row(int index) const
    {
        QStringList texts;
        for (int column = 0; index < rowCount() && column < 3; ++column)
            texts << table->model()->index(index, column).data().toString();
        return texts;
    }
    // One pass of the page's follow timer, as while connected (the timer runs
    // only then), and what is due after it: the layout, the repaint.
    void followPass()
    {
        auto* follow = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(follow, nullptr);
        QMetaObject::invokeMethod(follow, "timeout", Qt::DirectConnection);
        processPendingEvents();
    }
    // The rows are the log's records, in its order.
    void expectTableIsTheLog() const
    {
        const tvn::DongleRepository::Messages messages = repository->getMessages();
        ASSERT_EQ(rowCount(), static_cast<int>(messages.size()));
        for (int i = 0; i < rowCount(); ++i) {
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
    // The table as a view of its rows: what it shows comes from its model.
    QTreeView* table = nullptr;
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
    QAbstractItemModel* model = table->model();
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal), QStringLiteral(" Timestamp "));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal), QStringLiteral(" Direction "));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal), QStringLiteral(" Data "));
    EXPECT_FALSE(table->rootIsDecorated());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(rowCount(), 0);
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
    ASSERT_EQ(rowCount(), 2);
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
    ASSERT_GT(rowCount(), 0);
    clearButton->click();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(repository->getMessages().empty());
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(clearButton->isEnabled());
    EXPECT_TRUE(refreshButton->isEnabled());

    // A disconnection refreshes: Refresh goes, the rows of the closing stay usable.
    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return !refreshButton->isEnabled(); }));
    if (rowCount() > 0) {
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
    ASSERT_EQ(rowCount(), 200);
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    log("10:00:01", 0, "NEWEST");
    page->hide();
    page->show();
    processPendingEvents();
    ASSERT_EQ(rowCount(), 201);
    EXPECT_EQ(row(200), (QStringList{" 10:00:01 ", " << ", " NEWEST "}));
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);
    log("10:00:02", 1, "LATER");
    page->hide();
    page->show();
    processPendingEvents();
    ASSERT_EQ(rowCount(), 202);
    EXPECT_EQ(bar->value(), 10);
}

// Each pass takes only what changed since the one before, whatever the log's
// size: rows that left the log at its front go from the top, new ones come
// below. At the cap as many rows leave as come: the rows keep their number
// and take their new data, for a tree lays all its rows out again after a
// row is removed or inserted. A clearing, or more than the log keeps,
// replaces the rows in one reset.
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
        int resets;
        int removed;  // rows taken from the top
        int inserted; // rows added below
        int changed;  // rows whose data changed in place
    };
    const Step steps[] = {
        {"three past the cap", false, 3, 0, 0, 0, cap},
        {"nothing new", false, 0, 0, 0, 0, 0},
        {"more than the log keeps", false, cap + 5, 1, 0, 0, 0},
        {"a clearing, then two", true, 2, 1, 0, 0, 0},
        {"one more", false, 1, 0, 0, 1, 0},
    };
    // Rows in the ranges of rowsRemoved or rowsInserted (parent, first, last)
    // and of dataChanged (top left, bottom right).
    const auto rowsIn = [](const QSignalSpy& spy) {
        int rows = 0;
        for (const QList<QVariant>& signal : spy)
            rows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        return rows;
    };
    const auto rowsChangedIn = [](const QSignalSpy& spy) {
        int rows = 0;
        for (const QList<QVariant>& signal : spy)
            rows += signal.at(1).value<QModelIndex>().row() - signal.at(0).value<QModelIndex>().row() + 1;
        return rows;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        if (step.cleared)
            repository->clearCache();
        logMore(step.logged);
        page->hide();
        page->show();
        processPendingEvents();
        expectTableIsTheLog();
        EXPECT_EQ(resets.count(), step.resets);
        EXPECT_EQ(layouts.count(), 0);
        EXPECT_EQ(rowsIn(removed), step.removed);
        EXPECT_EQ(rowsIn(inserted), step.inserted);
        EXPECT_EQ(rowsChangedIn(changed), step.changed);
    }
}

// At the cap too the newest row stays in view while the user is at the
// bottom, and a user who scrolled up keeps the place; the rows in view are
// painted with their new data.
TEST_F(DataLogViewTest, AtTheCapTheNewestRowIsFollowedAndTheRowsInViewShowTheirNewData)
{
    const int cap = static_cast<int>(tvn::DongleRepository::MESSAGE_LOG_CAPACITY);
    for (int i = 0; i < cap; ++i)
        log("10:00:00", i % 2, "ROW " + std::to_string(i));
    open();
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum());
    const auto newestInView = [&] {
        return table->viewport()->rect().contains(table->visualRect(table->model()->index(cap - 1, 0)));
    };
    ASSERT_TRUE(newestInView());

    PaintWatcher paints;
    table->viewport()->installEventFilter(&paints);
    log("10:00:01", 1, "ATRV");
    log("10:00:01", 0, "ATRV");
    log("10:00:01", 0, "12.6V");
    followPass();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(newestInView());
    EXPECT_EQ(row(cap - 1), (QStringList{" 10:00:01 ", " << ", " 12.6V "}));
    EXPECT_EQ(row(cap - 4), (QStringList{" 10:00:00 ", " >> ", " ROW " + QString::number(cap - 1) + " "}));
    EXPECT_TRUE(paints.painted.contains(table->viewport()->rect()));
    table->viewport()->removeEventFilter(&paints);

    bar->setValue(10);
    log("10:00:02", 1, "LATER");
    followPass();
    EXPECT_EQ(bar->value(), 10);
    expectTableIsTheLog();
}

// The time and direction columns fit their widest row and their label, as a
// column sized to its contents does: a wider row widens the column, below
// the cap and at it, and the rows that replace all others after a clearing
// fit it again.
TEST_F(DataLogViewTest, TheColumnsFitTheirWidestRow)
{
    const int cap = static_cast<int>(tvn::DongleRepository::MESSAGE_LOG_CAPACITY);
    const QFontMetrics metrics{QFont()};
    const auto fitted = [&](int column) {
        int width = table->header()->sectionSizeHint(column);
        for (int i = 0; i < rowCount(); ++i) {
            const QString text = table->model()->index(i, column).data().toString();
            width = std::max(width, CTreeWidgetItem::sizeHintForTextWidth(metrics.horizontalAdvance(text)).width());
        }
        return width;
    };
    const auto pass = [&] {
        page->hide();
        page->show();
        processPendingEvents();
    };
    log("10:00:00", 1, "0100");
    log("10:00:00", 0, "41 00 BE 3F A8 13");
    open();
    const int narrow = table->columnWidth(0);
    EXPECT_EQ(narrow, fitted(0));
    EXPECT_EQ(table->columnWidth(1), fitted(1));

    log("10:00:00 and a long note", 1, "0100");
    pass();
    const int wider = table->columnWidth(0);
    EXPECT_GT(wider, narrow);
    EXPECT_EQ(wider, fitted(0));

    for (int i = rowCount(); i < cap; ++i)
        log("10:00:01", i % 2, "010C");
    pass();
    log("10:00:02 and a still longer note", 0, "41 0C 1A F8");
    pass();
    ASSERT_EQ(rowCount(), cap);
    EXPECT_GT(table->columnWidth(0), wider);
    EXPECT_EQ(table->columnWidth(0), fitted(0));
    EXPECT_EQ(table->columnWidth(1), fitted(1));

    repository->clearCache();
    log("10:00:03", 1, "ATZ");
    pass();
    EXPECT_EQ(table->columnWidth(0), narrow);
    EXPECT_EQ(table->columnWidth(0), fitted(0));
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
    const int before = rowCount();
    ASSERT_GT(before, 0);
    log("23:59:59", 0, "FOLLOWED");
    ASSERT_TRUE(processEventsUntil([&] { return rowCount() == before + 1; }, 5000));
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
    EXPECT_EQ(page->findChild<CTreeView*>()->message(), message);

    log("12:00:01", 1, "0100");
    page->hide();
    page->show();
    processPendingEvents();
    EXPECT_EQ(page->findChild<CTreeView*>()->message(), QString());

    repository->clearCache();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return refreshButton->isEnabled(); }));
    clearButton->setEnabled(true);
    clearButton->click();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(page->findChild<CTreeView*>()->message(), QString());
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
    ASSERT_TRUE(processEventsUntil([&] { return rowCount() > 0; }));
    EXPECT_EQ(row(0)[1], QStringLiteral(" >> "));
    bool identity = false;
    QByteArray expected("TIMESTAMP\tDIRECTION\tDATA\n");
    for (int i = 0; i < rowCount(); ++i) {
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
