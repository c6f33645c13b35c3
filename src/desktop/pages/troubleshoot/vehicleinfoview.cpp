#include "pages/troubleshoot/vehicleinfoview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/notconnected.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

namespace {

// The columns of both tables: a row's name (or PID) and its value (or name).
enum Column { KeyColumn, ValueColumn };

} // namespace

VehicleInfoView::VehicleInfoView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : PageView(context, header, parent)
    , m_infoTable(new CTreeWidget(this))
    , m_parameterTable(new CTreeWidget(this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_viewModel(std::make_unique<VehicleInfoViewModel>(context->ecuRepository()))
{
}

VehicleInfoView::~VehicleInfoView() = default;

void VehicleInfoView::createLayout()
{
    m_refreshButton->setEnabled(false);
    QFrame* infoFrame = createTable(m_infoTable, TXT_ECU_info, TXT_Help_ecu_info, TXT_Description, TXT_Value);
    QFrame* parameterFrame =
        createTable(m_parameterTable, TXT_Supported_Sensors, TXT_Help_supported_sensors, TXT_PID, TXT_Description);
    QFrame* buttonFrame = createButtonFrame(this, {{m_refreshButton}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(infoFrame, 1);
    layout->addWidget(parameterFrame, 1);
    layout->addWidget(buttonFrame, 0);
    updateMessage(linkUp(m_viewModel->isConnected()));
}

void VehicleInfoView::updateMessage(bool connected)
{
    // Nothing read and no adapter to read it from: say so, and what to do.
    const bool empty = m_infoTable->topLevelItemCount() == 0;
    m_infoTable->setMessage(!connected && empty ? notConnectedMessage() : QString());
}

QFrame* VehicleInfoView::createTable(CTreeWidget* table, int title, int help, int column0, int column1)
{
    setUpReadOnlyTree(table, {trPadded(column0), trPadded(column1)});
    table->setAlternatingRowColors(true);
    QHeaderView* header = table->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(KeyColumn, QHeaderView::ResizeToContents);
    return createTableFrame(this, torvane::tr(title), torvane::tr(help), table);
}

void VehicleInfoView::createConnections()
{
    connect(m_viewModel.get(), &VehicleInfoViewModel::busy, this,
            [this](bool busy) { setBusy(busy, linkUp(m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &VehicleInfoViewModel::itemsUpdated, this, &VehicleInfoView::updateItems);
    connect(m_viewModel.get(), &VehicleInfoViewModel::parametersUpdated, this, &VehicleInfoView::updateParameters);
    connect(m_refreshButton, &QPushButton::clicked, this, &VehicleInfoView::load);
}

void VehicleInfoView::load()
{
    m_viewModel->load(true);
}

void VehicleInfoView::onDisconnected()
{
    // The rows belong to the car of the closed link: they go, and the page
    // says it is not connected. A load still running ends here: what it
    // would bring now is a failure of the closing link, and the library may
    // not have heard of the loss yet, so no new load is started to end it.
    m_viewModel->discardPending();
    setEcuChoiceEnabled(false);
    m_infoTable->clear();
    m_parameterTable->clear();
    setBusy(false, false);
}

void VehicleInfoView::setBusy(bool busy, bool connected)
{
    if (busy) {
        // Reading: whatever the page said while not connected no longer holds.
        m_infoTable->setMessage(QString());
        m_refreshButton->setEnabled(false);
        setEcuChoiceEnabled(false);
        return;
    }
    m_refreshButton->setEnabled(connected);
    if (connected)
        setEcuChoiceEnabled(true);
    updateMessage(connected);
}

void VehicleInfoView::updateItems(const VehicleInfoViewModel::Items& items)
{
    // The values come from the car: plain item texts, never rich text.
    m_infoTable->clear();
    for (const auto& item : items) {
        if (item)
            createHeaderItem({item->name, item->value}, m_infoTable);
    }
}

void VehicleInfoView::updateParameters(const VehicleInfoViewModel::Parameters& parameters)
{
    m_parameterTable->clear();
    const QString unsupported = torvane::tr(TXT_Not_supported_by_the_ECU);
    for (const auto& parameter : parameters) {
        if (!parameter)
            continue;
        QTreeWidgetItem* row = createHeaderItem({parameter->identifier, parameter->name}, m_parameterTable);
        if (!parameter->supported) {
            row->setFlags(Qt::NoItemFlags);
            row->setToolTip(KeyColumn, unsupported);
            row->setToolTip(ValueColumn, unsupported);
        }
    }
}

} // namespace torvane
