// The vehicle profiles dialog over the real vehicle manager: the list and the
// form, Save (what the form does not show stays with the profile, untouched
// decimals keep their exact value), Remove, and the weight in pounds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <string>
#include <vector>

#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehiclesettingsview.h"
#include "services/constants.h"
#include "showntooltip.h"
#include "ui/widgets/elidinglabel.h"
#include "vehiclerig.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::settle;
using test::VehicleRig;

// Builds a profile whose VIN follows from the plate: "AB-1" gives "VINAB-1". The defaults let a
// test name just the values it is about.
std::shared_ptr<VehicleDescriptor> car(const std::string& name, const std::string& plate, float factor = 1.0f,
                                       float displacement = 2.0f, int weight = 1500)
{
    return std::make_shared<VehicleDescriptor>(name, plate, "VIN" + plate, "2011", "", 1, factor, 80, displacement,
                                               weight);
}

// Each test opens the dialog over its own rig and finds the widgets by object name or button text.
// The dialog has no parent here, so the fixture deletes it, unless it has already gone after
// finishing and the QPointer is null.
class VehicleSettingsViewTest : public ::testing::Test {
protected:
    ~VehicleSettingsViewTest() override { delete dialog; }

    // Overwrites the pointer without deleting what it held. A test that opens the dialog twice has
    // to delete the first one itself.
    void open(VehicleRig& rig)
    {
        dialog = new VehicleSettingsView(rig.controller(), nullptr);
        QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater);
        dialog->show();
        settle();
    }
    QComboBox* combo() const { return dialog->findChild<QComboBox*>(QStringLiteral("vehicleCombo")); }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < combo()->count(); ++i)
            texts << combo()->itemText(i);
        return texts;
    }
    // Reads a line edit of that name if there is one, otherwise a label. The label is not checked
    // for null, so the name must belong to one of the two.
    QString field(const char* name) const
    {
        if (auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name)))
            return edit->text();
        return dialog->findChild<QLabel*>(QLatin1String(name))->text();
    }
    // Types the text key by key, so the field's input limits apply as they would for a user. With
    // an empty text only the clear() has an effect.
    void setField(const char* name, const QString& text)
    {
        auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name));
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Hidden buttons are found too, which lets tests ask for isVisible(). The result is null when
    // no button has exactly this text.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    QPointer<VehicleSettingsView> dialog;
};

