/*
 * Offers the ECU's routines in a box, shows the chosen one's description and lists each routine
 * with its status in a tree. Both a new list and the answer to an activation arrive in
 * updateItems, whose fresh flag tells whether to replace the routines or only update them. A
 * routine's id ties together its box entry, its tree row and its description in m_descriptions.
 * updateState switches the controls as the view model turns busy or idle. Losing the link empties
 * everything through showDisconnected.
 */
#include "pages/diagnostics/serviceroutinesview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

namespace {

// Used for both the box and the tree. It has to stay Qt::UserRole, because QComboBox::addItem
// stores its user data there; with another role findData and currentData would no longer find the
// ids.
constexpr int kIdRole = Qt::UserRole;
constexpr int kPanelMargin = 12;

} // namespace

ServiceRoutinesView::ServiceRoutinesView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : PageView(context, header, parent)
    , m_dark(appliedDarkTheme())
    , m_routineBox(new QComboBox(this))
    , m_descriptionLabel(new QLabel(this))
    , m_activateButton(createButton(torvane::tr(TXT_Activate), this))
    , m_tree(new CTreeWidget(this))
    , m_viewModel(std::make_unique<ServiceRoutinesViewModel>(context->routineRepository()))
{
}

ServiceRoutinesView::~ServiceRoutinesView() = default;

void ServiceRoutinesView::createLayout()
{
    // The description is the library's own text; shown as it stands.
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setMargin(kPanelMargin);
    // Hidden until showDescription has a text for it, so that no empty strip stands below the box.
    m_descriptionLabel->hide();
    // Both controls stay off until updateState finds routines in the box.
    m_activateButton->setEnabled(false);
    m_routineBox->setEnabled(false);

    // The selection strip: the routines and Activate, the description below.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    row->setSpacing(kPanelMargin);
    row->addWidget(m_routineBox, 1);
    row->addWidget(m_activateButton, 0);
    QFrame* panel = createPanel(this, m_dark);
    auto* panelLayout = new QVBoxLayout(panel);
    // No margins here: the row above and the label below each bring their own.
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addLayout(row);
    panelLayout->addWidget(m_descriptionLabel);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(createTableLabel(torvane::tr(TXT_On_Board_System_Test_or_Component), this), 1);
    auto* help = new HelpWidget(torvane::tr(TXT_Help_service_08), this);
    help->setProperty("class", QStringLiteral("TableLabel"));
    titleRow->addWidget(help, 0);
    auto* selectionFrame = new QFrame(this);
    selectionFrame->setProperty("class", QStringLiteral("TableFrame"));
    auto* selectionLayout = new QVBoxLayout(selectionFrame);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    selectionLayout->setSpacing(0);
    selectionLayout->addLayout(titleRow);
    selectionLayout->addWidget(new FrameSeparator(selectionFrame));
    selectionLayout->addWidget(panel);

    setUpReadOnlyTree(m_tree, {torvane::tr(TXT_Description), torvane::tr(TXT_Status)});
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    // The status column is the last one and would otherwise take the spare width, which should go
    // to the descriptions.
    header->setStretchLastSection(false);
    // Sets the mode of every column, so it has to come before the two calls that give single
    // columns their own.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(StatusColumn, QHeaderView::ResizeToContents);

    auto* tableFrame = new QFrame(this);
    tableFrame->setProperty("class", QStringLiteral("TableFrame"));
    auto* tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    tableLayout->addWidget(createTableLabel(torvane::tr(TXT_On_Board_System_Test_or_Component_Status), tableFrame));
    tableLayout->addWidget(m_tree);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(selectionFrame, 0);
    layout->addWidget(tableFrame, 1);
}

