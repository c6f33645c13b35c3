#include "pages/connection/connectioninfoview.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/panel.h"

namespace torvane {

namespace {

constexpr int kFormMargin = 12;
constexpr int kFormSpacing = 12;

// A value of the form: plain text, whatever the adapter or the settings hold.
QLabel* valueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ConnectionInfoView::ConnectionInfoView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_stateLabel(valueLabel(this))
    , m_methodLabel(valueLabel(this))
    , m_baudRateLabel(valueLabel(this))
    , m_targetLabel(valueLabel(this))
    , m_portLabel(valueLabel(this))
    , m_interfaceLabel(valueLabel(this))
    , m_scantoolLabel(valueLabel(this))
    , m_protocolLabel(valueLabel(this))
    , m_standardLabel(valueLabel(this))
    , m_closeButton(createButton(torvane::tr(TXT_Close), this))
    , m_viewModel(
          std::make_unique<ConnectionInfoViewModel>(controller->obd(), controller->connectivityManager(), nullptr))
{
    setWindowTitle(torvane::tr(TXT_Connection_details));
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), torvane::tr(TXT_Connection_details));

    auto* form = new QFormLayout;
    form->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    form->setSpacing(kFormSpacing);
    const std::pair<int, QLabel*> rows[] = {
        {TXT_Connection_state, m_stateLabel},
        {TXT_Connection_method, m_methodLabel},
        {TXT_Baud_rate, m_baudRateLabel},
        {TXT_Target, m_targetLabel},
        {TXT_Port, m_portLabel},
        {TXT_Interface, m_interfaceLabel},
        {TXT_Scantool, m_scantoolLabel},
        {TXT_OBD_protocol, m_protocolLabel},
        {TXT_OBD_standard, m_standardLabel},
    };
    for (const auto& [text, value] : rows)
        form->addRow(torvane::tr(text) + QLatin1Char(':'), value);

    QFrame* panel = createPanel(this, appliedDarkTheme());
    panel->setLayout(form);

    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    auto* buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->addButton(m_closeButton, QDialogButtonBox::RejectRole);
    auto* buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->addWidget(buttonBox);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel, 1);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    setContentWidget(content);

    // The values are in place before the dialog is shown, so that it takes
    // its size with them (the long texts of some languages included).
    connect(m_viewModel.get(), &ConnectionInfoViewModel::refreshed, this, &ConnectionInfoView::showRecord);
    m_viewModel->refresh();
    QTimer::singleShot(0, this, &ConnectionInfoView::init);

    // Both come from pool or bus threads and arrive queued.
    std::shared_ptr<ConnectivityManager> manager = controller->connectivityManager();
    connect(manager.get(), &ConnectivityManager::connected, this, &ConnectionInfoView::refresh);
    connect(manager.get(), &ConnectivityManager::disconnected, this, &ConnectionInfoView::refresh);
}

ConnectionInfoView::~ConnectionInfoView()
{
    // A refresh that reaches the dialog while it is being torn down finds no
    // view model and does nothing.
    m_viewModel.reset();
}

void ConnectionInfoView::refresh()
{
    if (m_viewModel)
        m_viewModel->refresh();
}

void ConnectionInfoView::init()
{
    if (!m_viewModel)
        return;
    connect(m_closeButton, &QPushButton::clicked, this, &Dialog::dismiss);
    m_viewModel->refresh();
}

void ConnectionInfoView::showRecord(const std::shared_ptr<ConnectionInfoItemViewModel>& record)
{
    m_stateLabel->setText(record->state);
    m_methodLabel->setText(record->method);
    m_baudRateLabel->setText(record->baudRate);
    m_targetLabel->setText(record->target);
    m_portLabel->setText(record->port);
    m_interfaceLabel->setText(record->interfaceName);
    m_scantoolLabel->setText(record->scantool);
    m_protocolLabel->setText(record->protocol);
    m_standardLabel->setText(record->standard);
    // New values while the dialog is open: it grows to hold them, never
    // shrinks below the size it has.
    if (isVisible()) {
        const QSize wanted = sizeHint().expandedTo(size());
        if (wanted != size())
            resize(wanted);
    }
}

} // namespace torvane
