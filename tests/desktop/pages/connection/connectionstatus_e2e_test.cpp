// The connection status and details dialogs end to end: the real libraries,
// connectivity manager and TCP bus against the simulated adapter on
// 127.0.0.1 (the shared page fixture).

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "pagefixture.h"
#include "pages/connection/connectioninfoview.h"
#include "pages/connection/connectionstatusview.h"
#include "platform/platformhooks.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/donglerepository.h"
#include "ui/style/statuscolors.h"
#include "ui/widgets/ctreewidget.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Reads column 1, the message, from top to bottom, without the padding around the cell texts. The
// dialog must contain a CTreeWidget, as the result of the search is used unchecked.
QStringList rowTexts(QWidget* dialog)
{
    QStringList texts;
    auto* rows = dialog->findChild<CTreeWidget*>();
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        texts << rows->topLevelItem(i)->text(1).trimmed();
    return texts;
}

// Collects the right-hand column of the form in row order, so an index in the result is a row
// number. Each field has to be a QLabel. Without a form the list is empty.
QStringList values(QWidget* dialog)
{
    QStringList texts;
    auto* form = dialog->findChild<QFormLayout*>();
    for (int row = 0; form && row < form->rowCount(); ++row)
        texts << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget())->text();
    return texts;
}

// Finds the button by its translated caption, so it works in whatever language the texts are
// looked up in. Callers use the result directly and so rely on the button being there.
QPushButton* closeButton(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Close))
            return button;
    }
    return nullptr;
}

using ConnectionDialogsE2e = PageFixture;

} // namespace

TEST_F(ConnectionDialogsE2e, StatusRowsThenDetailsOfTheSimulatedAdapter)
{
    startSimulator("petrol_can");
    // The QPointer turns null once the dialog is deleted. The connection to deleteLater below
    // plays the part of the opener, and the wait for the dialog to disappear depends on it.
    QPointer<ConnectionStatusView> status = new ConnectionStatusView(controller(), nullptr);
    QObject::connect(status, &QDialog::finished, status, &QObject::deleteLater);
    status->show();
    ASSERT_TRUE(waitForPhase(obd::CONNECTION_PHASE_VEHICLE_CONNECTED));
    // The pointer is tested first because a successful dialog closes itself and may be gone while
    // the loop runs.
    ASSERT_TRUE(processEventsUntil([&] { return status && closeButton(status)->isEnabled(); }));

    // What the adapter told the library about itself.
    const auto adapter = services().dongleRepository();
    // The expected texts are taken from the library, so the rows are checked against what was
    // really detected and not against a fixed adapter name.
    const std::string identity = *adapter->getHardwareName();
    const std::string description = *adapter->getHardwareDescription();
    ASSERT_FALSE(identity.empty());
    EXPECT_EQ(rowTexts(status),
              (QStringList{torvane::tr(TXT_Initializing_connection), QString("Connected to 127.0.0.1:%1").arg(port()),
                           QString("Detected %1 interface").arg(QString::fromStdString(identity)),
                           QString("Detected %1 scantool").arg(QString::fromStdString(description)),
                           torvane::tr(TXT_Connected_to_ECU)}));
    // Four phases stand against five rows, so the two lists do not map one to one.
    EXPECT_EQ(phases(), (std::vector<obd::ConnectionPhase>{
                            obd::CONNECTION_PHASE_OPENING_TRANSPORT, obd::CONNECTION_PHASE_CONNECTING_BRIDGE,
                            obd::CONNECTION_PHASE_ADAPTER_INITIALIZED, obd::CONNECTION_PHASE_VEHICLE_CONNECTED}));
    ASSERT_TRUE(processEventsUntil([&] { return !status; }, 5000)); // closes itself after a second

    // Opened when the connection already stands, so it has to show the present state without
    // waiting for a new phase. Nothing is connected to its finished signal, so the test deletes it
    // at the end.
    QPointer<ConnectionInfoView> details = new ConnectionInfoView(controller(), nullptr);
    details->show();
    processPendingEvents();
    const QStringList shown = values(details);
    // Stops here on a wrong row count, before the whole list is compared.
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown, (QStringList{torvane::tr(TXT_Connected_to_the_Electronic_Control_Unit), "WiFi", "-", "127.0.0.1",
                                  QString::number(port()), QString::fromStdString(identity),
                                  QString::fromStdString(description), "ISO 15765-4 (CAN 11/500)",
                                  "OBD II (California ARB)"}));

    // The adapter goes away: the details follow.
    stopSimulator();
    ASSERT_TRUE(waitForConnected(false));
    // Polled separately, as the manager may report the loss before the label has changed.
    ASSERT_TRUE(processEventsUntil([&] { return values(details).first() == "Disconnected"; }));
    delete details;
}

