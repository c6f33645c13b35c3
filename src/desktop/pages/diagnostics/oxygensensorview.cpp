#include "pages/diagnostics/oxygensensorview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/util/linkstate.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/oxygensensorlegendwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/readonlytree.h"
#include "ui/widgets/resultcell.h"

namespace torvane {

OxygenSensorView::OxygenSensorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_locationComboBox(new QComboBox(this))
    , m_alertLabel(new QLabel(this))
    , m_tree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_legendButton(createButton(torvane::tr(TXT_Show_Legend), this))
    , m_viewModel(new OxygenSensorViewModel(controller->diagnosticsRepository()))
{
    qRegisterMetaType<OxygenSensorLocationItemViewModel>("torvane::OxygenSensorLocationItemViewModel");
    const bool dark = appliedDarkTheme();
    QTimer::singleShot(0, this, [this, dark] {
        createLayout(dark);
        createConnections();
        m_ready = true;
        // Shown before the wiring existed: that load reached nobody.
        if (isVisible())
            load(true);
    });
    m_manager = controller->connectivityManager();
    if (m_manager)
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &OxygenSensorView::onDisconnected);
}

OxygenSensorView::~OxygenSensorView()
{
    delete m_viewModel;
}

void OxygenSensorView::createLayout(bool dark)
{
    m_alertLabel->setPixmap(QPixmap(QStringLiteral(":/image/alert.png")));
    m_alertLabel->setToolTip(torvane::tr(TXT_Oxygen_Sensor_Monitors_incomplete));
    m_alertLabel->hide();
    m_locationComboBox->setEnabled(false);

    // The selection block: its title, a line and the location strip.
    QFrame* strip = createPanel(this, dark);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 12, 12, 12);
    stripLayout->setSpacing(12);
    stripLayout->addWidget(m_locationComboBox, 1);
    stripLayout->addWidget(m_alertLabel, 0);
    QFrame* selection = createTitledFrame(this, torvane::tr(TXT_Oxygen_Sensor), {new FrameSeparator(this), strip});

    setUpReadOnlyTree(m_tree, {trPadded(TXT_Monitor_description), trPadded(TXT_Value), trPadded(TXT_Minimum),
                               trPadded(TXT_Maximum), trPadded(TXT_Result)});
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < 5; ++i)
        header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    QFrame* table =
        createTableFrame(this, torvane::tr(TXT_Oxygen_Sensor_Monitors), torvane::tr(TXT_Help_oxygen_sensors), m_tree);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    QFrame* buttons = createButtonFrame(this, {{m_exportButton}, {m_legendButton}, {m_refreshButton}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(selection, 0);
    layout->addWidget(table, 1);
    layout->addWidget(buttons, 0);
}

void OxygenSensorView::createConnections()
{
    connect(m_viewModel, &OxygenSensorViewModel::busy, this,
            [this](bool busy) { updateState(busy, isLinkUp(m_manager, m_viewModel->isConnected())); });
    connect(m_viewModel, &OxygenSensorViewModel::updated, this, &OxygenSensorView::updateItems);
    // A read that failed is no proof that the ECU has no oxygen-sensor tests.
    connect(m_viewModel, &OxygenSensorViewModel::failed, this, [this] {
        m_tree->setMessage(torvane::tr(TXT_Request_timeout_or_failure));
        m_tree->viewport()->update();
    });
    connect(m_locationComboBox, &QComboBox::activated, this, [this] { load(false); });
    connect(m_exportButton, &QPushButton::clicked, this, &OxygenSensorView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { load(true); });
    connect(m_legendButton, &QPushButton::clicked, this, &OxygenSensorView::showLegend);
    if (m_header) {
        connect(m_header, &PageHeaderView::ecuChanged, this, [this] {
            if (isVisible())
                load(true);
        });
    }
}

void OxygenSensorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_header)
        m_header->showEcuSelection();
    if (m_ready)
        load(true);
}

void OxygenSensorView::load(bool refresh)
{
    if (refresh)
        m_locationComboBox->clear();
    m_viewModel->load(refresh);
}

void OxygenSensorView::clearTable()
{
    m_tree->setMessage(QString());
    m_tree->viewport()->update();
    m_tree->clear();
}

void OxygenSensorView::updateState(bool busy, bool connected)
{
    m_exportButton->setEnabled(!busy && connected);
    m_refreshButton->setEnabled(!busy && connected);
    if (busy) {
        m_locationComboBox->setEnabled(false);
        if (m_header)
            m_header->disableEcuSelection();
        clearTable();
        return;
    }
    if (!connected) {
        showDisconnected();
        return;
    }
    if (m_header)
        m_header->enableEcuSelection();
    if (m_locationComboBox->count() > 0)
        m_locationComboBox->setEnabled(true);
}

void OxygenSensorView::updateItems(const OxygenSensorViewModel::Locations& locations,
                                   const OxygenSensorViewModel::Monitors& monitors)
{
    if (monitors.isEmpty()) {
        m_locationComboBox->clear();
        // No results at all: no warning of an earlier read over the message.
        m_alertLabel->hide();
        m_tree->setMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        m_tree->viewport()->update();
        return;
    }
    for (const auto& location : locations) {
        if (location && m_locationComboBox->findText(location->text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_locationComboBox->addItem(location->text, QVariant::fromValue(*location));
    }
    const auto current = m_locationComboBox->currentData().value<OxygenSensorLocationItemViewModel>();
    m_alertLabel->setVisible(!current.complete);
    for (const auto& row : monitors.value(static_cast<int>(current.location))) {
        if (!row)
            continue;
        QTreeWidgetItem* item = createHeaderItem({row->test, row->value, row->minimum, row->maximum}, m_tree);
        setResultCell(item, 4, row->status, row->icon);
    }
}

void OxygenSensorView::exportReport()
{
    const QString fileName = askReportFileName(this);
    if (fileName.isEmpty())
        return;
    m_viewModel->exportReport(fileName, this);
}

void OxygenSensorView::showLegend()
{
    if (!m_legend) {
        m_legend = new OxygenSensorLegendWidget(this);
        connect(m_legend, &QDialog::finished, this, [this] {
            if (m_legend)
                m_legend->deleteLater();
            m_legend = nullptr;
        });
    }
    m_legend->show();
    m_legend->raise();
    m_legend->activateWindow();
}

void OxygenSensorView::onDisconnected()
{
    m_viewModel->discardPending();
    if (m_header)
        m_header->disableEcuSelection();
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    showDisconnected();
}

void OxygenSensorView::showDisconnected()
{
    m_locationComboBox->clear();
    m_locationComboBox->setEnabled(false);
    m_alertLabel->hide();
    showNotConnected(m_tree);
}

} // namespace torvane
