/*
 * Lists the devices that a Bluetooth search reports and hands the chosen one to the model. The
 * constructor builds the widgets and the model; init() connects them and starts the first search.
 * From then on stateChanged drives the view: it empties the list, adds or refreshes rows, shows
 * the message or ends the busy look. The wait cursor belongs to the whole application, so
 * m_waitCursor records whether this dialog has set it, and closing or destroying the dialog gives
 * it back.
 */
#include "pages/connection/bluetoothsearchview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/bluetoothstack.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/button.h"

namespace torvane {

namespace {

// Each row keeps the raw name and address beside its text, so a selection need not be parsed back
// out of "[address] name".
constexpr int kNameRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

QString rowText(const BluetoothSearchItemViewModel& item)
{
    // Both values go into one arg() call, so a device name that contains "%1" or "%2" stays as it
    // is.
    return QStringLiteral("[%1] %2").arg(item.address, item.name);
}

} // namespace

BluetoothSearchView::BluetoothSearchView(IApplicationController* context, QWidget* parent)
    : BluetoothSearchView(context, BluetoothStack::instance()->hci(), parent)
{
}

BluetoothSearchView::BluetoothSearchView(IApplicationController* context, std::shared_ptr<IBluetoothHci> hci,
                                         QWidget* parent)
    : Dialog(parent, true)
{
    const QString title = torvane::tr(TXT_Search_Bluetooth_devices);
    setWindowTitle(title);
    setHeader(QPixmap(QStringLiteral(":/image/bluetooth.png")), title);

    m_searchButton = createButton(torvane::tr(TXT_Search_again), this);
    m_searchButton->setDefault(true);
    m_selectButton = createButton(torvane::tr(TXT_Select_device), this);
    m_selectButton->setEnabled(false);

    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    auto* frameLayout = new QVBoxLayout(buttonFrame);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, buttonFrame);
    // One button has two uses: it reads Cancel and stops the search while one runs, then reads
    // Close and leaves the dialog.
    m_closeButton = buttons->addButton(QDialogButtonBox::Cancel);
    nameStandardButtons(*buttons);
    buttons->addButton(m_searchButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_selectButton, QDialogButtonBox::AcceptRole);
    frameLayout->addWidget(buttons);

    // What is the matter and what to do, when the computer cannot search.
    m_messageLabel = new QLabel(torvane::tr(TXT_bluetooth_not_ready_title) + QLatin1Char('\n') +
                                    torvane::tr(TXT_Make_sure_bluetooth_is_turned_on),
                                this);
    m_messageLabel->setObjectName(QStringLiteral("bluetoothMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setContentsMargins(12, 12, 12, 12);
    m_messageLabel->hide();

    m_list = new QListWidget(this);
    auto* content = new QWidget(this);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_messageLabel, 0, 0);
    grid->addWidget(m_list, 1, 0);
    grid->addWidget(buttonFrame, 2, 0);
    setContentWidget(content);

    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The unique_ptr owns the model, so it gets no QObject parent that would delete it a second
    // time.
    m_viewModel = std::make_unique<BluetoothSearchViewModel>(std::move(hci), context->connectionOptions(), nullptr);
    QTimer::singleShot(0, this, &BluetoothSearchView::init);
}

BluetoothSearchView::~BluetoothSearchView()
{
    restoreCursor();
}

void BluetoothSearchView::init()
{
    connect(m_viewModel.get(), &BluetoothSearchViewModel::stateChanged, this, &BluetoothSearchView::onStateChanged);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &BluetoothSearchView::onSelectionChanged);
    connect(m_searchButton, &QPushButton::clicked, m_viewModel.get(), &BluetoothSearchViewModel::startSearch);
    connect(m_selectButton, &QPushButton::clicked, this, [this] {
        // The search is stopped before the device is handed over. m_selected is a copy, so it does
        // not depend on the list's rows.
        if (m_viewModel->isSearching())
            m_viewModel->stopSearch();
        if (m_selected)
            m_viewModel->selectDevice(m_selected);
        dismiss();
    });
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        // During a search the first click only stops it and the dialog stays open with the devices
        // found; a further click closes it.
        if (m_viewModel->isSearching())
            m_viewModel->stopSearch();
        else
            dismiss();
    });
    // Comes after the connections, so that a state emitted during this call already reaches the
    // view.
    m_viewModel->startSearch();
}

void BluetoothSearchView::onStateChanged(const std::shared_ptr<BluetoothSearchViewModel::ViewState>& state)
{
    if (std::dynamic_pointer_cast<BluetoothSearchViewModel::Searching>(state)) {
        m_list->clear();
        m_messageLabel->hide();
        m_closeButton->setText(torvane::tr(TXT_Cancel));
        m_searchButton->setEnabled(false);
        m_selectButton->setEnabled(false);
        // Override cursors form a stack. Without the flag, two Searching states in a row would
        // push two cursors, while restoreCursor() takes off one.
        if (!m_waitCursor) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_waitCursor = true;
        }
    } else if (std::dynamic_pointer_cast<BluetoothSearchViewModel::Unavailable>(state)) {
        m_messageLabel->show();
    } else if (auto updated = std::dynamic_pointer_cast<BluetoothSearchViewModel::Updated>(state)) {
        if (updated->item)
            addDevice(updated->item);
    } else {
        // Any state not named above counts as the end of the search. The select button is left
        // alone, as it follows the selection.
        restoreCursor();
        m_closeButton->setText(torvane::tr(TXT_Close));
        m_searchButton->setEnabled(true);
    }
}

void BluetoothSearchView::addDevice(const std::shared_ptr<BluetoothSearchItemViewModel>& item)
{
    const QString text = rowText(*item);
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* entry = m_list->item(row);
        // The address identifies a device, so a repeated report updates its row instead of adding
        // one. A report with an empty name changes nothing: after "Probe" and then an empty name,
        // the row still says "Probe".
        if (entry->data(kAddressRole).toString() == item->address) {
            if (!item->name.isEmpty()) {
                entry->setText(text);
                entry->setData(kNameRole, item->name);
            }
            return;
        }
    }
    auto* entry = new QListWidgetItem(text);
    entry->setData(kNameRole, item->name);
    entry->setData(kAddressRole, item->address);
    // The list takes ownership of the entry and deletes it in clear().
    m_list->addItem(entry);
}

void BluetoothSearchView::onSelectionChanged()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() == 1) {
        // Copies the data out of the row, because the next search deletes the rows.
        m_selected = std::make_shared<BluetoothSearchItemViewModel>(BluetoothSearchItemViewModel{
            selected.front()->data(kNameRole).toString(), selected.front()->data(kAddressRole).toString()});
        m_selectButton->setEnabled(true);
    } else {
        m_selected.reset();
        m_selectButton->setEnabled(false);
    }
}

void BluetoothSearchView::restoreCursor()
{
    // Makes repeated calls harmless: dismiss() restores the cursor, then done() and the destructor
    // call this again, but just one override is removed.
    if (!m_waitCursor)
        return;
    m_waitCursor = false;
    QGuiApplication::restoreOverrideCursor();
}

void BluetoothSearchView::dismiss()
{
    restoreCursor();
    done(0);
}

void BluetoothSearchView::done(int result)
{
    // Escape and the window's close control end here too.
    restoreCursor();
    Dialog::done(result);
}

} // namespace torvane
