/*
 * Sets the page header at once and adds the four live-data tabs from a zero timer, handing each
 * view the same context and header.
 */
#include "pages/livedata/monitorview.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include "pages/livedata/graphgridview.h"
#include "pages/livedata/histogramview.h"
#include "pages/livedata/sensorgraphview.h"
#include "pages/livedata/sensorview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

MonitorView::MonitorView(IApplicationController* context, QWidget* parent)
    : TorvanePage(context, parent)
    , m_context(context)
{
    setHeader(QPixmap(QStringLiteral(":/image/monitoring.png")), torvane::tr(TXT_Monitoring));
    // With the page as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { createTabs(); });
}

MonitorView::~MonitorView() = default;

void MonitorView::createTabs()
{
    auto* tabs = new QTabWidget(this);
    tabs->setDocumentMode(true);
    // addTab() reparents the view into the tab widget, so the page is its parent only until then.
    tabs->addTab(new SensorView(m_context, header(), this), torvane::tr(TXT_Sensors));
    tabs->addTab(new SensorGraphView(m_context, header(), this), torvane::tr(TXT_Sensor_Graph));
    tabs->addTab(new GraphGridView(m_context, header(), this), torvane::tr(TXT_Sensor_Graph_Grid));
    tabs->addTab(new HistogramView(m_context, header(), this), torvane::tr(TXT_Histogram));
    setContentWidget(tabs);
}

} // namespace torvane
