// Shots of the histogram page after sampling the simulated car on 127.0.0.1:
// the engine load (noisy around one value) and the RPM (ramping), stopped so
// the bars carry their counts.
#include "screenshot.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "pagefixture.h"
#include "pages/livedata/histogramview.h"
#include "pagetestcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"
#include "ui/widgets/pageheaderview.h"

namespace torvane::test {

namespace {

QWidget* histogramPage(bool connected = true)
{
    ShotCar& car = ShotCar::get();
    if (connected)
        car.connect();
    else
        car.pointAt(car.server.port());
    PageFixture::processEventsUntil([] { return false; }, 300);
    auto* window = new QWidget;
    auto* header = new PageHeaderView(car.services.get(), window);
    auto* page = new HistogramView(car.services.get(), header, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return window;
}

// Chooses the PID, samples for four seconds and stops.
std::function<void(QWidget*)> sampleFor(int pid)
{
    return [pid](QWidget* window) {
        auto* page = window->findChild<HistogramView*>();
        auto* box = page->findChildren<QComboBox*>().at(0);
        PageFixture::processEventsUntil([box] { return box->count() > 0; }, 3000);
        box->setCurrentIndex(box->findData(pid));
        PageFixture::processEventsUntil([] { return false; }, 500);
        clickButton(window, TXT_Start);
        PageFixture::processEventsUntil([] { return false; }, 4000);
        clickButton(window, TXT_Stop);
        PageFixture::processEventsUntil([] { return false; }, 300);
    };
}

const int histogramShots = registerScreenshots({
    {"histogram-load", QSize(1366, 700), [] { return histogramPage(); }, sampleFor(0x04)},
    {"histogram-oxygen", QSize(1366, 700), [] { return histogramPage(); }, sampleFor(0x14)},
    {"histogram-notconnected", QSize(1366, 700), [] { return histogramPage(false); }},
});

} // namespace

} // namespace torvane::test
