// The selection widget's signals and the builders of its entries.
#include <QComboBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "ui/widgets/selectionitemviewmodel.h"
#include "ui/widgets/selectionwidget.h"

namespace torvane {
namespace {

// Tests how the selection widget turns lists of parameters and sensors into combo box entries and
// id signals. The first test checks the entry texts built from models; the later ones feed plain
// id and text pairs straight to the widget. Parameters go in first and sensors second, since the
// sensors belong to the parameter currently selected. Signal spies record the ids reported on the
// way, with -1 standing for the blank entry.
std::shared_ptr<tvn::SensorModel> sensor(int uid, const char* description, MeasurementUnit unit)
{
    return std::make_shared<tvn::SensorModel>(uid, description, unit, nullptr, nullptr);
}

// Three shapes decide the parameter's text: one sensor with a unit gets the suffix, two sensors
// with different units get none, and one sensor with UNIT_NONE gets none. A sensor's own entry
// depends on its unit alone.
TEST(SelectionItems, UnitSuffixOnlyForASingleSensorWithAUnit)
{
    const auto speed = std::make_shared<tvn::ParameterModel>(obd::ParameterIdentifier::Id(0x0D), "Vehicle Speed",
                                                             std::vector{sensor(130, "Vehicle Speed", UNIT_KMH)});
    const auto oxygen = std::make_shared<tvn::ParameterModel>(
        obd::ParameterIdentifier::Id(0x14), "Oxygen Sensor 1",
        std::vector{sensor(200, "Voltage", UNIT_VOLT), sensor(201, "Fuel Trim", UNIT_PERCENT)});
    const auto status = std::make_shared<tvn::ParameterModel>(obd::ParameterIdentifier::Id(0x01), "Monitor Status",
                                                              std::vector{sensor(10, "MIL", UNIT_NONE)});

    const auto speedItem = buildParameterSelectionItemViewModel(speed);
    EXPECT_EQ(speedItem->id, 0x0D);
    EXPECT_EQ(speedItem->text, QStringLiteral("Vehicle Speed [km/h]"));
    EXPECT_EQ(buildParameterSelectionItemViewModel(oxygen)->text, QStringLiteral("Oxygen Sensor 1"));
    EXPECT_EQ(buildParameterSelectionItemViewModel(status)->text, QStringLiteral("Monitor Status"));

    const auto voltage = buildSensorSelectionItemViewModel(oxygen->sensors[0]);
    EXPECT_EQ(voltage->id, 200);
    EXPECT_EQ(voltage->text, QStringLiteral("Voltage [V]"));
    EXPECT_EQ(buildSensorSelectionItemViewModel(status->sensors[0])->text, QStringLiteral("MIL"));
    // The suffix carries its own leading space, so it can be appended to a name directly.
    EXPECT_EQ(unitSuffix(UNIT_DEGREE), QStringLiteral(" [°]"));
}

SelectionItems items(std::initializer_list<int> ids)
{
    SelectionItems list;
    for (const int id : ids)
        list.append(std::make_shared<SelectionItemViewModel>(id, QStringLiteral("item %1").arg(id)));
    return list;
}

// GoogleTest builds a new fixture for each test, so state carries over only within one test body.
// The widget is declared before the spies because they connect to it while being constructed.
class SelectionWidgetTest : public ::testing::Test {
protected:
    // Both boxes are found by position, so this relies on the parameter box coming before the
    // sensor box among the widget's children.
    QComboBox* parameterBox() { return widget.findChildren<QComboBox*>().at(0); }
    QComboBox* sensorBox() { return widget.findChildren<QComboBox*>().at(1); }
    QList<int> emitted(const QSignalSpy& spy)
    {
        QList<int> values;
        for (const QList<QVariant>& call : spy)
            values.append(call.at(0).toInt());
        return values;
    }

