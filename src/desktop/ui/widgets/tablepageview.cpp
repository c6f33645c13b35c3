#include "ui/widgets/tablepageview.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

TablePageView::TablePageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent, int titleId,
                             int helpId)
    : PageView(controller, header, parent)
    , m_tree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_titleId(titleId)
    , m_helpId(helpId)
{
}

TablePageView::~TablePageView() = default;

void TablePageView::createLayout()
{
    setPageLayout(this, makeTableFrame(), makeButtonFrame());
}

void TablePageView::createConnections()
{
    createPageConnections();
    connect(m_exportButton, &QPushButton::clicked, this, &TablePageView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { load(); });
}

void TablePageView::setColumns(const QStringList& labels)
{
    setUpReadOnlyTree(m_tree, labels);
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < labels.size(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QFrame* TablePageView::makeTableFrame()
{
    setUpColumns();
    return createTableFrame(this, torvane::tr(m_titleId), torvane::tr(m_helpId), m_tree);
}

QFrame* TablePageView::makeButtonFrame(QPushButton* extra)
{
    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    if (extra)
        return createButtonFrame(this, {{m_exportButton}, {extra}, {m_refreshButton}});
    return createButtonFrame(this, {{m_exportButton}, {m_refreshButton}});
}

void TablePageView::enableChoices(bool /*enabled*/)
{
}

void TablePageView::showState(bool busy)
{
    const bool connected = linkUp(libraryConnected());
    const bool ready = !busy && connected;
    m_exportButton->setEnabled(ready);
    m_refreshButton->setEnabled(ready);
    if (busy) {
        enableChoices(false);
        setEcuChoiceEnabled(false);
        showMessage(QString());
        m_tree->clear();
        return;
    }
    if (!connected) {
        showDisconnected();
        return;
    }
    setEcuChoiceEnabled(true);
    enableChoices(true);
}

void TablePageView::showFailure()
{
    showMessage(torvane::tr(TXT_Request_timeout_or_failure));
}

void TablePageView::showMessage(const QString& message)
{
    m_tree->setMessage(message);
}

void TablePageView::showDisconnected()
{
    showNotConnected(m_tree);
}

void TablePageView::onDisconnected()
{
    discardPending();
    setEcuChoiceEnabled(false);
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    showDisconnected();
}

void TablePageView::exportReport()
{
    const QString fileName = askReportFileName(this);
    if (fileName.isEmpty())
        return;
    exportTo(fileName);
}

} // namespace torvane