TEST_F(VehicleSettingsViewTest, WithoutProfilesTheFormIsEmptyAndNothingCanBeSaved)
{
    VehicleRig rig;
    open(rig);
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_EQ(field("nameEdit"), "");
    EXPECT_EQ(field("plateLabel"), "");
    // Opened without profiles, the form shows a weight of 1500. After the last profile is removed
    // from an open dialog, the same field is blank, as a later test expects.
    EXPECT_EQ(field("weightEdit"), "1500");
    EXPECT_FALSE(button("Save")->isEnabled());
    EXPECT_FALSE(button("Remove")->isEnabled());
    EXPECT_TRUE(button("Close")->isEnabled());
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QTest::mouseClick(button("Close"), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(VehicleSettingsViewTest, WithoutProfilesItOffersToCreateOne)
{
    VehicleRig rig;
    open(rig);
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("emptyNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(combo()->isVisible());
    QPushButton* create = button("Create a new profile");
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isVisible());

    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    QPointer<NewVehicleView> created;
    // The settings dialog was opened without a parent, so the new dialog is looked for among the
    // top-level windows instead of below a main window.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<NewVehicleView*>(window))
            created = form;
    ASSERT_FALSE(created.isNull());
    EXPECT_TRUE(created->isVisible());
    created->reject();
    // Closing the form only posts its deletion; it has to be delivered here before the pointer can
    // be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(created.isNull());
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(VehicleSettingsViewTest, RemovingTheLastProfileOffersToCreateOneAndSaveWaitsForAName)
{
    VehicleRig rig({car("One", "A-1")});
    open(rig);
    // The button exists from the start and is merely hidden while there are profiles, so this
    // finds it and does not dereference null.
    EXPECT_FALSE(button("Create a new profile")->isVisible());
    setField("nameEdit", "");
    EXPECT_FALSE(button("Save")->isEnabled()) << "a profile needs its name";
    setField("nameEdit", "Uno");
    EXPECT_TRUE(button("Save")->isEnabled());
    QTest::mouseClick(button("Remove"), Qt::LeftButton);
    EXPECT_TRUE(button("Create a new profile")->isVisible());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("emptyNote"))->isVisible());
}

TEST_F(VehicleSettingsViewTest, ShowsTheFirstProfileWithPlateAndVinLocked)
{
    // The second profile has markup in its plate and VIN, to show that both appear literally.
    VehicleRig rig(
        {car("Red car", "AB-1"), std::make_shared<VehicleDescriptor>("Odd", "<b>X</b>", "<i>VIN</i>", "", "")});
    open(rig);
    EXPECT_EQ(entries(), (QStringList{"Red car (AB-1)", "Odd (<b>X</b>)"}));
    EXPECT_EQ(field("nameEdit"), "Red car");
    EXPECT_EQ(field("plateLabel"), "AB-1");
    // The line edits for plate and VIN exist but are hidden for a saved profile; the labels show
    // the values instead.
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("plateEdit")->isHidden());
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("vinEdit")->isHidden());
    EXPECT_EQ(field("vinLabel"), "VINAB-1");
    EXPECT_EQ(field("yearEdit"), "2011");
    EXPECT_TRUE(button("Save")->isEnabled());
    EXPECT_TRUE(button("Remove")->isEnabled());
    combo()->setCurrentIndex(1);
    EXPECT_EQ(field("vinLabel"), "<i>VIN</i>");
    // text() returns the same string whether or not the label renders it as markup, so the check
    // above cannot tell the two apart. Only the text format shows that "<i>VIN</i>" is displayed
    // as written.
    EXPECT_EQ(dialog->findChild<QLabel*>("vinLabel")->textFormat(), Qt::PlainText);
}

// A plate and a VIN as long as the fields take: the dialog keeps the size a
// short profile gives it, each value fits its row (cut, whole in its tool
// tip), and nothing of the form lies past its right edge.
TEST_F(VehicleSettingsViewTest, ALongPlateAndVinFitTheDialog)
{
    // The width with a short plate is the yardstick for the long one below.
    int shortWidth = 0;
    {
        VehicleRig rig({car("Car", "AB-1")});
        open(rig);
        shortWidth = dialog->width();
        // Deleted while its rig still exists, and before the next open() overwrites the pointer.
        delete dialog;
    }
    // One letter repeated kMaxNameLength times gives the longest text without a space where a line
    // could break.
    const QString plate(kMaxNameLength, QLatin1Char('P'));
    const QString vin(kMaxNameLength, QLatin1Char('V'));
    VehicleRig rig({std::make_shared<VehicleDescriptor>("Car", plate.toStdString(), vin.toStdString(), "", "")});
    open(rig);
    EXPECT_EQ(dialog->width(), shortWidth);
    const QWidget* viewport = dialog->findChild<QScrollArea*>(QStringLiteral("profileFormScroll"))->viewport();
    for (const auto& [name, text] : {std::pair{"plateLabel", plate}, std::pair{"vinLabel", vin}}) {
        SCOPED_TRACE(name);
        auto* label = dialog->findChild<ElidingLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        // U+2026 is the ellipsis. text() keeps the whole value while shownText() is what fits the
        // row, so the value was cut for display only.
        EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
        const test::ShownToolTip tip = test::showToolTip(label);
        EXPECT_EQ(tip.text, text);
        EXPECT_TRUE(tip.withinScreen()) << tip.geometry.width() << " px wide";
        // Maps the label's right edge into the viewport. A label starting at 120 with a width of
        // 200 would end at 320 and fail in a viewport 300 wide.
        EXPECT_LE(label->mapTo(viewport, QPoint(label->width(), 0)).x(), viewport->width());
    }
    // The combo box is measured against the dialog itself, not the scroll area's viewport used for
    // the labels.
    EXPECT_LE(combo()->mapTo(dialog, QPoint(combo()->width(), 0)).x(), dialog->width());
    const test::ShownToolTip tip = test::showToolTip(combo());
    EXPECT_EQ(tip.text, combo()->currentText());
    EXPECT_TRUE(tip.withinScreen()) << tip.geometry.width() << " px wide";
}

