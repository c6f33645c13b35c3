/*
 * Builds the trouble-code page: its header at once, then a tab widget with three code lists that
 * differ only in the type they are given, the freeze frames and the DTC table, each view sharing
 * the page's header.
 */
#include "pages/troublecodes/troublecodepage.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include "pages/troublecodes/dtcdatabaseview.h"
#include "pages/troublecodes/freezeframeview.h"
#include "pages/troublecodes/troublecodeview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/tint.h"

namespace torvane {

TroubleCodePage::TroubleCodePage(IApplicationController* context, QWidget* parent)
    : TorvanePage(context, parent)
    , m_context(context)
{
    // White on the blue header, as every other page.
    setHeader(tintedPixmap(QStringLiteral(":/image/trouble_codes.png"), Qt::white), torvane::tr(TXT_Trouble_Codes));
    // Runs once control is back in the event loop. With the page as context object, Qt drops the
    // call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { createTabs(); });
}

TroubleCodePage::~TroubleCodePage() = default;

void TroubleCodePage::createTabs()
{
    auto* tabs = new QTabWidget(this);
    tabs->setDocumentMode(true);
    // The numbers 0, 1 and 2 also pick each list's texts in troublecodeview.cpp, so type and tab
    // label must stay matched.
    tabs->addTab(new TroubleCodeView(m_context, header(), tvn::TroubleCodeType(0), this),
                 torvane::tr(TXT_Confirmed_DTCs));
    tabs->addTab(new TroubleCodeView(m_context, header(), tvn::TroubleCodeType(1), this),
                 torvane::tr(TXT_Pending_DTCs));
    tabs->addTab(new TroubleCodeView(m_context, header(), tvn::TroubleCodeType(2), this),
                 torvane::tr(TXT_Permanent_DTCs));
    tabs->addTab(new FreezeFrameView(m_context, header(), this), torvane::tr(TXT_Freeze_Frame));
    tabs->addTab(new DtcDatabaseView(m_context, header(), this), torvane::tr(TXT_DTC_Database));
    setContentWidget(tabs);
}

} // namespace torvane
