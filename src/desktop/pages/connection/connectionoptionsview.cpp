/*
 * Runs the modal dialog in which the user picks a protocol, a connection method and that method's
 * settings. The constructor only builds widgets and the view model; the first show fills the
 * lists, connects the signals and loads the stored options, which return as a Loaded state to
 * applyOptions(). Protocol and method go to the view model as soon as they change, whereas device,
 * port, address and rates are written by onConnect() once checkSettings() accepts them. Cancelling
 * goes through reject(), which has the view model restore the options.
 */
#include "pages/connection/connectionoptionsview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/tracelogger.h"
#include "pages/connection/bluetoothsearchview.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/tcpdevicemodel.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/button.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/sharedplace.h"

namespace torvane {

namespace {

QString rowLabel(int id)
{
    return torvane::tr(id) + QLatin1Char(':');
}

// Puts a titled group box on the page and returns the form inside it. The form belongs to the
// group box, so the caller only adds rows; widgets created with the dialog as parent move under
// the group box as they are added.
QFormLayout* createGroup(QWidget* page, int titleId)
{
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(torvane::tr(titleId), page);
    layout->addWidget(group);
    return new QFormLayout(group);
}

// Reads a decimal number and gives 0 for whatever is not one. " 9600 " yields 9600; an empty text,
// "12a", "-5" and "4294967296", which overflows 32 bits, all yield 0. The callers therefore treat
// 0 as "no number".
unsigned int readUnsigned(const QString& text)
{
    bool ok = false;
    const unsigned int value = text.trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

ConnectionOptionsView::ConnectionOptionsView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_controller(controller)
{
    const bool dark = appliedDarkTheme();
    const QString title = torvane::tr(TXT_Open_connection);
    setWindowTitle(title);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), title);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QFrame* top = createPanel(this, dark);
    auto* topForm = new QFormLayout(top);
    topForm->setContentsMargins(12, 12, 12, 12);
    topForm->setSpacing(12);
    m_protocolBox = new QComboBox(this);
    m_protocolBox->setObjectName(QStringLiteral("protocolBox"));
    m_methodBox = new QComboBox(this);
    m_methodBox->setObjectName(QStringLiteral("methodBox"));
    topForm->addRow(rowLabel(TXT_OBD_II_protocol), m_protocolBox);
    topForm->addRow(rowLabel(TXT_Connection_method), m_methodBox);
    layout->addWidget(top, 0);

