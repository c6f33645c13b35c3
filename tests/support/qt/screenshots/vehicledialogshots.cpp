// Shots of the vehicle dialogs over the real vehicle manager: the new vehicle
// dialog with the simulated car's VIN, the selection among two profiles and
// the vehicle profiles dialog, with profiles and without; a profile with a
// plate and VIN as long as the fields take, cut, and whole in each tool tip.
// Each dialog takes its rig along when it goes.
#include <QComboBox>
#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehicleselectionview.h"
#include "pages/vehicles/vehiclesettingsview.h"
#include "screenshot.h"
#include "services/constants.h"
#include "vehiclerig.h"

namespace torvane::test {

namespace {

template <typename View>
QWidget* withRig(VehicleRig* rig)
{
    auto* view = new View(rig->controller(), nullptr);
    // Its whole natural size: the test screen's two thirds would cut it.
    view->resize(view->sizeHint());
    QObject::connect(view, &QObject::destroyed, [rig] { delete rig; });
    return view;
}

std::vector<std::shared_ptr<VehicleDescriptor>> twoCars()
{
    auto estate = std::make_shared<VehicleDescriptor>("Family estate", "B-XY 1234", "WVWZZZ1JZXW000001", "1999", "", 2,
                                                      1.1f, 80, 1.9f, 1430);
    return {estate, VehicleRig::profile("Red roadster", "M-RR 77", "JM1NA3510L0000001")};
}

std::vector<std::shared_ptr<VehicleDescriptor>> longCar()
{
    return {VehicleRig::profile(std::string(kMaxNameLength, 'N'), std::string(kMaxNameLength, 'P'),
                                std::string(kMaxNameLength, 'V'))};
}

// The dialog as it opens, then with the tool tip of each widget up.
void snapToolTips(const std::function<void(const QString&)>& snap,
                  const std::vector<std::pair<const char*, QWidget*>>& widgets)
{
    snap(QStringLiteral("cut"));
    for (const auto& [name, widget] : widgets) {
        if (!widget || widget->toolTip().isEmpty()) {
            setUpFault(std::string("vehicle dialog shots: no tool tip on the ") + name);
            continue;
        }
        showToolTipOf(widget);
        snap(QStringLiteral("tooltip-") + QLatin1String(name));
    }
}

QWidget* newVehicle()
{
    auto* rig = new VehicleRig;
    rig->connect("WVWZZZAUZFP123456");
    return withRig<NewVehicleView>(rig);
}

const int vehicleDialogShots = registerScreenshots({
    {QStringLiteral("newvehicle"), QSize(), newVehicle, {}, true},
    {QStringLiteral("vehicleselection"),
     QSize(),
     [] { return withRig<VehicleSelectionView>(new VehicleRig(twoCars())); },
     {},
     true},
    {QStringLiteral("vehiclesettings"),
     QSize(),
     [] { return withRig<VehicleSettingsView>(new VehicleRig(twoCars())); },
     {},
     true},
    // A name, plate and VIN as long as the fields take: the dialog keeps its
    // size, and each tool tip shows its value whole within the screen.
    {QStringLiteral("vehicleselection-long"),
     QSize(),
     [] { return withRig<VehicleSelectionView>(new VehicleRig(longCar())); },
     {},
     true,
     [](QWidget* dialog, const auto& snap) {
         snapToolTips(snap, {{"list", dialog->findChild<QComboBox*>()}});
     }},
    {QStringLiteral("vehiclesettings-long"),
     QSize(),
     [] { return withRig<VehicleSettingsView>(new VehicleRig(longCar())); },
     {},
     true,
     [](QWidget* dialog, const auto& snap) {
         snapToolTips(snap, {{"list", dialog->findChild<QWidget*>(QStringLiteral("vehicleCombo"))},
                             {"plate", dialog->findChild<QWidget*>(QStringLiteral("plateLabel"))},
                             {"vin", dialog->findChild<QWidget*>(QStringLiteral("vinLabel"))}});
     }},
    // No profile stored yet: the dialog offers to create one.
    {QStringLiteral("vehiclesettings-empty"),
     QSize(),
     [] { return withRig<VehicleSettingsView>(new VehicleRig); },
     {},
     true},
});

} // namespace

} // namespace torvane::test