TEST_F(ConnectionDialogsE2e, ClosedPortIsRefusedWithTheSystemsReason)
{
    // Starting and stopping yields a port number that was just in use and is now closed, so the
    // system refuses at once instead of letting the attempt time out. 111 is the Linux number for
    // a refused connection.
    startSimulator("petrol_can");
    stopSimulator(); // nothing listens on the port any more
    QPointer<ConnectionStatusView> status = new ConnectionStatusView(controller(), nullptr);
    status->show();
    ASSERT_TRUE(processEventsUntil([&] { return closeButton(status)->isEnabled(); }));
    EXPECT_EQ(rowTexts(status),
              (QStringList{torvane::tr(TXT_Initializing_connection), "Failed to connect (Connection refused (111))",
                           torvane::tr(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle)}));

    // A failure never looks like success: the bar short of full, saying it
    // failed, in the failure colour; the reason marked with the warning icon
    // and colour, the other rows plain.
    auto* bar = status->findChild<QProgressBar*>();
    EXPECT_LT(bar->value(), 100);
    EXPECT_EQ(bar->format(), torvane::tr(TXT_Failed_to_connect));
    // The bar is held to failureColor(false) whatever the theme, while the rows below follow
    // appliedDarkTheme().
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::Highlight), failureColor(false));
    auto* rows = status->findChild<CTreeWidget*>();
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = rows->topLevelItem(i);
        // Only row 1 carries the reason. Comparing each property with this flag checks both
        // directions: the reason has the icon and the colour, and rows 0 and 2 have neither.
        const bool reason = i == 1;
        EXPECT_EQ(!row->icon(1).isNull(), reason) << i;
        EXPECT_EQ(row->foreground(1).color() == failureColor(appliedDarkTheme()), reason) << i;
    }
    delete status;
}

TEST_F(ConnectionDialogsE2e, FixtureInjectsAdapterFaults)
{
    // The adapter never identifies itself: the attempt ends at the adapter.
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    startSimulator(scenario);
    // Set after the simulator starts but before the dialog begins its attempt, so the first
    // command already goes unanswered. Both commands are silenced, so neither can identify the
    // adapter.
    injectFault({"ATZ", elmsim::FaultKind::Silence});
    injectFault({"ATI", elmsim::FaultKind::Silence});
    QPointer<ConnectionStatusView> status = new ConnectionStatusView(controller(), nullptr);
    status->show();
    // A longer limit than elsewhere, because the attempt has to wait out the silent commands
    // before it gives up.
    ASSERT_TRUE(processEventsUntil([&] { return closeButton(status)->isEnabled(); }, 30000));
    // Skips the first two rows; the failure comes in the rows after them.
    EXPECT_EQ(rowTexts(status).mid(2), (QStringList{torvane::tr(TXT_Failed_to_initialize_the_adapter),
                                                    torvane::tr(TXT_Check_the_adapter_compatibility)}));
    EXPECT_FALSE(services().connectivityManager()->isConnected());
    delete status;
}
