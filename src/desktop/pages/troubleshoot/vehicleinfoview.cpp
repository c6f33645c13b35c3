#include "pages/troubleshoot/vehicleinfoview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/linkstate.h"
#include "ui/util/notconnected.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

VehicleInfoView::VehicleInfoView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_infoTable(new CTreeWidget(this))
    , m_parameterTable(new CTreeWidget(this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_viewModel(new VehicleInfoViewModel(context->ecuRepository()))
{
    QTimer::singleShot(0, this, [this] {
        setupLayout();
        connectSignals();
        m_ready = true;
        // Shown before the wiring existed: that load reached nobody.
        if (isVisible())
            m_viewModel->load(true);
    });
    // May be emitted on another thread; the page is the context.
    m_manager = context->connectivityManager();
    if (m_manager)
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &VehicleInfoView::onDisconnected);
}

VehicleInfoView::~VehicleInfoView()
{
    delete m_viewModel;
}

void VehicleInfoView::setupLayout()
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
    updateMessage(isLinkUp(m_manager, m_viewModel->isConnected()));
}

void VehicleInfoView::updateMessage(bool connected)
{
    // Nothing read and no adapter to read it from: say so, and what to do.
    // Rows read before a disconnection stay and need no message.
    const bool empty = m_infoTable->topLevelItemCount() == 0;
    m_infoTable->setMessage(!connected && empty ? notConnectedMessage() : QString());
    m_infoTable->viewport()->update();
}

QFrame* VehicleInfoView::createTable(CTreeWidget* table, int title, int help, int column0, int column1)
{
    setUpReadOnlyTree(table, {trPadded(column0), trPadded(column1)});
    table->setAlternatingRowColors(true);
    QHeaderView* header = table->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    return createTableFrame(this, torvane::tr(title), torvane::tr(help), table);
}

void VehicleInfoView::connectSignals()
{
    connect(m_viewModel, &VehicleInfoViewModel::busy, this,
            [this](bool busy) { setBusy(busy, isLinkUp(m_manager, m_viewModel->isConnected())); });
    connect(m_viewModel, &VehicleInfoViewModel::itemsUpdated, this, &VehicleInfoView::updateItems);
    connect(m_viewModel, &VehicleInfoViewModel::parametersUpdated, this, &VehicleInfoView::updateParameters);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_viewModel->load(true); });
    if (m_header) {
        connect(m_header, &PageHeaderView::ecuChanged, this, [this] {
            if (isVisible())
                m_viewModel->load(true);
        });
    }
}

void VehicleInfoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_header)
        m_header->showEcuSelection();
    if (m_ready)
        m_viewModel->load(true);
}

void VehicleInfoView::onDisconnected()
{
    // The rows read before stay. A load still running ends here: what it
    // would bring now is a failure of the closing link, and the library may
    // not have heard of the loss yet, so no new load is started to end it.
    m_viewModel->discardPending();
    if (m_header)
        m_header->disableEcuSelection();
    setBusy(false, false);
}

void VehicleInfoView::setBusy(bool busy, bool connected)
{
    if (busy) {
        m_refreshButton->setEnabled(false);
        if (m_header)
            m_header->disableEcuSelection();
        return;
    }
    m_refreshButton->setEnabled(connected);
    if (connected && m_header)
        m_header->enableEcuSelection();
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
            row->setToolTip(0, unsupported);
            row->setToolTip(1, unsupported);
        }
    }
}

} // namespace torvane