    SelectionWidget widget{nullptr};
    QSignalSpy parameters{&widget, &SelectionWidget::parameterSelectionChanged};
    QSignalSpy sensors{&widget, &SelectionWidget::sensorSelectionChanged};
};

TEST_F(SelectionWidgetTest, SignalsOfTheFillingCalls)
{
    struct Case {
        const char* what;
        SelectionItems parameterItems;
        int selectedPid;
        SelectionItems sensorItems;
        int selectedUid;
        // An index in the box, not an id: the blank entry takes index 0, so 13 in {12, 13, 14} is
        // at 2.
        int currentParameter;
        QList<int> parameterSignals;
        QList<int> sensorSignals;
        bool sensorBoxShown;
    };
    // Filling the sensors reports the first one, then the selected one if it differs: selecting
    // 202 gives {200, 202}, while 200 or the unmatched 999 gives just {200}. An unmatched
    // parameter reports nothing and leaves the blank entry current.
    const Case cases[] = {
        {"second parameter selected", items({12, 13, 14}), 13, {}, 0, 2, {13}, {}, false},
        {"no parameter matches", items({12, 13, 14}), 99, {}, 0, 0, {}, {}, false},
        {"last of equal ids counts", items({12, 13, 13}), 13, {}, 0, 3, {13}, {}, false},
        {"one sensor", items({20}), 20, items({200}), 200, 1, {20}, {200}, false},
        {"third of three sensors", items({20}), 20, items({200, 201, 202}), 202, 1, {20}, {200, 202}, true},
        {"first of three sensors", items({20}), 20, items({200, 201, 202}), 200, 1, {20}, {200}, true},
        {"no sensor matches", items({20}), 20, items({200, 201}), 999, 1, {20}, {200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The widget is cleared before the spies, so that signals from emptying the boxes don't
        // count towards this case.
        widget.clear();
        parameters.clear();
        sensors.clear();
        widget.setParameters(c.parameterItems, c.selectedPid);
        // An empty list is not passed on, because setSensors would then drop the selected
        // parameter and change the count checked below.
        if (!c.sensorItems.isEmpty())
            widget.setSensors(c.sensorItems, c.selectedUid);
        EXPECT_EQ(parameterBox()->count(), c.parameterItems.size() + 1);
        EXPECT_EQ(parameterBox()->itemText(0), QStringLiteral(" "));
        EXPECT_EQ(parameterBox()->itemData(0).toInt(), -1);
        EXPECT_EQ(parameterBox()->currentIndex(), c.currentParameter);
        EXPECT_EQ(emitted(parameters), c.parameterSignals);
        EXPECT_EQ(emitted(sensors), c.sensorSignals);
        // The widget is never shown here, so isVisible() would be false in every case; isHidden()
        // tells whether the box itself was hidden.
        EXPECT_EQ(!sensorBox()->isHidden(), c.sensorBoxShown);
    }
}

// The box starts as blank, 12, 13 with 13 current. The first empty sensor list removes 13 and
// reports 12; the second removes 12 and reports the blank entry's -1.
TEST_F(SelectionWidgetTest, ParameterWithoutSensorsIsDroppedAndItsNeighbourReported)
{
    widget.setParameters(items({12, 13}), 13);
    parameters.clear();
    widget.setSensors({}, 0);
    EXPECT_EQ(parameterBox()->count(), 2);
    EXPECT_EQ(emitted(parameters), QList<int>{12});

    widget.setSensors({}, 0);
    // The spy was not cleared, so 12 is still in the list. The extra parentheses keep the macro
    // from splitting the braces at the comma.
    EXPECT_EQ(emitted(parameters), (QList<int>{12, -1}));
    EXPECT_TRUE(emitted(sensors).isEmpty());
}

TEST_F(SelectionWidgetTest, UserPickingTheBlankEntryReportsMinusOne)
{
    widget.setParameters(items({12, 13}), 13);
    parameters.clear();
    parameterBox()->setCurrentIndex(0);
    EXPECT_EQ(emitted(parameters), QList<int>{-1});
}

TEST(SelectionWidget, RefillingKeepsTheBoxsOtherConnections)
{
    // The style engine, among others, watches the box; only the widget's
    // own connection is cut while the box refills.
    int outsideCalls = 0;
    // Declared outside the block because the box sets it while being destroyed at the block's end.
    bool destroyedSeen = false;
    {
        SelectionWidget widget(nullptr);
        QSignalSpy parameters(&widget, &SelectionWidget::parameterSelectionChanged);
        auto* box = widget.findChild<QComboBox*>();
        QObject context;
        QObject::connect(box, &QComboBox::currentIndexChanged, &context, [&] { ++outsideCalls; });
        widget.setParameters(items({12, 13}), 13);
        // No item has id 0, so the blank entry stays current and choosing index 1 below is a real
        // change that reports 14.
        widget.setParameters(items({14}), 0);
        EXPECT_GT(outsideCalls, 0);
        parameters.clear();
        box->setCurrentIndex(1);
        ASSERT_EQ(parameters.count(), 1);
        EXPECT_EQ(parameters.at(0).at(0).toInt(), 14);
        QObject::connect(box, &QObject::destroyed, [&] { destroyedSeen = true; });
    }
    EXPECT_TRUE(destroyedSeen);
}

TEST_F(SelectionWidgetTest, ClearAndEnable)
{
    widget.setParameters(items({20}), 20);
    widget.setSensors(items({200, 201}), 201);
    widget.setSelectionEnabled(false);
    EXPECT_FALSE(parameterBox()->isEnabled());
    EXPECT_FALSE(sensorBox()->isEnabled());
    // Clearing removes the blank entry too, so both counts fall to 0 until the next filling.
    widget.clear();
    EXPECT_EQ(parameterBox()->count(), 0);
    EXPECT_EQ(sensorBox()->count(), 0);
    EXPECT_TRUE(sensorBox()->isHidden());
}

} // namespace
} // namespace torvane