void ServiceRoutinesView::createConnections()
{
    // The link is asked for at each change, not once, so a connection lost during a request shows
    // as soon as the request ends.
    connect(m_viewModel.get(), &ServiceRoutinesViewModel::busy, this,
            [this](bool busy) { updateState(busy, linkUp(m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &ServiceRoutinesViewModel::updated, this, &ServiceRoutinesView::updateItems);
    // Unlike activated, this signal also fires when code changes the box, so the description
    // follows clear(), the first addItem() and setCurrentIndex() without further calls.
    connect(m_routineBox, &QComboBox::currentIndexChanged, this, &ServiceRoutinesView::showDescription);
    connect(m_activateButton, &QPushButton::clicked, this, &ServiceRoutinesView::activateRoutine);
}

void ServiceRoutinesView::load()
{
    m_viewModel->load(true);
}

// Three states: busy locks every choice, idle without a link empties the page, idle with a link
// unlocks it. The routine controls come on only if the box is filled by then, as updateItems does
// not enable them itself.
void ServiceRoutinesView::updateState(bool busy, bool connected)
{
    if (busy) {
        setEcuChoiceEnabled(false);
        m_routineBox->setEnabled(false);
        m_activateButton->setEnabled(false);
        // A message of the last read (not supported, not connected) goes; the
        // rows stay, as an activation answers into them.
        showMessage(QString());
        return;
    }
    if (!connected) {
        // Without a link a request could only fail: nothing to choose.
        showDisconnected();
        return;
    }
    setEcuChoiceEnabled(true);
    if (m_routineBox->count() > 0) {
        m_routineBox->setEnabled(true);
        m_activateButton->setEnabled(true);
    }
}

void ServiceRoutinesView::showMessage(const QString& message)
{
    m_tree->setMessage(message);
}

// Emptying a filled box emits currentIndexChanged with -1, so showDescription runs from within and
// hides the label. A box that was already empty emits nothing, and the label's visibility then
// stays as it was.
void ServiceRoutinesView::clearRoutines()
{
    m_descriptionLabel->clear();
    m_descriptions.clear();
    m_routineBox->clear();
    m_tree->clear();
}

// fresh tells a newly read list from an activation's answer. An answer holding just one listed
// routine finds its box entry and its row, and changes only the status text. An empty list clears
// the page whatever fresh says.
void ServiceRoutinesView::updateItems(const ServiceRoutinesViewModel::Items& items, bool fresh)
{
    if (items.empty()) {
        clearRoutines();
        showMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        return;
    }
    showMessage(QString());
    // A list read from the ECU replaces the page's: routines of another ECU
    // must not stay listed, nor be activated on this one. The routine the box
    // showed stays chosen when the new list has it.
    const int chosen = currentId();
    // The chosen id had to be taken before this, as currentId() gives 0 once the box is empty.
    if (fresh)
        clearRoutines();
    for (const auto& item : items) {
        if (!item)
            continue;
        // An id that occurs twice gets one entry and one row, and the row ends up with the status
        // of the last one.
        if (m_routineBox->findData(item->id, kIdRole, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            // Stored first: adding the first entry selects it, and its
            // description is looked up then.
            m_descriptions.insert(item->id, item->description);
            m_routineBox->addItem(item->name, item->id);
        }
        QTreeWidgetItem* row = findItem(item->id);
        if (!row) {
            row = createHeaderItem({item->name}, m_tree);
            // findItem looks rows up by this id; without it each answer would add a new row
            // instead of updating the old one.
            row->setData(DescriptionColumn, kIdRole, item->id);
        }
        row->setText(StatusColumn, item->result);
    }
    // Say 7 was chosen and the new list holds 3 and 7: adding 3 selected it, and findData(7) now
    // gives index 1, which is chosen again along with its description. If 7 is gone, the first
    // routine stays chosen.
    if (fresh && chosen != 0) {
        const int index = m_routineBox->findData(chosen, kIdRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_routineBox->setCurrentIndex(index);
    }
}

// Goes through the rows one by one and gives null when none carries the id, which tells
// updateItems to create the row.
QTreeWidgetItem* ServiceRoutinesView::findItem(int id) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        if (row->data(DescriptionColumn, kIdRole) == QVariant(id))
            return row;
    }
    return nullptr;
}

// 0 stands for no choice: an empty box has no data, so toInt fails and leaves ok false. An id of 0
// therefore cannot be activated, and showDescription skips it too.
int ServiceRoutinesView::currentId() const
{
    bool ok = false;
    const int id = m_routineBox->currentData(kIdRole).toInt(&ok);
    return ok ? id : 0;
}

// index is -1 when the box has just been emptied; itemData then gives an invalid value, ok stays
// false and the label is hidden.
void ServiceRoutinesView::showDescription(int index)
{
    bool ok = false;
    const int id = m_routineBox->itemData(index, kIdRole).toInt(&ok);
    // A routine missing from the library's table has no description: no empty strip.
    if (ok && id != 0 && !m_descriptions.value(id).isEmpty()) {
        m_descriptionLabel->setText(m_descriptions.value(id));
        m_descriptionLabel->show();
        return;
    }
    m_descriptionLabel->hide();
    m_descriptionLabel->clear();
}

void ServiceRoutinesView::activateRoutine()
{
    const int id = currentId();
    // Without a chosen routine nothing is sent.
    if (id == 0)
        return;
    m_viewModel->activate(id);
}

void ServiceRoutinesView::onDisconnected()
{
    m_viewModel->discardPending();
    // Needed here because the link can drop while the page is idle. When updateState finds the
    // link gone, the busy phase before it has already turned the choice off.
    setEcuChoiceEnabled(false);
    showDisconnected();
}

// Shared by a link lost at any time and a request that ends without one.
void ServiceRoutinesView::showDisconnected()
{
    clearRoutines();
    // Hidden explicitly, as clearRoutines hides the label only by way of a box that had entries.
    m_descriptionLabel->hide();
    m_routineBox->setEnabled(false);
    m_activateButton->setEnabled(false);
    showNotConnected(m_tree);
}

} // namespace torvane
