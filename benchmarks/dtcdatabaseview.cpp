// Cost of the trouble-code database page on the GUI thread, with the whole
// built-in table: the page is shown on the offscreen platform as the program
// shows it, over the program's own application controller, and fed the table
// as its load task delivers it.
//
//   BM_UpdateItems  the table model replaced by every entry (one reset, one
//                   block insertion) with the sort proxy re-sorting by code,
//                   and the event-loop turn that lays the table out
//   BM_FilterAll    one filter pass over all four columns of every row
//   BM_TypeFilter   the filter typed key by key into the page's pattern box
//                   with the column box at All, then erased key by key: each
//                   keystroke's filter (the page's delay timer fired at once)
//                   and the event-loop turn that lays out and paints what it
//                   left. Unlike BM_FilterAll's patterns, which keep a
//                   hundred rows, the first keys keep most of them ("s" keeps
//                   about 12,900 of 15,400), and each erased key brings rows
//                   back: the table takes every new set of rows at once.
//
// Counters of BM_TypeFilter (over all keystrokes of all iterations):
//   filter_ms, filter_max_ms   a keystroke's filter pass, mean and worst
//   key_ms, key_max_ms         the whole keystroke with its event-loop turn
//   keys                       keystrokes per iteration
//
// Budgets: an update at most 150 ms, a filter pass at most 50 ms (also each
// keystroke's, filter_max_ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/applicationcontroller.h"
#include "memorysettings.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/services/iobdtorvane.h"
#include "pages/troublecodes/dtcdatabasefilterproxymodel.h"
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
        proxy = page->findChild<DtcDatabaseFilterProxyModel*>(QString(), Qt::FindDirectChildrenOnly);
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
    DtcDatabaseFilterProxyModel* proxy = nullptr;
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
    // Two patterns in turn, so every pass filters anew; both read every cell
    // of a row that matches neither.
    const QString patterns[] = {QStringLiteral("misfire"), QStringLiteral("sensor circuit")};
    int next = 0;
    for (auto _ : state) {
        p.proxy->setFilter(patterns[next], DtcDatabaseFilterProxyModel::kAllColumns);
        next = 1 - next;
    }
    state.counters["rows"] = p.proxy->rowCount();
    p.proxy->setFilter(QString(), 0);
}
BENCHMARK(BM_FilterAll)->Unit(benchmark::kMillisecond)->UseRealTime();

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_TypeFilter(benchmark::State& state)
{
    Program& p = program();
    auto* edit = p.page->findChild<QLineEdit*>();
    auto* columns = p.page->findChild<QComboBox*>();
    QTimer* delay = nullptr;
    for (QTimer* timer : p.page->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isSingleShot())
            delay = timer;
    }
    if (!p.model || !p.proxy || !edit || !columns || !delay) {
        state.SkipWithError("the page has no table model, pattern box, column box or filter delay");
        return;
    }
    // All columns, as the user picks them.
    columns->setCurrentIndex(columns->count() - 1);
    QApplication::processEvents();
    const QString typed = QStringLiteral("sensor circuit");
    auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &up);
    };
    double filterTotal = 0;
    double filterMax = 0;
    double keyTotal = 0;
    double keyMax = 0;
    int64_t keys = 0;
    auto keystroke = [&](int key, const QString& text) {
        const auto start = std::chrono::steady_clock::now();
        press(key, text);
        const auto filterStart = std::chrono::steady_clock::now();
        if (delay->isActive()) {
            QTimerEvent due(delay->timerId());
            QApplication::sendEvent(delay, &due);
        }
        const double filter = msSince(filterStart);
        QApplication::processEvents();
        const double whole = msSince(start);
        filterTotal += filter;
        filterMax = std::max(filterMax, filter);
        keyTotal += whole;
        keyMax = std::max(keyMax, whole);
        ++keys;
    };
    for (auto _ : state) {
        for (const QChar c : typed)
            keystroke(c.isSpace() ? Qt::Key_Space : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
        for (qsizetype i = 0; i < typed.size(); ++i)
            keystroke(Qt::Key_Backspace, QString());
    }
    if (!edit->text().isEmpty() || p.proxy->rowCount() != p.model->rowCount())
        state.SkipWithError("the typed pattern did not end empty with every row shown");
    state.counters["filter_ms"] = filterTotal / static_cast<double>(keys);
    state.counters["filter_max_ms"] = filterMax;
    state.counters["key_ms"] = keyTotal / static_cast<double>(keys);
    state.counters["key_max_ms"] = keyMax;
    state.counters["keys"] = static_cast<double>(keys) / static_cast<double>(state.iterations());
    columns->setCurrentIndex(0);
}
BENCHMARK(BM_TypeFilter)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
