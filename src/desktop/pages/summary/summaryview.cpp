/*
 * Shows the current vehicle, three result cards and the connect and disconnect buttons. Showing
 * the page, or a connection made while it is visible, starts a load in the view model, whose
 * signals then fill the panel and the cards one by one. The connectivity manager's signals steer
 * the buttons and, on a disconnect, put the page back to its unconnected look. m_attempting is
 * shared by these paths and keeps the connect button off during an attempt.
 */
#include "pages/summary/summaryview.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/summary/summaryviewmodel.h"
#include "pages/summary/summarywidget.h"
#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/linkstate.h"
#include "ui/util/picturefile.h"
#include "ui/widgets/elidinglabel.h"

namespace torvane {

namespace {

constexpr int kButtonMinimumHeight = 40;

const QString kDefaultAvatar = QStringLiteral(":/image/avatar.png");
const QString kMilOff = QStringLiteral(":/image/mil_off.png");
const QString kMilOn = QStringLiteral(":/image/mil_on.png");
const QString kStatusOk = QStringLiteral(":/image/status_ok.png");
const QString kStatusAttention = QStringLiteral(":/image/status_attention.png");
// Nothing was read: the broken link, never a check mark or an unlit lamp.
const QString kNotRead = QStringLiteral(":/image/link_break.png");

// Profile texts are the user's own: never read as rich text. A long one (a
// plate or name up to the profile's limit) is cut with an ellipsis and shown
// whole in its tool tip: it takes the room the panel has and never widens the
// window.
ElidingLabel* plainLabel(QWidget* parent)
{
    auto* label = new ElidingLabel(parent);
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    return label;
}

QString rowLabel(int textId)
{
    return torvane::tr(textId) + QLatin1Char(':');
}

} // namespace

SummaryView::SummaryView(IApplicationController* controller, QWidget* parent)
    : TorvanePage(controller, parent)
    , m_controller(controller)
    , m_avatarLabel(new QLabel(this))
    , m_nameLabel(plainLabel(this))
    , m_licensePlateLabel(plainLabel(this))
    , m_vinLabel(plainLabel(this))
    , m_standardLabel(plainLabel(this))
    , m_lastConnectedLabel(plainLabel(this))
    , m_connectButton(
          new QPushButton(QIcon(QPixmap(QStringLiteral(":/image/link.png"))), torvane::tr(TXT_Quick_Connect), this))
    , m_disconnectButton(
          new QPushButton(QIcon(QPixmap(QStringLiteral(":/image/link_break.png"))), torvane::tr(TXT_Disconnect), this))
    , m_troubleCodeCard(new SummaryWidget(this))
    , m_monitorCard(new SummaryWidget(this))
    , m_freezeFrameCard(new SummaryWidget(this))
    , m_viewModel(std::make_unique<SummaryViewModel>(controller->troubleCodeRepository(),
                                                     controller->diagnosticsRepository(), controller->vehicleManager()))
{
    setHeader(QPixmap(QStringLiteral(":/image/summary.png")), QCoreApplication::applicationName());
    // Runs once the event loop is reached, after the constructor has returned. With this as its
    // context, the call is dropped if the page is destroyed before that.
    QTimer::singleShot(0, this, [this] { createConnections(); });

    // Emitted on pool threads; they arrive queued.
    m_manager = controller->connectivityManager();
    if (m_manager) {
        connect(m_manager.get(), &ConnectivityManager::connected, this, &SummaryView::onConnected);
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &SummaryView::onDisconnected);
        connect(m_manager.get(), &ConnectivityManager::connectionPhaseChanged, this,
                [this](obd::ConnectionPhase phase) { onConnectionPhaseChanged(phase); });
    }
    createLayout();
}

SummaryView::~SummaryView() = default;

// Shrinks to both limits and keeps the proportions; a picture within them is returned as it is.
// The height comes first: with limits of 100 by 100, a picture 400 wide and 200 high becomes 200
// by 100, then 100 by 50. The second step lowers the height further, so the first limit still
// holds.
QPixmap SummaryView::scaledAvatar(const QPixmap& picture)
{
    QPixmap scaled = picture;
    if (scaled.height() > kAvatarMaxHeight)
        scaled = scaled.scaledToHeight(kAvatarMaxHeight, Qt::FastTransformation);
    if (scaled.width() > kAvatarMaxWidth)
        scaled = scaled.scaledToWidth(kAvatarMaxWidth, Qt::FastTransformation);
    return scaled;
}

