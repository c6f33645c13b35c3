/*
 * Turns the library models into display records: std::string texts become QString, status numbers
 * become a translated text with an icon path, and test values get their unit label. Each builder
 * allocates its record first and returns it even for a null model, so the result is never null and
 * holds default fields or a placeholder text instead. The parameter builder runs the sensor
 * builder for its nested list, and the monitor builders draw on the caption, unit and status
 * helpers in the unnamed namespace. Nothing passes from one call to the next, so the order of
 * calls does not matter.
 */
#include "ui/records/itemviewmodelfactory.h"

#include "obd/framework/diagnosticmonitordatamodel.h"
#include "obd/framework/diagnostictestdatamodel.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/performancecounterdatamodel.h"
#include "obd/framework/testroutinedatamodel.h"
#include "obd/parameters/oxygensensormonitordatamodel.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/obdhelpers.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"

namespace torvane {

namespace {

// Copies of a QString share its buffer, so handing a path to every record duplicates no text.
const QString kIconReady = QStringLiteral(":/image/icon_ready.png");
const QString kIconNotReady = QStringLiteral(":/image/icon_not_ready.png");
const QString kIconDisabled = QStringLiteral(":/image/icon_disabled.png");

// Text and icon come out of the same switch, so a record cannot show the text of one status with
// the icon of another. Both are empty for an unknown status.
struct StatusText {
    QString text;
    QString icon;
};

// A library value with its unit label; "-" when the library gave none. A
// unit without label keeps the separating space.
QString valueWithUnit(const std::string& text, MeasurementUnit unit)
{
    // Tested before the unit is added, so a missing value shows a bare "-" and not a dash with a
    // unit behind it. "615" with the label "ms" gives "615 ms".
    if (text.empty())
        return QStringLiteral("-");
    return QString::fromStdString(text) + QLatin1Char(' ') + trUnit(static_cast<int>(unit));
}

// Id 5 gives "$05 - " followed by the description; an empty description leaves the separator at
// the end.
QString testCaption(uint8_t id, const std::string& description)
{
    return QString::fromStdString(tvn::OidToString(id)) + QStringLiteral(" - ") + QString::fromStdString(description);
}

// Status 3 has a text but no icon. A number outside 0 to 3 gives two empty strings, so the row
// stays blank rather than showing a wrong state.
StatusText readinessStatus(int status)
{
    switch (status) {
    case 0:
        return {tr(TXT_Complete), kIconReady};
    case 1:
        return {tr(TXT_Incomplete), kIconNotReady};
    case 2:
        return {tr(TXT_Disabled), kIconDisabled};
    case 3:
        return {tr(TXT_NA), QString()};
    default:
        return {};
    }
}

// The not-ready icon marks a failed test here, so a test that has not completed takes the disabled
// icon, unlike an incomplete readiness monitor.
StatusText diagnosticStatus(int status)
{
    switch (status) {
    case obd::DiagnosticTestDataModel::NotCompleted:
        return {tr(TXT_Not_completed), kIconDisabled};
    case obd::DiagnosticTestDataModel::Failed:
        return {tr(TXT_Failed), kIconNotReady};
    case obd::DiagnosticTestDataModel::Passed:
        return {tr(TXT_Passed), kIconReady};
    default:
        return {};
    }
}

} // namespace

std::shared_ptr<TroubleCodeItemViewModel> buildTroubleCodeItemViewModel(const std::shared_ptr<obd::DtcDataModel>& model)
{
    auto item = std::make_shared<TroubleCodeItemViewModel>();
    if (!model)
        return item;
    item->code = QString::fromStdString(model->code);
    item->description = QString::fromStdString(model->description);
    item->system = QString::fromStdString(model->system);
    item->manufacturer = QString::fromStdString(model->manufacturer);
    return item;
}

std::shared_ptr<SensorItemViewModel> buildSensorItemViewModel(const std::shared_ptr<tvn::SensorModel>& model)
{
    auto item = std::make_shared<SensorItemViewModel>();
    // Without a model the uid stays 0 and the name empty; only the value gets a placeholder, the
    // same one as for a sensor without a reading.
    if (!model) {
        item->value = QStringLiteral("--");
        return item;
    }
    item->uid = model->uid;
    item->name = QString::fromStdString(model->description);
    // A reading whose current text is empty gives an empty value, not "--": the placeholder
    // depends on the reading being there, not on its text.
    if (const auto& value = model->value) {
        item->value = QString::fromStdString(value->current);
        item->minimum = QString::fromStdString(value->minimum);
        item->average = QString::fromStdString(value->average);
        item->maximum = QString::fromStdString(value->maximum);
    } else {
        item->value = QStringLiteral("--");
    }
    return item;
}

std::shared_ptr<ParameterItemViewModel> buildParameterItemViewModel(const std::shared_ptr<tvn::ParameterModel>& model,
                                                                    bool supported)
{
    auto item = std::make_shared<ParameterItemViewModel>();
    // Set ahead of the null check so that the caller's answer survives a missing model.
    item->supported = supported;
    if (!model)
        return item;
    item->id = model->pid;
    item->identifier = QString::fromStdString(obd::ParameterIdentifier(model->pid).toString());
    item->name = QString::fromStdString(model->name);
    item->sensors.reserve(static_cast<qsizetype>(model->sensors.size()));
    // A null sensor is not skipped: the sensor builder returns a "--" record for it, so the list
    // keeps the length and order of the model's sensors.
    for (const auto& sensor : model->sensors)
        item->sensors.append(buildSensorItemViewModel(sensor));
    return item;
}

std::shared_ptr<ReadinessMonitorItemViewModel>
buildReadinessMonitorItemViewModel(const std::string& name, int sinceResetStatus, int thisCycleStatus)
{
    auto item = std::make_shared<ReadinessMonitorItemViewModel>();
    // Support is judged by the since-reset status alone. With 0 and 3 the record is supported,
    // reads complete with the ready icon since the reset, and not applicable without an icon for
    // this cycle.
    item->supported = sinceResetStatus != 3;
    item->name = QString::fromStdString(name);
    StatusText sinceReset = readinessStatus(sinceResetStatus);
    // The two members are moved out one by one; the local is not read again afterwards.
    item->sinceResetStatus = std::move(sinceReset.text);
    item->sinceResetIcon = std::move(sinceReset.icon);
    StatusText thisCycle = readinessStatus(thisCycleStatus);
    item->thisCycleStatus = std::move(thisCycle.text);
    item->thisCycleIcon = std::move(thisCycle.icon);
    return item;
}

std::shared_ptr<DiagnosticMonitorItemViewModel>
buildDiagnosticMonitorItemViewModel(const std::shared_ptr<obd::DiagnosticMonitorDataModel>& model)
{
    auto item = std::make_shared<DiagnosticMonitorItemViewModel>();
    if (!model)
        return item;
    item->name = QString::fromStdString(model->name);
    // An upper bound only: null tests are left out below, so the list may end up shorter than the
    // model's.
    item->items.reserve(static_cast<qsizetype>(model->tests.size()));
    for (const auto& test : model->tests) {
        if (!test)
            continue;
        auto row = std::make_shared<DiagnosticMonitorItemViewModel::Item>();
        row->test = testCaption(static_cast<uint8_t>(test->id), test->description);
        StatusText status = diagnosticStatus(test->status);
        row->status = std::move(status.text);
        // The value and both limits share the test's unit, but each is checked for emptiness by
        // itself. A test without an upper limit shows "-" there and keeps its value and minimum.
        row->value = valueWithUnit(test->value, test->unit);
        row->minimum = valueWithUnit(test->minimum, test->unit);
        row->maximum = valueWithUnit(test->maximum, test->unit);
        row->icon = std::move(status.icon);
        item->items.append(std::move(row));
    }
    return item;
}

std::shared_ptr<PerformanceTrackingItemViewModel>
buildPerformanceTrackingItemViewModel(const std::shared_ptr<obd::PerformanceCounterDataModel>& model)
{
    auto item = std::make_shared<PerformanceTrackingItemViewModel>();
    if (!model)
        return item;
    item->name = QString::fromStdString(model->name);
    item->value = QString::fromStdString(model->value);
    return item;
}

std::shared_ptr<ServiceRoutineItemViewModel>
buildServiceRoutineItemViewModel(const std::shared_ptr<obd::TestRoutineDataModel>& model)
{
    auto item = std::make_shared<ServiceRoutineItemViewModel>();
    if (!model) {
        item->result = tr(TXT_Unknown);
        return item;
    }
    item->id = model->id;
    item->name = QString::fromStdString(model->name);
    item->description = QString::fromStdString(model->description);
    // Only a failure carries the reason text: result 1 with the text "busy" reads "Failed: busy"
    // in English. Any number other than 0 and 1 reads the same as a missing model.
    switch (model->result) {
    case 0:
        item->result = tr(TXT_Acknowledged);
        break;
    case 1:
        item->result = tr(TXT_Failed) + QStringLiteral(": ") + QString::fromStdString(model->nackText);
        break;
    default:
        item->result = tr(TXT_Unknown);
        break;
    }
    return item;
}

std::shared_ptr<OxygenSensorMonitorItemViewModel>
buildOxygenSensorMonitorItemViewModel(const std::shared_ptr<obd::OxygenSensorMonitorDataModel>& model)
{
    auto item = std::make_shared<OxygenSensorMonitorItemViewModel>();
    if (!model)
        return item;
    item->test = testCaption(model->tid, model->description);
    item->value = valueWithUnit(model->value, model->unit);
    item->minimum = valueWithUnit(model->minimum, model->unit);
    item->maximum = valueWithUnit(model->maximum, model->unit);
    // These numbers are not those of diagnosticStatus: 0 already means passed here, so that helper
    // cannot be reused. Any other status leaves text and icon empty while value and limits still
    // show.
    switch (model->status) {
    case 0:
        item->status = tr(TXT_Passed);
        item->icon = kIconReady;
        break;
    case 1:
        item->status = tr(TXT_Failed);
        item->icon = kIconNotReady;
        break;
    default:
        break;
    }
    return item;
}

// Both texts arrive finished and are taken over unchanged, empty ones included.
std::shared_ptr<InfoItemViewModel> buildInfoItemViewModel(const QString& name, const QString& value)
{
    auto item = std::make_shared<InfoItemViewModel>();
    item->name = name;
    item->value = value;
    return item;
}

} // namespace torvane