    m_bluetoothPage = createBluetoothPage(dark);
    m_serialPage = createSerialPage(dark);
    m_tcpPage = createTcpPage(dark);
    m_bluetoothPage->setObjectName(QStringLiteral("bluetoothPage"));
    m_serialPage->setObjectName(QStringLiteral("serialPage"));
    m_tcpPage->setObjectName(QStringLiteral("tcpPage"));
    // The pages take turns in one place as large as the largest of them: the
    // dialog keeps one size whatever the method, and its buttons stay under
    // the pointer.
    for (QWidget* page : {m_bluetoothPage, m_serialPage, m_tcpPage})
        page->hide();
    layout->addLayout(createSharedPlace({m_bluetoothPage, m_serialPage, m_tcpPage}), 1);

    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    auto* frameLayout = new QVBoxLayout(buttonFrame);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, buttonFrame);
    m_connectButton = createButton(torvane::tr(TXT_Connect), this);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_cancelButton = createButton(torvane::tr(TXT_Cancel), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_searchButton = createButton(torvane::tr(TXT_Search_Bluetooth_devices), this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    buttons->addButton(m_connectButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(m_searchButton, QDialogButtonBox::ActionRole);
    frameLayout->addWidget(buttons);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    // Shown with the Bluetooth page only, but its room is kept: Connect and
    // Cancel stay where they are as the method changes.
    QSizePolicy keepsRoom = m_searchButton->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_searchButton->setSizePolicy(keepsRoom);
    m_searchButton->hide();
    m_connectButton->setDefault(true);
    // Connect stays disabled until showMethodPage() has run for the loaded method, so nothing can
    // be saved from a form that has not been filled.
    m_connectButton->setEnabled(false);

    setContentWidget(content);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Created without a QObject parent because the smart pointer owns it. A parent would be a
    // second owner and would delete it at a time the destructor does not control.
    m_viewModel = std::make_unique<ConnectionOptionsViewModel>(controller->configuration(),
                                                               controller->connectionOptions(), nullptr);
}

ConnectionOptionsView::~ConnectionOptionsView()
{
    // Stops listening to the connection options before the widgets go, so no
    // change of them reaches a widget being destroyed; whatever runs later in
    // the teardown finds no view model.
    m_viewModel.reset();
}

QWidget* ConnectionOptionsView::createBluetoothPage(bool dark)
{
    QFrame* page = createPanel(this, dark);
    QFormLayout* form = createGroup(page, TXT_Bluetooth_connection_settings);
    m_bluetoothDeviceBox = new QComboBox(this);
    m_bluetoothDeviceBox->setObjectName(QStringLiteral("bluetoothDeviceBox"));
    // Shows the address of the selected device and is also where checkSettings() and
    // saveBluetoothSettings() read it from, so it has to follow each change of the selection. It
    // shares its row with the address field; the manual check box decides which of the two is
    // visible.
    m_bluetoothAddressLabel = new QLabel(this);
    m_bluetoothAddressLabel->setObjectName(QStringLiteral("bluetoothAddressLabel"));
    m_bluetoothAddressLabel->setTextFormat(Qt::PlainText);
    m_bluetoothAddressEdit = new QLineEdit(this);
    m_bluetoothAddressEdit->setObjectName(QStringLiteral("bluetoothAddressEdit"));
    m_bluetoothAddressEdit->hide();
    m_bluetoothManualBox = new QCheckBox(torvane::tr(TXT_Use_manual_settings), this);
    m_bluetoothManualBox->setObjectName(QStringLiteral("bluetoothManualBox"));
    form->addRow(rowLabel(TXT_Device_name), m_bluetoothDeviceBox);
    auto* address = new QHBoxLayout;
    address->addWidget(m_bluetoothAddressLabel);
    address->addWidget(m_bluetoothAddressEdit);
    form->addRow(rowLabel(TXT_Device_address), address);
    form->addRow(m_bluetoothManualBox);
    return page;
}

QWidget* ConnectionOptionsView::createSerialPage(bool dark)
{
    QFrame* page = createPanel(this, dark);
    QFormLayout* form = createGroup(page, TXT_Serial_port_connection_settings);
    m_serialPortBox = new QComboBox(this);
    m_serialPortBox->setObjectName(QStringLiteral("serialPortBox"));
    m_serialPortEdit = new QLineEdit(this);
    m_serialPortEdit->setObjectName(QStringLiteral("serialPortEdit"));
    m_serialPortEdit->hide();
    m_baudRateBox = new QComboBox(this);
    m_baudRateBox->setObjectName(QStringLiteral("baudRateBox"));
    // The two rate lists start disabled to match the automatic check box, which starts checked.
    // They have to be set by hand here: the toggled handler that links them is connected later, on
    // the first show, and does not run for a box that already has the wanted value.
    m_baudRateBox->setEnabled(false);
    m_baudRateEdit = new QLineEdit(this);
    m_baudRateEdit->setObjectName(QStringLiteral("baudRateEdit"));
    m_baudRateEdit->hide();
    m_initialBaudRateBox = new QComboBox(this);
    m_initialBaudRateBox->setObjectName(QStringLiteral("initialBaudRateBox"));
    m_initialBaudRateBox->setEnabled(false);
    m_autoBaudRateBox = new QCheckBox(torvane::tr(TXT_Discover_the_best_baud_rate_automatically), this);
    m_autoBaudRateBox->setObjectName(QStringLiteral("autoBaudRateBox"));
    m_autoBaudRateBox->setChecked(true);
    m_serialManualBox = new QCheckBox(torvane::tr(TXT_Use_manual_settings), this);
    m_serialManualBox->setObjectName(QStringLiteral("serialManualBox"));
    auto* port = new QHBoxLayout;
    port->addWidget(m_serialPortBox);
    port->addWidget(m_serialPortEdit);
    form->addRow(rowLabel(TXT_COM_port), port);
    auto* rate = new QHBoxLayout;
    rate->addWidget(m_baudRateBox);
    rate->addWidget(m_baudRateEdit);
    form->addRow(rowLabel(TXT_Operation_baud_rate), rate);
    form->addRow(rowLabel(TXT_Initial_baud_rate), m_initialBaudRateBox);
    form->addRow(m_autoBaudRateBox);
    form->addRow(m_serialManualBox);
    return page;
}

QWidget* ConnectionOptionsView::createTcpPage(bool dark)
{
    QFrame* page = createPanel(this, dark);
    QFormLayout* form = createGroup(page, TXT_WiFi_connection_settings);
    m_tcpAddressEdit = new QLineEdit(this);
    m_tcpAddressEdit->setObjectName(QStringLiteral("tcpAddressEdit"));
    m_tcpPortEdit = new QLineEdit(this);
    m_tcpPortEdit->setObjectName(QStringLiteral("tcpPortEdit"));
    m_portValidator = new QIntValidator(this);
    // Limits the field to integer text. Whether the number can serve as a port is decided in
    // checkSettings().
    m_tcpPortEdit->setValidator(m_portValidator);
    form->addRow(rowLabel(TXT_IP_address), m_tcpAddressEdit);
    form->addRow(rowLabel(TXT_Port), m_tcpPortEdit);
    return page;
}

void ConnectionOptionsView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The event comes again each time the dialog is shown. Without this guard a second show would
    // add each list entry twice, connect the handlers twice and overwrite what the user has
    // entered.
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    // The order matters. An empty combo box selects its first entry as it is added, so filling
    // before connecting keeps that automatic selection from being written to the options as if the
    // user had made it. Loading comes last because applyOptions() needs both the entries to select
    // and the connection that delivers the state.
    fillChoices();
    connectSignals();
    m_viewModel->load();
}

void ConnectionOptionsView::fillChoices()
{
    // Protocol and method entries carry their enumerator as item data and Bluetooth entries carry
    // the address, and these are what later lookups and saves use. Serial ports carry text alone,
    // so their entries must keep the order of serialDevices(), which applyOptions() relies on when
    // it selects a port by index.
    for (const auto& item : m_viewModel->protocols())
        m_protocolBox->addItem(item->text, QVariant::fromValue(item->protocol));
    for (const auto& item : m_viewModel->connectionMethods())
        m_methodBox->addItem(item->text, QVariant::fromValue(item->method));
    for (const auto& item : m_viewModel->bluetoothDevices())
        m_bluetoothDeviceBox->addItem(item->name, item->address);
    for (const auto& item : m_viewModel->serialDevices())
        m_serialPortBox->addItem(item->name);
    for (int rate : m_viewModel->baudRates())
        m_baudRateBox->addItem(QString::number(rate));
    // Stands first and is not a number, so saveSerialSettings() turns it into an initial rate of 0
    // through readUnsigned().
    m_initialBaudRateBox->addItem(torvane::tr(TXT_Not_used));
    for (int rate : m_viewModel->initialBaudRates())
        m_initialBaudRateBox->addItem(QString::number(rate));
}

void ConnectionOptionsView::connectSignals()
{
    // The states share one base class, so the concrete type is found by casting. Loaded fills the
    // whole form, BluetoothDeviceAdded touches the device list alone, and other states are
    // ignored.
    connect(m_viewModel.get(), &ConnectionOptionsViewModel::stateChanged, this,
            [this](const std::shared_ptr<ConnectionOptionsViewModel::ViewState>& state) {
                if (auto loaded = std::dynamic_pointer_cast<ConnectionOptionsViewModel::Loaded>(state))
                    applyOptions(loaded->item);
                else if (auto added =
                             std::dynamic_pointer_cast<ConnectionOptionsViewModel::BluetoothDeviceAdded>(state))
                    onBluetoothDeviceAdded(added->item);
            });
    // An index of -1, meaning no selection, gives an invalid QVariant; the check keeps it from
    // being stored as a protocol. The method handler below does the same.
    connect(m_protocolBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant data = m_protocolBox->itemData(index);
        if (data.canConvert<obd::DataLinkProtocol>() && data.isValid())
            m_viewModel->setProtocol(data.value<obd::DataLinkProtocol>());
    });
    connect(m_methodBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant data = m_methodBox->itemData(index);
        if (data.canConvert<obd::ConnectionMethod>() && data.isValid()) {
            const obd::ConnectionMethod method = data.value<obd::ConnectionMethod>();
            m_viewModel->setConnectionMethod(method);
            showMethodPage(method);
        }
    });
    connect(m_bluetoothDeviceBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_bluetoothAddressLabel->setText(m_bluetoothDeviceBox->itemData(index).toString()); });
    // Reacts to clicked, which comes from the user and not from setChecked(). Manual mode swaps
    // the address label for the input field and locks the device list, whose selection is kept for
    // when manual mode is left.
    connect(m_bluetoothManualBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_bluetoothDeviceBox->setEnabled(!checked);
        m_bluetoothAddressLabel->setVisible(!checked);
        m_bluetoothAddressEdit->setVisible(checked);
    });
    // Uses toggled rather than clicked because applyOptions() sets this box from code, and the
    // rate lists have to follow that change as well.
    connect(m_autoBaudRateBox, &QCheckBox::toggled, this, [this](bool on) {
        m_baudRateBox->setEnabled(!on);
        m_initialBaudRateBox->setEnabled(!on);
    });
    connect(m_serialManualBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_serialPortBox->setVisible(!checked);
        m_serialPortEdit->setVisible(checked);
        m_baudRateBox->setVisible(!checked);
        m_baudRateEdit->setVisible(checked);
        m_initialBaudRateBox->setEnabled(!checked);
        m_autoBaudRateBox->setEnabled(!checked);
    });
    connect(m_connectButton, &QPushButton::clicked, this, &ConnectionOptionsView::onConnect);
    connect(m_cancelButton, &QPushButton::clicked, this, &ConnectionOptionsView::reject);
    connect(m_searchButton, &QPushButton::clicked, this, &ConnectionOptionsView::searchBluetoothDevices);
}

