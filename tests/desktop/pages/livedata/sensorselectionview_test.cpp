// The sensor selection dialog over the real controller and bridge against the
// simulated car (petrol_can) on 127.0.0.1.

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "languageguard.h"
#include "obd/ecus/iecumanager.h"
#include "pagefixture.h"
#include "pages/livedata/sensorselectionview.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"

using namespace torvane;
using namespace torvane::test;

namespace {

using Id = obd::ParameterIdentifier::Id;
using Ids = std::vector<Id>;

// Drives the dialog as a user would: open it, tick rows, press a button, then compare what the
// vehicle manager holds with what was ticked.
class SensorSelectionTest : public PageFixture {
protected:
    // Reads the profile back from the manager, not from the dialog, so it shows what was really
    // stored.
    VehicleDescriptor::SensorMap stored()
    {
        VehicleDescriptor::SensorMap map;
        services().vehicleManager()->getVehicle("TST-1")->sensors(map);
        return map;
    }
    // The dialog has no parent and deletes itself once finished. Each call makes a new one, so the
    // tree is looked up again here.
    void open()
    {
        dialog = new SensorSelectionView(controller(), nullptr);
        QObject::connect(dialog, &QDialog::finished, [this] { ++finished; });
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        processPendingEvents();
        tree = dialog->findChild<QTreeWidget*>();
    }
    // Finds a row by the id in its user data, as the visible text is formatted ($0C for 12).
    // Returns null when the id is not listed.
    QTreeWidgetItem* row(int id)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }
    void tick(int id, bool on)
    {
        QTreeWidgetItem* item = row(id);
        ASSERT_NE(item, nullptr) << id;
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    void press(QDialogButtonBox::StandardButton which)
    {
        dialog->findChild<QDialogButtonBox*>()->button(which)->click();
        processPendingEvents();
    }
    void connectCar()
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
    }

    // Becomes null by itself when the dialog is deleted. The plain tree pointer does not, so use
    // it only while a dialog is open.
    QPointer<SensorSelectionView> dialog;
    QTreeWidget* tree = nullptr;
    // open() does not reset it, so it counts over all dialogs of one test.
    int finished = 0;
};

} // namespace

TEST_F(SensorSelectionTest, TickedIdsAreStoredSortedForTheCurrentEcuOnly)
{
    connectCar();
    // An entry for another ECU, which must come through the save untouched.
    chooseSensors({{0x7E9, Ids{Id(4)}}});
    open();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(tree->headerItem()->text(0), torvane::tr(TXT_Active));
    EXPECT_EQ(tree->headerItem()->text(1), torvane::tr(TXT_Description));
    ASSERT_GT(tree->topLevelItemCount(), 3);
    EXPECT_EQ(row(0x0C)->text(0), "$0C");
    const QSize list = tree->sizeHint();
    // 2.2 times the list's own hint, cut to whole pixels: 256 by 192 would give 563 by 422.
    EXPECT_EQ(dialog->sizeHint(), QSize(int(list.width() * 2.2), int(list.height() * 2.2)));
    // Ticked in descending order on purpose: 12 before 5 must still be stored as 5, 12.
    tick(0x0C, true);
    tick(0x05, true);
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(stored(), (VehicleDescriptor::SensorMap{{0x7E8, Ids{Id(5), Id(12)}}, {0x7E9, Ids{Id(4)}}}));
}

TEST_F(SensorSelectionTest, UntickingAStoredIdAndDuplicatesFromOldSettings)
{
    connectCar();
    chooseSensors({{0x7E8, Ids{Id(5), Id(5), Id(12)}}});
    open();
    EXPECT_EQ(row(5)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(0x0D)->checkState(0), Qt::Unchecked);
    tick(0x0D, true);
    tick(0x0D, false);
    tick(5, false);
    press(QDialogButtonBox::Ok);
    // Unticking the single row for 5 removes both stored copies, and 0x0D, ticked and unticked
    // again, leaves no trace.
    EXPECT_EQ(stored().at(0x7E8), Ids{Id(12)});
}

TEST_F(SensorSelectionTest, CancelAndCloseStoreNothingAndAnEmptyChoiceStoresEmpty)
{
    connectCar();
    chooseSensors({{0x7E8, Ids{Id(5)}}});
    open();
    tick(0x0C, true);
    press(QDialogButtonBox::Cancel);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(stored().at(0x7E8), Ids{Id(5)});

    open();
    tick(0x0C, true);
    // Closing the window without a button must count as finished and discard the tick, just as
    // Cancel does.
    dialog->close();
    processPendingEvents();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(stored().at(0x7E8), Ids{Id(5)});

    open();
    tick(5, false);
    press(QDialogButtonBox::Ok);
    // The ECU keeps its entry with an empty list; at() would throw if the entry had been removed.
    EXPECT_EQ(stored().at(0x7E8), Ids{});
}

TEST_F(SensorSelectionTest, NotConnectedListsNothing)
{
    chooseSensors({{0x7E8, Ids{Id(5)}}});
    open();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    press(QDialogButtonBox::Ok); // no current ECU: nothing stored
    // Pressing OK on an empty list must not be taken as a choice of no sensors, which would wipe
    // the stored 5.
    EXPECT_EQ(stored().at(0x7E8), Ids{Id(5)});
}

TEST_F(SensorSelectionTest, WithoutACurrentProfileTheChoiceLastsForTheSessionUnstored)
{
    connectCar();
    IVehicleManager* vehicles = services().vehicleManager();
    // Everything below depends on no profile being in use, so the test stops here otherwise.
    ASSERT_EQ(vehicles->currentVehicleId(), "");
    open();
    auto* note = dialog->findChild<QLabel*>("sessionNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), torvane::tr(TXT_Edit_choices_kept_for_session));
    EXPECT_TRUE(note->text().contains("kept until the program ends; create a vehicle profile to keep them"));
    tick(0x0C, true);
    press(QDialogButtonBox::Ok);

    // Kept for the session in the unnamed profile, which no list holds.
    VehicleDescriptor::SensorMap kept;
    vehicles->getVehicle("")->sensors(kept);
    EXPECT_EQ(kept, (VehicleDescriptor::SensorMap{{0x7E8, Ids{Id(12)}}}));
    std::vector<std::string> ids;
    vehicles->vehicleIds(ids);
    EXPECT_TRUE(ids.empty());
    // A new dialog has to pick the choice up again, although no listed profile holds it.
    open();
    EXPECT_EQ(row(0x0C)->checkState(0), Qt::Checked);
    press(QDialogButtonBox::Cancel);

    // With a profile in use the note is not there.
    chooseSensors({});
    open();
    // Looked up by object name, so null means that the label was not created at all, not merely
    // hidden.
    EXPECT_EQ(dialog->findChild<QLabel*>("sessionNote"), nullptr);
    press(QDialogButtonBox::Cancel);
}

TEST_F(SensorSelectionTest, OkAndCancelSpeakTheUsersLanguage)
{
    // Must come before open(), so that the dialog is built with Dutch already in force. No car is
    // needed, since just the buttons are checked.
    LanguageGuard dutch(kDutch);
    open();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Akkoord"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuleren"));
    press(QDialogButtonBox::Cancel);
}