TEST_F(VehicleSettingsViewTest, RemovingShowsTheNextProfileAndTheLastOneDisablesTheButtons)
{
    VehicleRig rig({car("One", "A-1"), car("Two", "B-2"), car("Three", "C-3")});
    // Makes the profile about to be removed the current one, so that the removal also has to clear
    // the manager's selection.
    rig.vehicles()->selectVehicle("B-2");
    open(rig);
    combo()->setCurrentIndex(1);
    QTest::mouseClick(button("Remove"), Qt::LeftButton);
    EXPECT_EQ(entries(), (QStringList{"One (A-1)", "Three (C-3)"}));
    // Row 1 of three goes and the row below moves up, so the index stays 1 but now means "Three".
    EXPECT_EQ(combo()->currentIndex(), 1);
    EXPECT_EQ(field("nameEdit"), "Three");
    EXPECT_EQ(field("plateLabel"), "C-3");
    EXPECT_EQ(rig.vehicleIds(), (std::vector<std::string>{"A-1", "C-3"}));
    EXPECT_EQ(rig.vehicles()->currentVehicleId(), "") << "the current one went";

    // "Three" is now the last row and nothing can move up, so the selection falls back to row 0,
    // "One".
    QTest::mouseClick(button("Remove"), Qt::LeftButton);
    EXPECT_EQ(field("nameEdit"), "One");
    EXPECT_TRUE(button("Save")->isEnabled());
    QTest::mouseClick(button("Remove"), Qt::LeftButton);
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_TRUE(rig.vehicleIds().empty());
    // The line edits and the labels must all be blank, or values of the removed profile would
    // remain on show.
    for (const char* name : {"nameEdit", "plateLabel", "vinLabel", "yearEdit", "correctionEdit", "efficiencyEdit",
                             "displacementEdit", "weightEdit"})
        EXPECT_EQ(field(name), "") << name;
    EXPECT_FALSE(button("Save")->isEnabled());
    EXPECT_FALSE(button("Remove")->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(VehicleSettingsViewTest, SavingKeepsWhatTheFormDoesNotShow)
{
    auto red = car("Red car", "AB-1");
    // None of these values has a field in the form. The graph and the grid use different keys and
    // numbers, so mixing them up would fail the checks below.
    red->setLastConnected(obd::CDateTime(2024, 5, 6, 7, 8, 9));
    red->setSensors({{0x7E8, {obd::ParameterIdentifier::Id(12), obd::ParameterIdentifier::Id(13)}}});
    red->setGraph({{0x7E8, {120}}});
    red->setGraphGrid({{0x7E9, {130, 50}}});
    VehicleRig rig({red, car("Blue car", "CD-2")});
    open(rig);
    setField("nameEdit", "Maroon car");
    setField("efficiencyEdit", "91");
    QTest::mouseClick(button("Save"), Qt::LeftButton);

    EXPECT_EQ(entries(), (QStringList{"Maroon car (AB-1)", "Blue car (CD-2)"})) << "the list keeps its order";
    // The two orders differ after a save. The manager drops AB-1 from the front and holds it at
    // the end, while the combo box keeps its rows so that the entry does not jump under the user.
    EXPECT_EQ(rig.vehicleIds(), (std::vector<std::string>{"CD-2", "AB-1"})) << "saved last";
    const auto saved = rig.vehicles()->getVehicle("AB-1");
    // The save replaces the record instead of changing it. That leaves red with its original
    // values to compare against, and means the profile has to be fetched again after each save.
    EXPECT_NE(saved, red) << "a new record";
    EXPECT_EQ(saved->name(), "Maroon car");
    EXPECT_EQ(saved->vin(), "VINAB-1");
    EXPECT_EQ(saved->volumetricEfficiency(), 91);
    EXPECT_EQ(saved->fuelType(), 1);
    EXPECT_EQ(saved->lastConnected().toSeconds(), red->lastConnected().toSeconds());
    VehicleDescriptor::SensorMap sensors;
    saved->sensors(sensors);
    EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{
                           {0x7E8, {obd::ParameterIdentifier::Id(12), obd::ParameterIdentifier::Id(13)}}}));
    VehicleDescriptor::UidMap graph;
    saved->graph(graph);
    EXPECT_EQ(graph, (VehicleDescriptor::UidMap{{0x7E8, {120}}}));
    // The map still holds the 0x7E8 entry from graph(), so the comparison also needs graphGrid()
    // to replace the contents and not add to them.
    saved->graphGrid(graph);
    EXPECT_EQ(graph, (VehicleDescriptor::UidMap{{0x7E9, {130, 50}}}));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";

    // Saved twice: the second save starts from the first one's record.
    setField("nameEdit", "Crimson car");
    QTest::mouseClick(button("Save"), Qt::LeftButton);
    EXPECT_EQ(rig.vehicles()->getVehicle("AB-1")->lastConnected().toSeconds(), red->lastConnected().toSeconds());
}

