/*
 * Shows the outcome of table reads and keeps the controls in step with them. Refresh calls load;
 * showState then empties the table when a read starts and settles the controls when it ends,
 * asking for the link anew each time. showFailure chooses between a message and a notice by the
 * rows present, so it relies on that emptying. Export gets a file name and hands it to exportTo.
 */
#include "ui/widgets/tablepageview.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

// Only the widgets are made here. The frames wait for createLayout, because makeTableFrame calls
// the pure virtual setUpColumns, which cannot be reached while this constructor runs.
TablePageView::TablePageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent, int titleId,
                             int helpId)
    : PageView(controller, header, parent)
    , m_tree(new CTreeWidget(this))
    , m_failureNotice(new QLabel(this))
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
    // The mode for the whole header comes first, as it would overwrite the modes of single columns
    // set before it. The last section must not stretch, or it would compete with column 0 for the
    // free width. With three labels, column 0 stretches while columns 1 and 2 fit their content.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < labels.size(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QFrame* TablePageView::makeTableFrame()
{
    setUpColumns();
    m_failureNotice->setObjectName(QStringLiteral("readFailure"));
    m_failureNotice->setTextFormat(Qt::PlainText);
    m_failureNotice->setWordWrap(true);
    m_failureNotice->setContentsMargins(12, 8, 12, 8);
    m_failureNotice->hide();
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With stretch 0 against the tree's 1, the notice takes only the height it needs, and none
    // while hidden.
    layout->addWidget(m_failureNotice, 0);
    layout->addWidget(m_tree, 1);
    return createTableFrame(this, torvane::tr(m_titleId), torvane::tr(m_helpId), content);
}

QFrame* TablePageView::makeButtonFrame(QPushButton* extra)
{
    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    if (extra)
        return createButtonFrame(this, {{m_exportButton}, {extra}, {m_refreshButton}});
    return createButtonFrame(this, {{m_exportButton}, {m_refreshButton}});
}

// Does nothing by default, so a page without choices of its own need not override it.
void TablePageView::enableChoices(bool /*enabled*/)
{
}

void TablePageView::showState(bool busy)
{
    const bool connected = linkUp(libraryConnected());
    const bool ready = !busy && connected;
    m_exportButton->setEnabled(ready);
    m_refreshButton->setEnabled(ready);
    // A starting read wipes the message, the notice and the rows of the one before. The rows that
    // showFailure counts later are therefore not left over from an earlier read.
    if (busy) {
        enableChoices(false);
        setEcuChoiceEnabled(false);
        showMessage(QString());
        m_failureNotice->hide();
        m_tree->clear();
        return;
    }
    // Returns before the choices are opened: those closed when the read began stay closed without
    // a link.
    if (!connected) {
        showDisconnected();
        return;
    }
    setEcuChoiceEnabled(true);
    enableChoices(true);
}

void TablePageView::showFailure()
{
    if (m_tree->topLevelItemCount() > 0)
        showFailureNotice();
    else
        showMessage(torvane::tr(TXT_Request_timeout_or_failure));
}

void TablePageView::showFailureNotice(const QString& what)
{
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    m_failureNotice->setText(what.isEmpty() ? failure : what + QStringLiteral(": ") + failure);
    m_failureNotice->show();
}

void TablePageView::showMessage(const QString& message)
{
    m_tree->setMessage(message);
}

void TablePageView::showDisconnected()
{
    m_failureNotice->hide();
    showNotConnected(m_tree);
}

void TablePageView::onDisconnected()
{
    // Pending results are dropped before the table is emptied, so that they cannot fill it again
    // under the message. The controls are then closed directly, without asking the library for its
    // link as showState does.
    discardPending();
    setEcuChoiceEnabled(false);
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    showDisconnected();
}

void TablePageView::exportReport()
{
    const QString fileName = askReportFileName(this);
    // An empty name ends the export before exportTo is called.
    if (fileName.isEmpty())
        return;
    exportTo(fileName);
}

} // namespace torvane
