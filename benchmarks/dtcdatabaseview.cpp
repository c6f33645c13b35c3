// Cost of the trouble-code database page on the GUI thread, with the whole
// built-in table: the page is shown on the offscreen platform as the program
// shows it, over the program's own application controller, and fed the table
// as its load task delivers it.
//
//   BM_UpdateItems  the table model replaced by every entry (one reset, one
//                   block insertion) with the sort proxy re-sorting by code,
//                   and the event-loop turn that lays the table out
//   BM_FilterAll    one filter pass over all four columns of every row
//
// Budgets: an update at most 150 ms, a filter pass at most 50 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSortFilterProxyModel>

#include <memory>

#include "app/applicationcontroller.h"
#include "memorysettings.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/services/iobdtorvane.h"
#include "pages/troublecodes/dtcdatabasetableviewmodel.h"
#include "pages/troublecodes/dtcdatabaseview.h"
#include "services/settings/guisettings.h"
#include "services/text/textlookup.h"
#include "tvn/troublecoderepository.h"

using namespace torvane;

namespace {

struct Program {
    Program()
        : settings(std::make_shared<obd::test::MemorySettings>())
        , facade(obd::ObdTorvaneBuilder::create(settings))
        , controller(facade, settings, std::make_shared<GuiSettings>(settings))
    {
        for (const auto& code : controller.troubleCodeRepository()->getAllTroubleCodes())
            items.push_back(buildTroubleCodeItemViewModel(code));
        page = std::make_unique<DtcDatabaseView>(&controller, nullptr, nullptr);
        page->resize(1100, 640);
        page->show();
        QApplication::processEvents();
        model = page->findChild<DtcDatabaseTableViewModel*>();
        proxy = page->findChild<QSortFilterProxyModel*>(QString(), Qt::FindDirectChildrenOnly);
        // The page's own load, out of the way of the measured updates.
        while (model && model->rowCount() == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    std::shared_ptr<obd::test::MemorySettings> settings;
    std::shared_ptr<obd::IObdTorvane> facade;
    ApplicationController controller;
    DtcDatabaseTableViewModel::Items items;
    std::unique_ptr<DtcDatabaseView> page;
    DtcDatabaseTableViewModel* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;
};

Program& program()
{
    static Program* instance = new Program;
    return *instance;
}

void BM_UpdateItems(benchmark::State& state)
{
    Program& p = program();
    if (!p.model || !p.proxy) {
        state.SkipWithError("the page has no table model");
        return;
    }
    for (auto _ : state) {
        p.model->setItems(p.items);
        QApplication::processEvents();
    }
    state.counters["rows"] = p.proxy->rowCount();
}
BENCHMARK(BM_UpdateItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterAll(benchmark::State& state)
{
    Program& p = program();
    if (!p.model || !p.proxy) {
        state.SkipWithError("the page has no table model");
        return;
    }
    p.proxy->setFilterKeyColumn(-1);
    // Two patterns in turn, so every pass filters anew; both read every cell
    // of a row that matches neither.
    const QString patterns[] = {QStringLiteral("misfire"), QStringLiteral("sensor circuit")};
    int next = 0;
    for (auto _ : state) {
        p.proxy->setFilterFixedString(patterns[next]);
        next = 1 - next;
    }
    state.counters["rows"] = p.proxy->rowCount();
    p.proxy->setFilterFixedString(QString());
    p.proxy->setFilterKeyColumn(0);
}
BENCHMARK(BM_FilterAll)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    torvane::loadLanguage(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
