#pragma once

// Stand-ins for the troubleshooting tab's views that come later (see PlaceholderView); each
// view's own work removes its entry here.

#include <QString>

#include "ui/widgets/placeholderview.h"

namespace torvane {

class IApplicationController;

class VehicleInfoView : public PlaceholderView {
    Q_OBJECT
public:
    VehicleInfoView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("VehicleInfoView"), parent)
    {
    }
};

} // namespace torvane