TEST_F(VehicleSettingsViewTest, UntouchedValuesSurviveTheRoundTrip)
{
    // A null text leaves that field untouched. The two floats are the values expected in the saved
    // profile, not what is typed.
    struct Case {
        const char* what;
        bool imperial;
        const char* factorText;
        const char* displacementText;
        float factor;
        float displacement;
    };
    for (const Case& c : {Case{"metric, untouched", false, nullptr, nullptr, 2.05f, 2.09f},
                          Case{"imperial, untouched", true, nullptr, nullptr, 2.05f, 2.09f},
                          Case{"edited", false, "1.3", "1.6", 1.3f, 1.6f}}) {
        SCOPED_TRACE(c.what);
        VehicleRig rig({car("Car", "W-1", 2.05f, 2.09f, 1500)});
        rig.setImperial(c.imperial);
        open(rig);
        // 1500 kg is about 3306.9 lb, shown without its fraction as 3306. Converted back that is
        // about 1499.6 kg, so a save that trusted the text could end at 1499, while the check
        // below demands 1500.
        EXPECT_EQ(field("weightEdit"), c.imperial ? "3306" : "1500");
        // The float nearest to 2.05 lies slightly below it and is shown as 2.0, while 2.09 becomes
        // 2.1. Saving these texts would change both values, so an untouched field must not be read
        // back.
        EXPECT_EQ(field("correctionEdit"), "2.0") << "one decimal, as the form shows it";
        EXPECT_EQ(field("displacementEdit"), "2.1");
        if (c.factorText)
            setField("correctionEdit", c.factorText);
        if (c.displacementText)
            setField("displacementEdit", c.displacementText);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        const auto saved = rig.vehicles()->getVehicle("W-1");
        EXPECT_EQ(saved->curbWeight(), 1500);
        // EXPECT_FLOAT_EQ allows only a few units in the last place, so the displayed 2.0 would
        // not pass for 2.05.
        EXPECT_FLOAT_EQ(saved->fuelCorrectionFactor(), c.factor);
        EXPECT_FLOAT_EQ(saved->engineDisplacement(), c.displacement);
        // Each round has its own rig, so the dialog must go before that rig does and before the
        // next open().
        delete dialog;
    }
}

} // namespace
} // namespace torvane
