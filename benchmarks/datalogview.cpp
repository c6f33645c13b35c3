// Cost of the adapter data log page with a full log: the dongle repository
// keeps the newest 10,000 messages, and each reading of the page takes only
// what changed since the one before. The page is shown on the offscreen
// platform as the program shows it (its fonts and style sheet), over the
// program's own application controller.
//
//   BM_Refresh         one showing of the page with nothing new in the log
//                      and the event-loop turn that lays it out and paints it
//   BM_NewRowsAtTheCap two new messages (the oldest two leave the full log),
//                      then the same showing: the rows that changed on top
//   BM_FollowPassAtTheCap
//                      one pass of the page's follow timer, as while
//                      connected, over three new messages (an adapter's
//                      keep-alive: the oldest three leave the full log) and
//                      the event-loop turns that show them; "paints" counts
//                      the table's repaints a pass
//   BM_RepaintInView   the table's rows in view painted again, nothing
//                      changed: what a pass that shows new rows cannot save
//                      (every row in view moves up and changes colour)
//   BM_Export          one export through the page's Export button: the log
//                      read again, formatted and written to a file through
//                      the atomic save
//
// Budgets: refresh at most 0.2 s, export at most 0.05 s; a follow pass at the
// cap costs a few rows' work and one repaint, not the full log's: at most 1.5
// times BM_RepaintInView. Instruction counts of a pass and of a repaint
// alone: run the two under
//   valgrind --tool=callgrind --toggle-collect='*followPass*' --toggle-collect='*repaintInView*'
// (--benchmark_filter='FollowPass|Repaint') and divide the inclusive count of
// followPass and of repaintInView (callgrind_annotate --inclusive=yes) by
// their calls.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <string>

#include "app/applicationcontroller.h"
#include "memorysettings.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/itroubleshootingservice.h"
#include "pages/troubleshoot/datalogview.h"
#include "services/settings/guisettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/donglerepository.h"
#include "ui/style/resources.h"
#include "ui/util/savefile.h"

using namespace torvane;

namespace {

struct Program {
    Program()
        : settings(std::make_shared<obd::test::MemorySettings>())
        , facade(obd::ObdTorvaneBuilder::create(settings))
        , controller(facade, settings, std::make_shared<GuiSettings>(settings))
    {
        std::shared_ptr<tvn::DongleRepository> repository = controller.dongleRepository();
        obd::ITroubleshootingServiceObserver& observer = *repository;
        // A polling session's traffic: requests and their answers in turn.
        for (std::size_t i = 0; i < tvn::DongleRepository::MESSAGE_LOG_CAPACITY; ++i) {
            observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:56", static_cast<int>(i % 2),
                                                                             i % 2 ? "010C" : "7E8 04 41 0C 1A F8"));
        }
        page = std::make_unique<DataLogView>(&controller, nullptr, nullptr);
        page->resize(900, 600);
        page->show();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    std::shared_ptr<obd::test::MemorySettings> settings;
    std::shared_ptr<obd::IObdTorvane> facade;
    ApplicationController controller;
    std::unique_ptr<DataLogView> page;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    long paints = 0;
};

Program& program()
{
    static Program* instance = new Program;
    return *instance;
}

void BM_Refresh(benchmark::State& state)
{
    DataLogView& page = *program().page;
    auto* table = page.findChild<QTreeView*>();
    for (auto _ : state) {
        page.hide();
        page.show();
        QApplication::processEvents();
    }
    state.counters["rows"] = table->model()->rowCount();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewRowsAtTheCap(benchmark::State& state)
{
    Program& instance = program();
    DataLogView& page = *instance.page;
    obd::ITroubleshootingServiceObserver& observer = *instance.controller.dongleRepository();
    auto* table = page.findChild<QTreeView*>();
    for (auto _ : state) {
        observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:57", 1, "ATRV"));
        observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:57", 0, "12.6V"));
        page.hide();
        page.show();
        QApplication::processEvents();
    }
    state.counters["rows"] = table->model()->rowCount();
}
BENCHMARK(BM_NewRowsAtTheCap)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three new messages, as an adapter's keep-alive logs them, one pass of the
// page's follow timer (it runs only while connected, so the pass is called
// here as the timer calls it) and the event-loop turns that show them. Not
// inlined: callgrind can count its instructions alone.
__attribute__((noinline)) void followPass(obd::ITroubleshootingServiceObserver& observer, QTimer& follow)
{
    observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:57", 1, "ATRV"));
    observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:57", 0, "ATRV"));
    observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:57", 0, "12.6V"));
    QMetaObject::invokeMethod(&follow, "timeout", Qt::DirectConnection);
    // A turn to lay out and fit the columns, one to paint.
    QApplication::processEvents();
    QApplication::processEvents();
}

void BM_FollowPassAtTheCap(benchmark::State& state)
{
    Program& instance = program();
    DataLogView& page = *instance.page;
    obd::ITroubleshootingServiceObserver& observer = *instance.controller.dongleRepository();
    auto* table = page.findChild<QTreeView*>();
    auto* follow = page.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    if (!table || !follow) {
        state.SkipWithError(table ? "no follow timer" : "no table");
        return;
    }
    // Passes before the measured ones: the table at the bottom, the glyphs
    // of the new rows cached.
    for (int i = 0; i < 3; ++i)
        followPass(observer, *follow);
    PaintCounter rows;
    table->viewport()->installEventFilter(&rows);
    for (auto _ : state)
        followPass(observer, *follow);
    table->viewport()->removeEventFilter(&rows);
    state.counters["rows"] = table->model()->rowCount();
    state.counters["paints"] = benchmark::Counter(static_cast<double>(rows.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FollowPassAtTheCap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows in view painted again. Not inlined, as followPass.
__attribute__((noinline)) void repaintInView(QTreeView& table)
{
    table.viewport()->update();
    QApplication::processEvents();
    QApplication::processEvents();
}

void BM_RepaintInView(benchmark::State& state)
{
    auto* table = program().page->findChild<QTreeView*>();
    for (auto _ : state)
        repaintInView(*table);
}
BENCHMARK(BM_RepaintInView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Export(benchmark::State& state)
{
    DataLogView& page = *program().page;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("datalog.txt"));
    setSaveFileDialog([path](QWidget*, const SaveFileQuestion&) { return path; });
    QPushButton* exportButton = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Export))
            exportButton = button;
    }
    if (!exportButton || !exportButton->isEnabled()) {
        state.SkipWithError(exportButton ? "Export is disabled" : "no Export button");
        return;
    }
    for (auto _ : state) {
        exportButton->click();
    }
    setSaveFileDialog({});
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    torvane::loadLanguage(0);
    initResources();
    registerApplicationFonts();
    app.setStyleSheet(programStyleSheet(false));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
