// Shots of the vehicle profile form: a new vehicle, and a filled one with the
// plate and VIN locked and the weight in pounds.
#include "screenshot.h"

#include "pages/vehicles/vehicleprofilewidget.h"

namespace torvane::test {

namespace {

QWidget* filledForm()
{
    auto* form = new VehicleProfileWidget(nullptr);
    form->setName(QStringLiteral("Family estate"));
    form->setLicensePlate(QStringLiteral("B-XY 1234"));
    form->setVin(QStringLiteral("WVWZZZ1JZXW000001"));
    form->setModelYear(QStringLiteral("2011"));
    form->setCurbWeight(1430);
    form->setImperialUnits(obd::UNIT_SYSTEM_IMPERIAL);
    form->setFuelType(2);
    form->setFuelCorrectionFactor(1.1f);
    form->setVolumetricEfficiency(80);
    form->setEngineDisplacement(1.9f);
    form->lockLicensePlate();
    form->lockVin();
    return form;
}

const int vehicleProfileShots = registerScreenshots({
    {QStringLiteral("vehicleprofile-new"), QSize(), [] { return new VehicleProfileWidget(nullptr); }},
    {QStringLiteral("vehicleprofile-filled"), QSize(), filledForm},
});

} // namespace

} // namespace torvane::test