// Hides all three pages before showing the one that belongs to the method, so that two pages never
// share the common place. The search button goes with the Bluetooth page. Callers are the method
// list's handler and applyOptions().
void ConnectionOptionsView::showMethodPage(int method)
{
    m_bluetoothPage->hide();
    m_serialPage->hide();
    m_tcpPage->hide();
    m_connectButton->setEnabled(false);
    m_searchButton->hide();
    switch (method) {
    case obd::CONNECTION_METHOD_BLUETOOTH:
        m_bluetoothPage->show();
        m_searchButton->show();
        break;
    case obd::CONNECTION_METHOD_SERIAL_PORT:
        m_serialPage->show();
        break;
    case obd::CONNECTION_METHOD_WIFI:
        m_tcpPage->show();
        break;
    default:
        break;
    }
    m_connectButton->setEnabled(true);
}

void ConnectionOptionsView::showBluetoothDevice(const QString& address)
{
    const int index = m_bluetoothDeviceBox->findData(address, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An address without an entry leaves the current selection and label as they are.
    if (index < 0)
        return;
    m_bluetoothDeviceBox->setCurrentIndex(index);
    m_bluetoothDeviceBox->adjustSize();
    // Set explicitly because currentIndexChanged is emitted only when the index changes. If entry
    // 0 is already selected and has just been given a new address, setCurrentIndex(0) is silent
    // and the label, from which the address is saved, would still hold the old one.
    m_bluetoothAddressLabel->setText(address);
}

// Puts the loaded options into the widgets. The handlers are already connected, so a selection
// that changes the index also passes the loaded protocol or method back to the view model. A value
// without a matching entry leaves that list's selection alone.
void ConnectionOptionsView::applyOptions(const std::shared_ptr<ConnectionOptionsItemViewModel>& item)
{
    const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    int index = m_protocolBox->findData(QVariant::fromValue(item->protocol), Qt::UserRole, exact);
    if (index >= 0)
        m_protocolBox->setCurrentIndex(index);
    index = m_methodBox->findData(QVariant::fromValue(item->method), Qt::UserRole, exact);
    if (index >= 0)
        m_methodBox->setCurrentIndex(index);
    // Called directly because the handler of the method list does not run when the loaded method
    // is already selected, as the first entry is after filling. Without this call that case would
    // show no page and leave Connect disabled.
    showMethodPage(item->method);

    // A stored device that is not remembered (chosen in the search, never
    // connected) gets its entry, so Connect keeps it.
    const auto& bluetooth = item->bluetoothDevice;
    if (bluetooth && !bluetooth->address.isEmpty() &&
        m_bluetoothDeviceBox->findData(bluetooth->address, Qt::UserRole, exact) < 0)
        onBluetoothDeviceAdded(bluetooth);
    else if (bluetooth)
        showBluetoothDevice(bluetooth->address);

    // The stored port: by its port name among the probed ports, else by the
    // entry's text; else the first entry stays.
    if (item->serialDevice) {
        const QString& device = item->serialDevice->name;
        index = m_viewModel->serialPortIndex(device);
        // An index beyond the entries of the box counts as not found, and the search by text takes
        // over.
        if (index < 0 || index >= m_serialPortBox->count())
            index = m_serialPortBox->findText(device, exact);
        if (index >= 0)
            m_serialPortBox->setCurrentIndex(index);
    }

    // Rates are matched by their text: a stored 38400 selects the entry "38400", and a rate that
    // is not offered leaves the selection unchanged.
    index = m_baudRateBox->findText(QString::number(item->baudRate), exact);
    if (index >= 0)
        m_baudRateBox->setCurrentIndex(index);
    index = m_initialBaudRateBox->findText(QString::number(item->initialBaudRate), exact);
    if (index >= 0)
        m_initialBaudRateBox->setCurrentIndex(index);
    m_autoBaudRateBox->setChecked(item->autoBaudRate);

    if (item->tcpDevice) {
        m_tcpAddressEdit->setText(item->tcpDevice->address);
        m_tcpPortEdit->setText(QString::number(static_cast<unsigned int>(item->tcpDevice->port)));
    }
    // Filled and loaded: the size for the longest entries of every page,
    // kept as the method changes.
    adjustSize();
}

// Brings a device into the list without duplicating it, then selects it. With an entry "Adapter"
// at address A, a device "Other" at A renames that entry, a device "Adapter" at B gives it the new
// address, and a device "Other" at B gets an entry of its own. The address is tried first, so a
// renamed device is still recognised.
void ConnectionOptionsView::onBluetoothDeviceAdded(const std::shared_ptr<BluetoothDeviceItemViewModel>& item)
{
    if (!item)
        return;
    const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    int index = m_bluetoothDeviceBox->findData(item->address, Qt::UserRole, exact);
    if (index >= 0) {
        m_bluetoothDeviceBox->setItemText(index, item->name);
    } else {
        index = m_bluetoothDeviceBox->findText(item->name, exact);
        if (index >= 0) {
            m_bluetoothDeviceBox->setItemData(index, item->address, Qt::UserRole);
        } else {
            m_bluetoothDeviceBox->addItem(item->name, item->address);
        }
    }
    showBluetoothDevice(item->address);
}

void ConnectionOptionsView::reject()
{
    // Protocol and method reach the view model while the user is still choosing, so closing the
    // dialog alone would not take them back. The check covers a reject during teardown, when the
    // view model is already gone.
    if (m_viewModel)
        m_viewModel->restore();
    Dialog::reject();
}

// Returns true when the selected method has what it needs. Otherwise it opens a warning, moves the
// focus to the offending widget and returns false, and onConnect() then leaves the dialog open
// with nothing saved.
bool ConnectionOptionsView::checkSettings()
{
    // Every method needs what it connects to: an empty port or address, or no
    // device or port picked from the lists, cannot be opened, and saving it
    // would bring the dialog back without a word.
    QWidget* empty = nullptr;
    switch (m_methodBox->currentData(Qt::UserRole).value<obd::ConnectionMethod>()) {
    case obd::CONNECTION_METHOD_BLUETOOTH:
        if (m_bluetoothManualBox->isChecked()) {
            if (m_bluetoothAddressEdit->text().trimmed().isEmpty())
                empty = m_bluetoothAddressEdit;
        } else if (m_bluetoothAddressLabel->text().isEmpty()) {
            empty = m_bluetoothDeviceBox;
        }
        break;
    case obd::CONNECTION_METHOD_SERIAL_PORT:
        if (m_serialManualBox->isChecked()) {
            // Keeps the first blank field: with both port and rate blank, the focus goes to the
            // port.
            for (QLineEdit* edit : {m_serialPortEdit, m_baudRateEdit}) {
                if (!empty && edit->text().trimmed().isEmpty())
                    empty = edit;
            }
        } else if (m_serialPortBox->currentText().isEmpty()) {
            empty = m_serialPortBox;
        }
        break;
    case obd::CONNECTION_METHOD_WIFI:
        // What the connection would refuse: no address, or no port it can reach.
        if (m_tcpAddressEdit->text().trimmed().isEmpty())
            empty = m_tcpAddressEdit;
        else if (!TcpDeviceModel::isUsablePort(readUnsigned(m_tcpPortEdit->text())))
            empty = m_tcpPortEdit;
        break;
    default:
        break;
    }
    if (!empty)
        return true;
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), torvane::tr(TXT_Invalid_connection_settings),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("invalidSettingsBox"));
    nameStandardButtons(*box);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(torvane::tr(TXT_Invalid_connection_settings_msg));
    // open() returns at once and the box outlives this call, so it deletes itself when closed.
    // Otherwise each failed attempt would leave another box behind as a child of the dialog.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // The field receives the keyboard focus once the dialog is the active window again, after the
    // warning is closed.
    empty->setFocus();
    return false;
}

