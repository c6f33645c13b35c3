#pragma once

// Stand-ins for the diagnostics tab's views that come later (see PlaceholderView); each
// view's own work removes its entry here.

#include <QString>

#include "ui/widgets/placeholderview.h"

namespace torvane {

class IApplicationController;

class ReadinessMonitorView : public PlaceholderView {
    Q_OBJECT
public:
    ReadinessMonitorView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("ReadinessMonitorView"), parent)
    {
    }
};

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

} // namespace torvane
