#pragma once

// Stand-ins for the diagnostics tab's views that come later (see PlaceholderView); each
// view's own work removes its entry here.

#include <QString>

#include "ui/widgets/placeholderview.h"

namespace torvane {

class IApplicationController;

class OxygenSensorView : public PlaceholderView {
    Q_OBJECT
public:
    OxygenSensorView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("OxygenSensorView"), parent)
    {
    }
};

class DiagnosticMonitorView : public PlaceholderView {
    Q_OBJECT
public:
    DiagnosticMonitorView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("DiagnosticMonitorView"), parent)
    {
    }
};

class PerformanceTrackingView : public PlaceholderView {
    Q_OBJECT
public:
    PerformanceTrackingView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("PerformanceTrackingView"), parent)
    {
    }
};

class ServiceRoutinesView : public PlaceholderView {
    Q_OBJECT
public:
    ServiceRoutinesView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("ServiceRoutinesView"), parent)
    {
    }
};

} // namespace torvane