void ConnectionOptionsView::onConnect()
{
    // Reads the enumerator from the entry's data; with no entry selected the data is invalid and
    // the dialog stays open. From here on the order is check, save, close, then ask for the
    // connection, so that whoever handles connectRequested finds the new settings already passed
    // to the view model.
    const QVariant data = m_methodBox->currentData(Qt::UserRole);
    if (!data.isValid() || !data.canConvert<obd::ConnectionMethod>()) {
        LOG_FATAL << "Cannot convert data to ConnectionMethod";
        return;
    }
    if (!checkSettings())
        return;
    switch (data.value<obd::ConnectionMethod>()) {
    case obd::CONNECTION_METHOD_BLUETOOTH:
        saveBluetoothSettings();
        break;
    case obd::CONNECTION_METHOD_SERIAL_PORT:
        saveSerialSettings();
        break;
    case obd::CONNECTION_METHOD_WIFI:
        saveTcpSettings();
        break;
    default:
        break;
    }
    // Whoever shows the dialog deletes it later once it has finished, so it
    // is still whole when it asks for the connection.
    dismiss();
    emit connectRequested();
}

void ConnectionOptionsView::saveBluetoothSettings()
{
    // A typed address has no name to go with it and is stored with an empty one. A listed device
    // takes its address from the label and its name from the entry.
    if (m_bluetoothManualBox->isChecked())
        m_viewModel->setBluetoothDevice(m_bluetoothAddressEdit->text().trimmed(), QString());
    else
        m_viewModel->setBluetoothDevice(m_bluetoothAddressLabel->text(), m_bluetoothDeviceBox->currentText());
}

