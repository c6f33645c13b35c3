// From the options dialog to a connected car: WiFi settings typed for the
// simulated adapter on 127.0.0.1, Connect, and the status dialog that the
// navigator opens connects through the real TCP bus and library.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainwindow/dialognavigator.h"
#include "mainwindow/dialogs.h"
#include "pagefixture.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "ui/widgets/ctreewidget.h"

namespace torvane {
namespace {

using test::PageFixture;

class ConnectionOptionsE2eTest : public PageFixture {
protected:
    ~ConnectionOptionsE2eTest() override
    {
        for (QWidget* child : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        processPendingEvents();
        setDialogContext(nullptr);
        setDialogParent(nullptr);
    }
    QWidget mainWindow;
};

QString lastRow(QWidget* dialog)
{
    auto* tree = dialog->findChild<CTreeWidget*>();
    if (!tree || tree->topLevelItemCount() == 0)
        return {};
    return tree->topLevelItem(tree->topLevelItemCount() - 1)->text(1).trimmed();
}

TEST_F(ConnectionOptionsE2eTest, TypedWiFiSettingsConnectToTheSimulatedCar)
{
    startSimulator("petrol_can");
    // Nothing set up yet: the store holds no TCP address.
    auto options = services().connectionOptions();
    options->setBus(0);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("", 35000));
    std::string stored;
    EXPECT_FALSE(services().settings()->getString("connection/tcp/address", stored));

    // The navigator shares the fixture's controller without owning it.
    DialogNavigator navigator(std::shared_ptr<IApplicationController>(std::shared_ptr<void>(), controller()),
                              &mainWindow);
    navigator.openConnection();
    processPendingEvents();
    QPointer<ConnectionOptionsView> dialog = mainWindow.findChild<ConnectionOptionsView*>();
    ASSERT_TRUE(dialog);
    auto* methods = dialog->findChild<QComboBox*>("methodBox");
    methods->setCurrentIndex(methods->findText("WiFi"));
    dialog->findChild<QLineEdit*>("tcpAddressEdit")->setText("127.0.0.1");
    dialog->findChild<QLineEdit*>("tcpPortEdit")->setText(QString::number(port()));
    dialog->findChild<QPushButton*>("connectButton")->click();
    EXPECT_FALSE(dialog->isVisible());

    QPointer<ConnectionStatusView> status = mainWindow.findChild<ConnectionStatusView*>();
    ASSERT_TRUE(status);
    // The adapter's paced set-up: as long as any connection the fixture waits for.
    ASSERT_TRUE(
        processEventsUntil([&] { return status && lastRow(status) == torvane::tr(TXT_Connected_to_ECU); }, 20000))
        << (status ? lastRow(status).toStdString() : std::string("status dialog gone"));
    // Finished at Connect (its deletion waits for the event loop's next turn).
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    ASSERT_TRUE(waitForConnected(true));
    EXPECT_TRUE(services().settings()->getString("connection/tcp/address", stored));
    EXPECT_EQ(stored, "127.0.0.1");
    disconnectAdapter();
}

} // namespace
} // namespace torvane
