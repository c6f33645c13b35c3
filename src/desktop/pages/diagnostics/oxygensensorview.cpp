/*
 * Lays out a location box, a warning icon and a results table, and fills them from an
 * OxygenSensorViewModel. load() empties the box and asks the view model for a new read; the answer
 * returns as a signal to updateItems, which fills the box and lists the results of the location it
 * shows. Choosing another location takes the same path with refresh false, so the box keeps its
 * choice and no location is added twice. The box's current entry is the page's only record of
 * which location is on show.
 */
#include "pages/diagnostics/oxygensensorview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "pages/diagnostics/testresultcolumn.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/oxygensensorlegendwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/resultcell.h"

namespace torvane {

OxygenSensorView::OxygenSensorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent)
    : TablePageView(controller, header, parent, TXT_Oxygen_Sensor_Monitors, TXT_Help_oxygen_sensors)
    , m_dark(appliedDarkTheme())
    , m_locationComboBox(new QComboBox(this))
    , m_alertLabel(new QLabel(this))
    , m_legendButton(createButton(torvane::tr(TXT_Show_Legend), this))
    , m_viewModel(std::make_unique<OxygenSensorViewModel>(controller->diagnosticsRepository()))
{
    // Registers, under its qualified name, the type that the box's entries carry: updateItems
    // stores a whole item in each entry's QVariant and later reads the current one back.
    qRegisterMetaType<OxygenSensorLocationItemViewModel>("torvane::OxygenSensorLocationItemViewModel");
}

OxygenSensorView::~OxygenSensorView() = default;

void OxygenSensorView::createLayout()
{
    m_alertLabel->setPixmap(QPixmap(QStringLiteral(":/image/alert.png")));
    m_alertLabel->setToolTip(torvane::tr(TXT_Oxygen_Sensor_Monitors_incomplete));
    m_alertLabel->hide();
    // Stays off until enableChoices(true) finds at least one entry in the box.
    m_locationComboBox->setEnabled(false);

    // The selection block: its title, a line and the location strip.
    QFrame* strip = createPanel(this, m_dark);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 12, 12, 12);
    stripLayout->setSpacing(12);
    stripLayout->addWidget(m_locationComboBox, 1);
    stripLayout->addWidget(m_alertLabel, 0);
    QFrame* selection = createTitledFrame(this, torvane::tr(TXT_Oxygen_Sensor), {new FrameSeparator(this), strip});

    QFrame* table = makeTableFrame();

    exportButton()->setEnabled(false);
    refreshButton()->setEnabled(false);
    QFrame* buttons = makeButtonFrame(m_legendButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(selection, 0);
    layout->addWidget(table, 1);
    layout->addWidget(buttons, 0);
}

void OxygenSensorView::setUpColumns()
{
    setColumns(testResultColumnLabels());
}

void OxygenSensorView::createPageConnections()
{
    connect(m_viewModel.get(), &OxygenSensorViewModel::busy, this, &OxygenSensorView::showState);
    connect(m_viewModel.get(), &OxygenSensorViewModel::updated, this, &OxygenSensorView::updateItems);
    connect(m_viewModel.get(), &OxygenSensorViewModel::failed, this, &OxygenSensorView::showFailure);
    // activated fires only when the user picks an entry, not when code changes the box. With
    // currentIndexChanged, the clear() and addItem() calls of a refresh would each start another
    // load.
    connect(m_locationComboBox, &QComboBox::activated, this, [this] { load(false); });
    connect(m_legendButton, &QPushButton::clicked, this, &OxygenSensorView::showLegend);
}

void OxygenSensorView::load()
{
    load(true);
}

// With refresh false the box must keep its entries, as updateItems reads the location to show from
// the current one. With refresh true the emptied box selects the first entry added to it, which is
// how a new read starts at the first location.
void OxygenSensorView::load(bool refresh)
{
    if (refresh)
        m_locationComboBox->clear();
    m_viewModel->load(refresh);
}

bool OxygenSensorView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

// The view model also drops the results it holds, so a later load(false) cannot answer from a read
// made before this call.
void OxygenSensorView::discardPending()
{
    m_viewModel->discardPending();
}

void OxygenSensorView::exportTo(const QString& fileName)
{
    m_viewModel->exportReport(fileName, this);
}

void OxygenSensorView::enableChoices(bool enabled)
{
    // An empty box stays disabled even when choices are allowed, as there is nothing to pick.
    if (!enabled)
        m_locationComboBox->setEnabled(false);
    else if (m_locationComboBox->count() > 0)
        m_locationComboBox->setEnabled(true);
}

// Gets the same full set of locations and results after a new read and after a choice in the box;
// only the box's current entry decides which rows are shown. Rows are appended, so the table has
// to be empty by now.
void OxygenSensorView::updateItems(const OxygenSensorViewModel::Locations& locations,
                                   const OxygenSensorViewModel::Monitors& monitors)
{
    if (monitors.isEmpty()) {
        m_locationComboBox->clear();
        // No results at all: no warning of an earlier read over the message.
        m_alertLabel->hide();
        showMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        return;
    }
    QStringList failed;
    for (const auto& location : locations) {
        if (!location)
            continue;
        // After a mere choice the box still holds its entries. With two locations listed and the
        // second chosen, both texts are found again, nothing is added and the second stays
        // current. Each entry holds a copy of the item as it was when added.
        if (m_locationComboBox->findText(location->text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_locationComboBox->addItem(location->text, QVariant::fromValue(*location));
        if (location->readFailed)
            failed << location->text;
    }
    // Read only after the loop: after a refresh the box was empty, and adding the first location
    // made it the current one.
    const auto current = m_locationComboBox->currentData().value<OxygenSensorLocationItemViewModel>();
    m_alertLabel->setVisible(!current.complete);
    // The key is the location's enum value, the same one readAll inserts under. A location without
    // results has no key, so value() gives an empty list and no row is added.
    for (const auto& row : monitors.value(static_cast<int>(current.location))) {
        if (!row)
            continue;
        QTreeWidgetItem* item = createHeaderItem({row->test, row->value, row->minimum, row->maximum}, tree());
        setResultCell(item, ResultColumn, row->status, row->icon);
    }
    // Whichever location is chosen, the tab names those it could not read
    // (wholly or in part); when nothing of the chosen one was read, its empty
    // table says so too, unlike a location without results.
    if (failed.isEmpty())
        return;
    showFailureNotice(failed.join(QStringLiteral(", ")));
    if (current.readFailed && tree()->topLevelItemCount() == 0)
        showMessage(torvane::tr(TXT_Request_timeout_or_failure));
}

void OxygenSensorView::showLegend()
{
    // One legend at a time: a second click while it is open only brings it to the front. The
    // QPointer turns null by itself if the dialog is destroyed in some other way.
    if (!m_legend) {
        m_legend = new OxygenSensorLegendWidget(this);
        // The dialog is still emitting finished here, so it is deleted later, from the event loop,
        // rather than at once. Clearing the pointer now makes the next click create a new legend.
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

void OxygenSensorView::showDisconnected()
{
    // Emptied as well as disabled: with entries left, a later enableChoices(true) would offer
    // locations of the lost connection.
    m_locationComboBox->clear();
    m_locationComboBox->setEnabled(false);
    m_alertLabel->hide();
    TablePageView::showDisconnected();
}

} // namespace torvane