// Collects the port and rates for one of three cases. Manual mode takes the typed port and rate
// and turns automatic discovery off. With automatic discovery on, both rates stay 0. Otherwise the
// lists supply them: 115200 with the "not used" entry is stored as a rate of 115200 and an initial
// rate of 0.
void ConnectionOptionsView::saveSerialSettings()
{
    QString port = m_serialPortBox->currentText();
    bool autoBaudRate = m_autoBaudRateBox->isChecked();
    unsigned int baudRate = 0;
    unsigned int initialBaudRate = 0;
    if (m_serialManualBox->isChecked()) {
        port = m_serialPortEdit->text().trimmed();
        baudRate = readUnsigned(m_baudRateEdit->text());
        initialBaudRate = readUnsigned(m_initialBaudRateBox->currentText());
        autoBaudRate = false;
    } else if (!autoBaudRate) {
        baudRate = readUnsigned(m_baudRateBox->currentText());
        initialBaudRate = readUnsigned(m_initialBaudRateBox->currentText());
    }
    m_viewModel->setSerialDevice(port, autoBaudRate, static_cast<int>(baudRate), static_cast<int>(initialBaudRate));
}

void ConnectionOptionsView::saveTcpSettings()
{
    // checkSettings() has already parsed the same text the same way and accepted the port, so the
    // value is a usable one here.
    m_viewModel->setTcpDevice(m_tcpAddressEdit->text().trimmed(),
                              static_cast<int>(readUnsigned(m_tcpPortEdit->text())));
}

void ConnectionOptionsView::searchBluetoothDevices()
{
    auto* search = new BluetoothSearchView(m_controller, this);
    // show() does not block, so the search dialog must outlive this method and is released when it
    // finishes. deleteLater() waits for the event loop, as the dialog is still inside its own
    // signal at that moment. The chosen device comes back through the connection options and not
    // as a result of this call.
    connect(search, &QDialog::finished, search, &QObject::deleteLater);
    search->show();
}

} // namespace torvane