void SummaryView::createLayout()
{
    m_avatarLabel->setObjectName(QStringLiteral("avatar"));
    m_nameLabel->setObjectName(QStringLiteral("name"));
    m_licensePlateLabel->setObjectName(QStringLiteral("licensePlate"));
    m_vinLabel->setObjectName(QStringLiteral("vin"));
    m_standardLabel->setObjectName(QStringLiteral("standard"));
    m_lastConnectedLabel->setObjectName(QStringLiteral("lastConnected"));
    m_troubleCodeCard->setObjectName(QStringLiteral("troubleCodeCard"));
    m_monitorCard->setObjectName(QStringLiteral("monitorCard"));
    m_freezeFrameCard->setObjectName(QStringLiteral("freezeFrameCard"));

    // Vehicle panel: white text on the panel's dark background.
    m_avatarLabel->setProperty("class", QStringLiteral("AutoInfoAvatarFrame"));
    // Set for every colour group, so the text stays white in an inactive window and on a disabled
    // label. The name and the rows below share this palette.
    QPalette palette = m_avatarLabel->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::white));
    QFont nameFont(QStringLiteral("Oswald"));
    nameFont.setStyleName(QStringLiteral("Regular"));
    // One point above the size Qt gives a font that is made from its family name alone.
    nameFont.setPointSize(nameFont.pointSize() + 1);
    m_nameLabel->setPalette(palette);
    m_nameLabel->setFont(nameFont);

    auto* text = new QVBoxLayout;
    text->addWidget(m_nameLabel);
    // The rows appear in this order. A new one also needs its value set in updateVehicle and
    // cleared in showNotConnected, which name the labels themselves.
    const struct {
        int caption;
        QLabel* value;
    } rows[] = {
        {TXT_License_plate, m_licensePlateLabel},
        {TXT_Identification_number, m_vinLabel},
        {TXT_OBD_standard, m_standardLabel},
        {TXT_Last_connected, m_lastConnectedLabel},
    };
    for (const auto& row : rows) {
        auto* caption = new QLabel(torvane::tr(row.caption) + QStringLiteral(": "), this);
        caption->setPalette(palette);
        row.value->setPalette(palette);
        auto* line = new QHBoxLayout;
        line->addWidget(caption, 0);
        // The value label ignores its own width hint, so the stretch is what gives it the rest of
        // the line after the caption.
        line->addWidget(row.value, 1);
        text->addLayout(line);
    }
    auto* textFrame = new QFrame(this);
    // Qt style sheets can select on this property, so a renamed value loses the rules written for
    // it.
    textFrame->setProperty("class", QStringLiteral("AutoInfoTextualFrame"));
    // The labels were created as children of the page; setLayout moves them into the frame
    // together with the layout.
    textFrame->setLayout(text);

    auto* vehicle = new QHBoxLayout;
    vehicle->addWidget(m_avatarLabel, 0);
    vehicle->addWidget(textFrame, 1);
    auto* vehicleFrame = new QFrame(this);
    vehicleFrame->setProperty("class", QStringLiteral("AutoInfoFrame"));
    vehicleFrame->setLayout(vehicle);

    // Cards.
    const struct {
        SummaryWidget* card;
        int title;
    } cards[] = {
        {m_troubleCodeCard, TXT_Engine_Codes},
        {m_monitorCard, TXT_Readiness_Monitors},
        {m_freezeFrameCard, TXT_Freeze_Frame},
    };
    auto* cardLayout = new QHBoxLayout;
    for (const auto& card : cards) {
        card.card->setTitle(torvane::tr(card.title));
        cardLayout->addWidget(card.card, 0);
    }
    // The rows a read brings, with their widest values (counts of two digits).
    const QStringList count = {QStringLiteral("99")};
    // These captions must match the ones the update methods set later, or the room reserved is for
    // another text.
    m_troubleCodeCard->reserveRow(rowLabel(TXT_Confirmed), count);
    m_troubleCodeCard->reserveRow(rowLabel(TXT_Pending), count);
    m_monitorCard->reserveRow(rowLabel(TXT_Complete), count);
    m_monitorCard->reserveRow(rowLabel(TXT_Incomplete), count);
    // Both answers are given because which of them is wider depends on the language.
    const QStringList answers = {torvane::tr(TXT_Yes), torvane::tr(TXT_No)};
    m_freezeFrameCard->reserveRow(rowLabel(TXT_Trouble_Code_reported), answers);
    m_freezeFrameCard->reserveRow(rowLabel(TXT_Active_frame_reported), answers);
    auto* cardWidget = new QWidget(this);
    cardWidget->setLayout(cardLayout);

    // Buttons.
    m_connectButton->setMinimumHeight(kButtonMinimumHeight);
    m_disconnectButton->setMinimumHeight(kButtonMinimumHeight);
    // Stays off until updateState finds the link up.
    m_disconnectButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_disconnectButton);
    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    buttonFrame->setLayout(buttons);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vehicleFrame, 0);
    layout->addWidget(cardWidget, 0);
    // The stretch takes the spare height, which keeps the panel and the cards at the top and the
    // buttons at the bottom.
    layout->addStretch(1);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    auto* content = new QWidget(this);
    content->setLayout(layout);
    setContentWidget(content);
    // Gives the labels and cards their first content, the same as after a disconnect.
    showNotConnected();
}

