/*
 * Builds the diagnostics page in two steps: the constructor sets the header, and createTabs() adds
 * the tab widget once the event loop runs. The five views receive the same context and header, so
 * they work on one shared header.
 */
#include "pages/diagnostics/diagnosticsview.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include "pages/diagnostics/diagnosticmonitorview.h"
#include "pages/diagnostics/oxygensensorview.h"
#include "pages/diagnostics/performancetrackingview.h"
#include "pages/diagnostics/readinessmonitorview.h"
#include "pages/diagnostics/serviceroutinesview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/tint.h"
#include "ui/widgets/tabtitlefitter.h"

namespace torvane {

DiagnosticsView::DiagnosticsView(IApplicationController* context, QWidget* parent)
    : TorvanePage(context, parent)
    , m_context(context)
{
    // White on the blue header, as every other page.
    setHeader(tintedPixmap(QStringLiteral(":/image/diagnostics.png"), Qt::white), torvane::tr(TXT_Diagnostics));
    // With this page as the context object, the call is dropped if the page is destroyed before
    // the event loop gets to it.
    QTimer::singleShot(0, this, [this] { createTabs(); });
}

DiagnosticsView::~DiagnosticsView() = default;

void DiagnosticsView::createTabs()
{
    auto* tabs = new QTabWidget(this);
    tabs->setDocumentMode(true);
    // The order of these calls is the order of the tabs. addTab moves each view from this page
    // into the tab widget, which owns it from then on.
    tabs->addTab(new ReadinessMonitorView(m_context, header(), this), torvane::tr(TXT_Readiness_Monitors));
    tabs->addTab(new OxygenSensorView(m_context, header(), this), torvane::tr(TXT_Oxygen_Sensor_Monitors));
    tabs->addTab(new DiagnosticMonitorView(m_context, header(), this), torvane::tr(TXT_Diagnostic_Monitors));
    tabs->addTab(new PerformanceTrackingView(m_context, header(), this), torvane::tr(TXT_performance_counters));
    tabs->addTab(new ServiceRoutinesView(m_context, header(), this), torvane::tr(TXT_Service_Routines));
    // Five long titles: in a small window every tab stays in view.
    new TabTitleFitter(tabs);
    // Set last, so the page receives the tab widget with its views already in place.
    setContentWidget(tabs);
}

} // namespace torvane
