// The vehicle selection dialog over the real vehicle manager: the listed
// profiles, what OK, Create a new profile and Cancel leave behind.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehicleselectionview.h"
#include "vehiclerig.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::settle;
using test::VehicleRig;

// Every test builds its own VehicleRig, hands it to open() and drives the dialog through combo()
// and click(). The QPointer turns null once the dialog is deleted, so tests can check that it
// went, and deleting it again in the destructor does nothing.
class VehicleSelectionViewTest : public ::testing::Test {
protected:
    ~VehicleSelectionViewTest() override { delete dialog; }

    void open(VehicleRig& rig)
    {
        dialog = new VehicleSelectionView(rig.controller(), &mainWindow);
        // deleteLater() only posts the deletion. After a click has finished the dialog, a test can
        // still read it until the DeferredDelete events are delivered.
        QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater);
        dialog->show();
        settle();
    }
    QComboBox* combo() const { return dialog->findChild<QComboBox*>(); }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < combo()->count(); ++i)
            texts << combo()->itemText(i);
        return texts;
    }
    // Clicks the first button whose text matches exactly. A missing button is recorded as a
    // failure without ending the test, so the checks after it still run.
    void click(const QString& text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    QWidget mainWindow;
    QPointer<VehicleSelectionView> dialog;
};

TEST_F(VehicleSelectionViewTest, ListsTheProfilesAndOkSelectsTheChosenOne)
{
    VehicleRig rig({VehicleRig::profile("Red car", "AB-1"), VehicleRig::profile("No plate", ""),
                    VehicleRig::profile("Blue car", "CD-2"), VehicleRig::profile("50%2 off", "EF-3")});
    open(rig);
    EXPECT_EQ(dialog->windowTitle(), "Unrecognized Vehicle");
    // Filling "%1 (%2)" with two chained arg() calls would also replace the %2 inside the name and
    // give "50EF-3 off (EF-3)".
    EXPECT_EQ(entries(), (QStringList{"Red car (AB-1)", "Blue car (CD-2)", "50%2 off (EF-3)"}))
        << "manager order, the empty plate left out, a %2 in a name kept";
    EXPECT_EQ(combo()->currentIndex(), 0);
    // Rows and manager positions differ: "Blue car" is third in the rig but row 1 here, because
    // the profile without a plate has no row. The plate stored under UserRole identifies the
    // choice.
    EXPECT_EQ(combo()->itemData(1, Qt::UserRole).toString(), "CD-2");

    combo()->setCurrentIndex(1);
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    click("OK");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(rig.vehicles()->currentVehicleId(), "CD-2");
}

TEST_F(VehicleSelectionViewTest, EmptyListOkAndCancelSelectNothing)
{
    {
        VehicleRig rig;
        open(rig);
        EXPECT_EQ(combo()->count(), 0);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        click("OK");
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(rig.vehicles()->currentVehicleId(), "");
        settle();
        // Delivers the posted deletion explicitly, so the null check does not depend on a running
        // event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
    {
        VehicleRig rig({VehicleRig::profile("Red car", "AB-1")});
        open(rig);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        click("Cancel");
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(rig.vehicles()->currentVehicleId(), "");
        EXPECT_TRUE(rig.events().empty());
    }
}

TEST_F(VehicleSelectionViewTest, CreateOpensTheNewVehicleDialogOnTheMainWindow)
{
    VehicleRig rig({VehicleRig::profile("Red car", "AB-1")});
    open(rig);
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    click("Create a new profile");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    QPointer<NewVehicleView> created = mainWindow.findChild<NewVehicleView*>();
    ASSERT_FALSE(created.isNull());
    // findChild() also searches deeper levels. The direct parent matters because a child of the
    // selection dialog would be deleted along with it.
    EXPECT_EQ(created->parentWidget(), &mainWindow);
    EXPECT_TRUE(created->isVisible());
    EXPECT_TRUE(created->isModal());
    EXPECT_EQ(rig.vehicles()->currentVehicleId(), "") << "nothing selected";
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    ASSERT_FALSE(created.isNull()) << "the new dialog outlives the selection";
    created->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(created.isNull());
    // Lets work on the global thread pool end before rig is destroyed with the test body.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace torvane
