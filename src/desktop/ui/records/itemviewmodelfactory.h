#pragma once

// The display records of the diagnostic, live-data and vehicle pages and the
// builders that make them from the libraries' data models. Every field is a
// finished display text, an icon resource path or a plain number; a record is
// never changed once built and is shared by std::shared_ptr.
//
// The builders are pure: they read only their arguments and the loaded text
// tables (tr, trUnit), keep no state and take no lock, so any thread may call
// them, several at once. None fails for any input.

#include <QList>
#include <QString>

#include <memory>
#include <string>

#include "obd/framework/parameteridentifier.h"

namespace obd {
struct DtcDataModel;
struct DiagnosticMonitorDataModel;
struct PerformanceCounterDataModel;
struct TestRoutineDataModel;
struct OxygenSensorMonitorDataModel;
} // namespace obd

namespace tvn {
struct SensorModel;
struct ParameterModel;
} // namespace tvn

namespace torvane {

// One trouble code.
struct TroubleCodeItemViewModel {
    QString code;
    QString description;
    QString system;
    QString manufacturer;
};

// One sensor of a parameter. The value texts carry their unit label; without
// a reading the value is "--" and the statistics are empty.
struct SensorItemViewModel {
    int uid = 0;
    QString name;
    QString value;
    QString minimum;
    QString average;
    QString maximum;
};

// One parameter with its sensors in display order.
struct ParameterItemViewModel {
    obd::ParameterIdentifier::Id id{};
    QString identifier; // "$0C"
    QString name;
    QList<std::shared_ptr<SensorItemViewModel>> sensors;
    bool supported = false;
};

// One readiness monitor: the status since the codes were cleared and the
// status of this driving cycle.
struct ReadinessMonitorItemViewModel {
    bool supported = false;
    QString name;
    QString sinceResetStatus;
    QString sinceResetIcon;
    QString thisCycleStatus;
    QString thisCycleIcon;
};

// One on-board monitor with its tests.
struct DiagnosticMonitorItemViewModel {
    struct Item {
        QString test; // "$05 - description"
        QString status;
        QString value;
        QString minimum;
        QString maximum;
        QString icon;
    };

    QString name;
    QList<std::shared_ptr<Item>> items;
};

// One in-use performance counter.
struct PerformanceTrackingItemViewModel {
    QString name;
    QString value;
};

// One on-board test routine with the result of its last run.
struct ServiceRoutineItemViewModel {
    int id = 0;
    QString name;
    QString description;
    QString result;
};

// One oxygen-sensor test result; the status follows the limits.
struct OxygenSensorMonitorItemViewModel {
    QString test;
    QString value;
    QString minimum;
    QString maximum;
    QString status;
    QString icon;
};

// One row of vehicle information.
struct InfoItemViewModel {
    QString name;
    QString value;
};

std::shared_ptr<TroubleCodeItemViewModel>
buildTroubleCodeItemViewModel(const std::shared_ptr<obd::DtcDataModel>& model);
std::shared_ptr<SensorItemViewModel> buildSensorItemViewModel(const std::shared_ptr<tvn::SensorModel>& model);
std::shared_ptr<ParameterItemViewModel> buildParameterItemViewModel(const std::shared_ptr<tvn::ParameterModel>& model,
                                                                    bool supported);
// The caller pairs the two lists by monitor name and passes 3 (not
// applicable) for a monitor that the this-cycle list lacks.
std::shared_ptr<ReadinessMonitorItemViewModel>
buildReadinessMonitorItemViewModel(const std::string& name, int sinceResetStatus, int thisCycleStatus);
std::shared_ptr<DiagnosticMonitorItemViewModel>
buildDiagnosticMonitorItemViewModel(const std::shared_ptr<obd::DiagnosticMonitorDataModel>& model);
std::shared_ptr<PerformanceTrackingItemViewModel>
buildPerformanceTrackingItemViewModel(const std::shared_ptr<obd::PerformanceCounterDataModel>& model);
std::shared_ptr<ServiceRoutineItemViewModel>
buildServiceRoutineItemViewModel(const std::shared_ptr<obd::TestRoutineDataModel>& model);
std::shared_ptr<OxygenSensorMonitorItemViewModel>
buildOxygenSensorMonitorItemViewModel(const std::shared_ptr<obd::OxygenSensorMonitorDataModel>& model);
std::shared_ptr<InfoItemViewModel> buildInfoItemViewModel(const QString& name, const QString& value);

} // namespace torvane
