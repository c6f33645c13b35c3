// The new vehicle dialog against the simulated car: the VIN and model year it
// reports, the user's unit system, the buttons while the VIN is read, and
// what Save and Discard leave in the real vehicle manager.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <string>

#include "modalanswer.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/torvanesettings.h"
#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehicleprofilewidget.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/vehicledescriptor.h"
#include "simulator.h"
#include "vehiclerig.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::ModalAnswer;
using test::settle;
using test::VehicleRig;
using test::waitUntil;

// Its 10th character gives 2015 (the 7th is a letter).
const std::string kVin = "WVWZZZAUZFP123456";

// Runs the dialog against a simulated car with a real vehicle manager behind it. Each test
// connects the rig first, since the dialog starts reading the VIN when it opens, and then acts
// through the widgets, which it finds by object name or caption.
class NewVehicleViewTest : public ::testing::Test {
protected:
    ~NewVehicleViewTest() override
    {
        // A dialog that has already deleted itself leaves a null pointer here, and deleting null
        // does nothing. The wait comes next because a VIN read may outlast the dialog, and the rig
        // must not be destroyed under it.
        delete dialog;
        QThreadPool::globalInstance()->waitForDone();
    }

    // Opens the dialog as the main window does and waits for the VIN read.
    void open(bool waitForLoad = true)
    {
        // Without a parent nothing else deletes the dialog: either the connection below does so
        // once it has finished, or the fixture's destructor.
        dialog = new NewVehicleView(rig.controller(), nullptr);
        QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater);
        dialog->show();
        // A failed assertion leaves only this helper, not the calling test. Passing false returns
        // while the VIN may still be read.
        if (waitForLoad)
            ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    }

    template <typename T>
    T* child(const char* name) const
    {
        // Gives null when no child has that type and object name; the callers use the result
        // directly, so a renamed widget stops the test.
        return dialog->findChild<T*>(QLatin1String(name));
    }
    QPushButton* button(const QString& text) const
    {
        // Buttons are found by their exact caption, so the tests rely on the English texts.
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
    // The VIN read has ended: the VIN row is locked and the buttons are back.
    bool loaded() const { return child<QLineEdit>("vinEdit")->isHidden() && discard()->isEnabled(); }
    QPushButton* save() const { return button(QStringLiteral("Save")); }
    QPushButton* discard() const { return button(QStringLiteral("Discard")); }
    // Types key by key as a user would, so validators, length limits and change signals all take
    // part; setText() would pass the validators by.
    void type(const char* field, const QString& text)
    {
        auto* edit = child<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    VehicleRig rig;
    QPointer<NewVehicleView> dialog;
};

TEST_F(NewVehicleViewTest, ShowsTheVinLockedAndItsModelYear)
{
    ASSERT_TRUE(rig.connect(kVin));
    open();
    const auto* vinLabel = child<QLabel>("vinLabel");
    EXPECT_EQ(vinLabel->text().toStdString(), kVin);
    EXPECT_FALSE(vinLabel->isHidden());
    EXPECT_TRUE(child<QLineEdit>("vinEdit")->isHidden()) << "the VIN comes from the car";
    // The VIN comes from the car, so it must be shown literally and never interpreted as markup.
    EXPECT_EQ(vinLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QLineEdit>("yearEdit")->text(), "2015");
    EXPECT_EQ(child<QLineEdit>("weightEdit")->text(), "1500");
    EXPECT_FALSE(save()->isEnabled()) << "no name or plate yet";
    EXPECT_TRUE(discard()->isEnabled());
    // Wider than its natural size, and never taller than a laptop's screen:
    // the form scrolls instead.
    EXPECT_GE(dialog->sizeHint().width(), static_cast<int>(dialog->QDialog::sizeHint().width() * 1.3));
    // Both hints are bounded, because a minimum height above the limit would force the window
    // taller whatever its preferred size.
    EXPECT_LE(dialog->sizeHint().height(), 640);
    EXPECT_LE(dialog->minimumSizeHint().height(), 640);
}

TEST_F(NewVehicleViewTest, WithoutVinSupportSavesAProfileWithoutVin)
{
    ASSERT_TRUE(rig.connect(""));
    open();
    const auto* vinLabel = child<QLabel>("vinLabel");
    // The row is locked although there is no VIN to show: the label simply stays empty and the
    // user is not asked to type one.
    EXPECT_TRUE(waitUntil([&] { return child<QLineEdit>("vinEdit")->isHidden(); }));
    EXPECT_EQ(vinLabel->text(), "");
    auto* year = child<QLineEdit>("yearEdit");
    EXPECT_EQ(year->text(), "");
    // With no VIN there is no year to derive from it, so this field has to stay open for typing.
    EXPECT_TRUE(year->isEnabled() && !year->isReadOnly());
    type("nameEdit", "Old van");
    type("plateEdit", "NV-1");
    type("yearEdit", "1999");
    ASSERT_TRUE(save()->isEnabled());
    QTest::mouseClick(save(), Qt::LeftButton);
    // Profiles are looked up by their license plate, which is why each test types one it can ask
    // for afterwards.
    const auto stored = rig.vehicles()->getVehicle("NV-1");
    EXPECT_EQ(stored->name(), "Old van");
    EXPECT_EQ(stored->vin(), "");
    EXPECT_EQ(stored->modelYear(), "1999");
}

TEST_F(NewVehicleViewTest, ImperialShowsPoundsAndStoresKilograms)
{
    rig.setImperial(true);
    ASSERT_TRUE(rig.connect(kVin));
    open();
    // 1500 kg are about 3306.9 lb, and the field shows the whole pounds. Saving still stores 1500
    // below, so showing pounds does not change the weight.
    EXPECT_EQ(child<QLineEdit>("weightEdit")->text(), "3306");
    type("nameEdit", "Truck");
    type("plateEdit", "TR-9");
    QTest::mouseClick(save(), Qt::LeftButton);
    const auto stored = rig.vehicles()->getVehicle("TR-9");
    EXPECT_EQ(stored->curbWeight(), 1500);
    EXPECT_EQ(stored->vin(), kVin);
    EXPECT_EQ(stored->modelYear(), "2015");
}

TEST_F(NewVehicleViewTest, ButtonsWaitForTheVinThenDiscardStoresNothing)
{
    ASSERT_TRUE(rig.connect(kVin));
    // Counted after connecting, so that events from the connection itself are left out of the
    // comparison at the end.
    const std::size_t eventsBefore = rig.events().size();
    rig.simulator()->setLatency("0902", 400);
    open(false);
    // A disabled Discard is the sign that the read has begun; only from then on do the checks
    // below say anything about the loading state.
    ASSERT_TRUE(waitUntil([&] { return !discard()->isEnabled(); }));
    EXPECT_FALSE(save()->isEnabled());
    // Typing while the read waits does not enable Save.
    type("nameEdit", "Fast");
    type("plateEdit", "F-1");
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(discard()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_EQ(child<QLabel>("vinLabel")->text().toStdString(), kVin);
    EXPECT_TRUE(save()->isEnabled()) << "the form was filled in while loading";
    EXPECT_EQ(child<QLineEdit>("nameEdit")->text(), "Fast") << "typed text stays";

    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QTest::mouseClick(discard(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(rig.vehicleIds().empty());
    EXPECT_EQ(rig.vehicles()->currentVehicleId(), "");
    EXPECT_EQ(rig.events().size(), eventsBefore) << "nothing selected";
}

TEST_F(NewVehicleViewTest, SaveFollowsNameAndPlate)
{
    ASSERT_TRUE(rig.connect(kVin));
    open();
    EXPECT_FALSE(save()->isEnabled());
    type("nameEdit", "Car");
    EXPECT_FALSE(save()->isEnabled());
    type("plateEdit", "P");
    EXPECT_TRUE(save()->isEnabled());
    child<QLineEdit>("plateEdit")->clear();
    EXPECT_FALSE(save()->isEnabled());
    type("plateEdit", "P");
    child<QLineEdit>("nameEdit")->clear();
    EXPECT_FALSE(save()->isEnabled());
}

TEST_F(NewVehicleViewTest, SaveStoresSelectsAndCloses)
{
    ASSERT_TRUE(rig.connect(kVin));
    // The second pass opens a new dialog and types the same plate, so it meets the profile stored
    // by the first.
    for (const char* name : {"First", "Second"}) {
        SCOPED_TRACE(name);
        open();
        type("nameEdit", name);
        type("plateEdit", "ABC-123");
        child<QLineEdit>("correctionEdit")->setText("1.2");
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        {
            // The second one replaces the first, once the user agreed.
            ModalAnswer answer(QMessageBox::Yes, 3000);
            // A message box would block inside this click, so the object that answers it has to
            // exist beforehand.
            QTest::mouseClick(save(), Qt::LeftButton);
            // The first pass finds no profile with this plate and must not ask; only the second
            // one does.
            EXPECT_EQ(answer.answered(), std::string(name) == "Second");
        }
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(rig.vehicleIds(), (std::vector<std::string>{"ABC-123"})) << "the same plate replaces";
        EXPECT_EQ(rig.vehicles()->currentVehicleId(), "ABC-123");
        const auto stored = rig.vehicles()->getVehicle("ABC-123");
        EXPECT_EQ(stored->name(), name);
        EXPECT_EQ(stored->vin(), kVin);
        EXPECT_FLOAT_EQ(stored->fuelCorrectionFactor(), 1.2f);
        EXPECT_FLOAT_EQ(rig.facade()->settings()->fuelCorrectionFactor(), 1.2f) << "applied to the library";
        settle();
        // Deferred deletions are sent explicitly, as ordinary event handling at this level may
        // leave them waiting. The pointer then has to be null before the next pass opens its
        // dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "deleted once finished";
    }
}

TEST_F(NewVehicleViewTest, AProfileWithTheSamePlateIsReplacedOnlyWhenTheUserAgrees)
{
    ASSERT_TRUE(rig.connect(kVin));
    auto kept = std::make_shared<VehicleDescriptor>("Old car", "ABC-123", "", "2010", "");
    kept->setSensors({{0x7E8, {obd::ParameterIdentifier::Id(12)}}});
    // Stored without being selected, so the current vehicle stays empty and a wrong selection by
    // the refused save would be noticed.
    rig.vehicles()->saveVehicle(kept, false);
    open();
    type("nameEdit", "New car");
    type("plateEdit", "ABC-123");
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    {
        ModalAnswer answer(QMessageBox::No);
        QTest::mouseClick(save(), Qt::LeftButton);
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.seen().icon, QMessageBox::Question);
        EXPECT_EQ(answer.seen().text, torvane::tr(TXT_License_plate_in_use).arg("ABC-123"));
        EXPECT_EQ(answer.seen().defaultButton, QMessageBox::No);
    }
    // Nothing replaced, the dialog still open for another plate.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog->isVisible());
    // Compares the pointers: the manager still holds the very same descriptor, sensors included,
    // not one rebuilt from the form.
    EXPECT_EQ(rig.vehicles()->getVehicle("ABC-123"), kept);
    EXPECT_EQ(rig.vehicles()->currentVehicleId(), "");
    type("plateEdit", "XYZ-9");
    // No answer is prepared, since a free plate must not raise the question. The spy has counted
    // since before the refused save, so one signal in total means that only this click closed the
    // dialog.
    QTest::mouseClick(save(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(rig.vehicleIds(), (std::vector<std::string>{"ABC-123", "XYZ-9"}));
}

TEST_F(NewVehicleViewTest, ClosingWhileTheVinIsReadIsClean)
{
    ASSERT_TRUE(rig.connect(kVin));
    rig.simulator()->setLatency("0902", 300);
    open(false);
    ASSERT_TRUE(waitUntil([&] { return !discard()->isEnabled(); }));
    // Rejecting emits finished, which schedules the deletion; the next line carries it out while
    // the read is still delayed by the simulator.
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The read ends on its own copies; its result goes nowhere.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_TRUE(rig.vehicleIds().empty());
}

} // namespace
} // namespace torvane
