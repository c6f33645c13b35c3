/*
 * Builds the page in two steps, header first and tabs later, and hands every view the same context
 * and header.
 */
#include "pages/troubleshoot/troubleshootview.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include "pages/troubleshoot/consoleview.h"
#include "pages/troubleshoot/datalogview.h"
#include "pages/troubleshoot/vehicleinfoview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

TroubleshootView::TroubleshootView(IApplicationController* context, QWidget* parent)
    : TorvanePage(context, parent)
    , m_context(context)
{
    setHeader(QPixmap(QStringLiteral(":/image/extras.png")), torvane::tr(TXT_Extras));
    // The page is the timer's context object, so a page destroyed before the event loop turns
    // never gets the call.
    QTimer::singleShot(0, this, [this] { createTabs(); });
}

TroubleshootView::~TroubleshootView() = default;

void TroubleshootView::createTabs()
{
    auto* tabs = new QTabWidget(this);
    tabs->setDocumentMode(true);
    // The views start as children of the page; addTab reparents them into the tab widget, which
    // then deletes them.
    tabs->addTab(new VehicleInfoView(m_context, header(), this), torvane::tr(TXT_ECU_info));
    tabs->addTab(new ConsoleView(m_context, header(), this), torvane::tr(TXT_Console));
    tabs->addTab(new DataLogView(m_context, header(), this), torvane::tr(TXT_Data_Log));
    setContentWidget(tabs);
}

} // namespace torvane