// Must run just once: a second call would connect each signal again, and one click would act
// twice.
void SummaryView::createConnections()
{
    // The signal carries the busy state alone; whether the link is up is asked when it arrives, so
    // a connection lost in the meantime counts.
    connect(m_viewModel.get(), &SummaryViewModel::busy, this,
            [this](bool busy) { updateState(busy, isLinkUp(m_manager, m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &SummaryViewModel::troubleCodesUpdated, this, &SummaryView::updateTroubleCodes);
    connect(m_viewModel.get(), &SummaryViewModel::monitorsUpdated, this, &SummaryView::updateMonitors);
    connect(m_viewModel.get(), &SummaryViewModel::freezeFrameUpdated, this, &SummaryView::updateFreezeFrame);
    connect(m_viewModel.get(), &SummaryViewModel::vehicleUpdated, this, &SummaryView::updateVehicle);
    connect(m_viewModel.get(), &SummaryViewModel::failed, this, &SummaryView::updateFailure);
    connect(m_connectButton, &QPushButton::clicked, this, &SummaryView::connectionRequested);
    connect(m_disconnectButton, &QPushButton::clicked, this, [this] { m_controller->disconnect(); });
}

// Also reached when a minimised window is restored. Loading here makes up for a connection made
// while the page was hidden, for which onConnected does nothing.
void SummaryView::showEvent(QShowEvent* event)
{
    TorvanePage::showEvent(event);
    m_viewModel->load(true);
}

// Idle without a link, connecting is offered unless an attempt is running; with a link, busy or
// not, disconnecting is. Busy without a link leaves both buttons off.
void SummaryView::updateState(bool busy, bool connected)
{
    m_troubleCodeCard->setBusy(busy);
    m_freezeFrameCard->setBusy(busy);
    m_monitorCard->setBusy(busy);
    // A card without counts of this connection (its "Not connected", or the
    // failure of the read before) says that it reads; counts already shown
    // stay until the new ones come.
    if (busy && connected) {
        for (SummaryWidget* card : {m_troubleCodeCard, m_monitorCard, m_freezeFrameCard}) {
            if (card->showsMessage())
                card->setMessage({torvane::tr(TXT_reading)});
        }
    }
    updateConnectButton(!busy && !connected);
    m_disconnectButton->setEnabled(connected);
}

// The one place that enables or disables the connect button, so that an attempt under way
// overrides what a caller asks for, such as a load that ends in the middle of it.
void SummaryView::updateConnectButton(bool enabled)
{
    m_connectButton->setEnabled(enabled && !m_attempting);
}

void SummaryView::onConnectionPhaseChanged(int phase)
{
    // Relies on the order of the enum: a phase strictly between closed and vehicle connected is an
    // attempt. It has to be set before updateConnectButton, which reads it.
    m_attempting = phase > obd::CONNECTION_PHASE_CLOSED && phase < obd::CONNECTION_PHASE_VEHICLE_CONNECTED;
    const bool connected = m_manager && m_manager->isConnected();
    // The last phase is tested as well as the manager, so the button stays off even if the manager
    // does not yet report the connection.
    updateConnectButton(!connected && phase != obd::CONNECTION_PHASE_VEHICLE_CONNECTED);
}

void SummaryView::updateTroubleCodes(const SummaryDtcItemViewModel& model)
{
    m_troubleCodeCard->setBusy(false);
    m_troubleCodeCard->setFirstRow(rowLabel(TXT_Confirmed), QString::number(model.confirmed));
    m_troubleCodeCard->setSecondRow(rowLabel(TXT_Pending), QString::number(model.pending));
    // Either list is enough to light the lamp: 0 confirmed and 1 pending shows it lit.
    m_troubleCodeCard->setIcon(QPixmap(model.confirmed != 0 || model.pending != 0 ? kMilOn : kMilOff));
}

void SummaryView::updateMonitors(const SummaryMonitorItemViewModel& model)
{
    m_monitorCard->setBusy(false);
    m_monitorCard->setFirstRow(rowLabel(TXT_Complete), QString::number(model.complete));
    m_monitorCard->setSecondRow(rowLabel(TXT_Incomplete), QString::number(model.incomplete));
    // One incomplete monitor decides the icon, however many are complete.
    m_monitorCard->setIcon(QPixmap(model.incomplete != 0 ? kStatusAttention : kStatusOk));
}

// A single flag answers both rows, so they show the same word.
void SummaryView::updateFreezeFrame(bool active)
{
    const QString answer = torvane::tr(active ? TXT_Yes : TXT_No);
    m_freezeFrameCard->setBusy(false);
    m_freezeFrameCard->setFirstRow(rowLabel(TXT_Trouble_Code_reported), answer);
    m_freezeFrameCard->setSecondRow(rowLabel(TXT_Active_frame_reported), answer);
    m_freezeFrameCard->setIcon(QPixmap(active ? kStatusAttention : kStatusOk));
}

void SummaryView::updateFailure(int card)
{
    // Whatever is neither of the two named constants goes to the freeze frame card, so a further
    // card would need a case of its own. The other cards keep what they show, as each part of a
    // read fails by itself.
    SummaryWidget* widget = card == SummaryViewModel::kTroubleCodeCard ? m_troubleCodeCard
                            : card == SummaryViewModel::kMonitorCard   ? m_monitorCard
                                                                       : m_freezeFrameCard;
    widget->setBusy(false);
    widget->setMessage({torvane::tr(TXT_Request_timeout_or_failure)});
    widget->setIcon(QPixmap(kStatusAttention));
}

void SummaryView::updateVehicle(const SummaryVehicleItemViewModel& model)
{
    setAvatar(model.avatar);
    // A car without a profile has no name: the panel says "Vehicle". The
    // name is shown in capitals; its tool tip shows it as typed.
    const QString name = model.name.isEmpty() ? torvane::tr(TXT_Vehicle) : model.name;
    m_nameLabel->setFullText(name.toUpper(), name);
    m_licensePlateLabel->setText(model.licensePlate);
    m_vinLabel->setText(model.vin);
    m_standardLabel->setText(model.standard);
    m_lastConnectedLabel->setText(model.lastConnected);
}

void SummaryView::setAvatar(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    // Read the safe way (never a FIFO or a device, never a file past the
    // cap); what cannot be read or is no picture shows the default one.
    const QImage picture = readPictureFile(path);
    // Just the profile's picture is scaled; the default one is shown at its own size.
    m_avatarLabel->setPixmap(picture.isNull() ? QPixmap(kDefaultAvatar) : scaledAvatar(QPixmap::fromImage(picture)));
}

void SummaryView::onConnected()
{
    // A hidden page is left alone, as showEvent loads when it is shown next.
    if (isVisible())
        m_viewModel->load(false);
}

void SummaryView::onDisconnected()
{
    // Counts of a load still running would otherwise land on the cards.
    m_viewModel->invalidate();

    // Still subject to m_attempting: if a new attempt has already begun, the button stays off
    // until its phase changes.
    updateConnectButton(true);
    m_disconnectButton->setEnabled(false);
    showNotConnected();
}

// Resets the panel and the cards but not the buttons, which the constructor's layout and
// onDisconnected set themselves.
void SummaryView::showNotConnected()
{
    m_avatarLabel->setPixmap(QPixmap(kDefaultAvatar));
    m_nameLabel->setFullText(torvane::tr(TXT_Vehicle).toUpper(), torvane::tr(TXT_Vehicle));
    for (QLabel* value : {m_licensePlateLabel, m_vinLabel, m_standardLabel, m_lastConnectedLabel})
        value->setText(QString());

    // A read under way at the disconnect may have left the cards busy, so that is ended here too.
    // The message matters beyond its text: updateState replaces it with the reading note when the
    // next read begins, which it does not do for a card that shows counts.
    for (SummaryWidget* card : {m_troubleCodeCard, m_monitorCard, m_freezeFrameCard}) {
        card->setIcon(QPixmap(kNotRead));
        card->setBusy(false);
        card->setMessage({torvane::tr(TXT_Not_connected)});
    }
}

} // namespace torvane
