/*
 * Turns a parameter id into a new parameter object for one ECU. A table shared by the whole
 * process maps ids to creation functions, and the first constructor fills it before a member can
 * look anything up. createParameter picks out a few ids whose classes take other constructor
 * arguments and sends the rest through create as current data; createFreezeFrameParameter goes
 * straight to create with the caller's frame. Factory objects hold no data of their own, so copies
 * behave alike. An id that leads nowhere gives an empty pointer, which callers must check.
 */
#include "obd/parameters/parameterfactory.h"

#include <mutex>

#include "common/tracelogger.h"
#include "obd/powertrain/absoluteevapsystemvaporpressure.h"
#include "obd/powertrain/absolutefuelrailpressure.h"
#include "obd/powertrain/absoluteloadvalue.h"
#include "obd/powertrain/absolutethrottlepositionb.h"
#include "obd/powertrain/absolutethrottlepositionc.h"
#include "obd/powertrain/acceleratorpedalpositiond.h"
#include "obd/powertrain/acceleratorpedalpositione.h"
#include "obd/powertrain/acceleratorpedalpositionf.h"
#include "obd/powertrain/actualtorque.h"
#include "obd/powertrain/airflowrate.h"
#include "obd/powertrain/alcoholfuelpercentage.h"
#include "obd/powertrain/ambientairtemperature.h"
#include "obd/powertrain/auxiliaryinputstatus.h"
#include "obd/powertrain/auxiliaryio.h"
#include "obd/powertrain/barometricpressure.h"
#include "obd/powertrain/batterypackremainingcharge.h"
#include "obd/powertrain/batteryvoltage.h"
#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/boostpressurecontrol.h"
#include "obd/powertrain/calculatedengineload.h"
#include "obd/powertrain/catalysttemperaturebank1sensor1.h"
#include "obd/powertrain/catalysttemperaturebank1sensor2.h"
#include "obd/powertrain/catalysttemperaturebank2sensor1.h"
#include "obd/powertrain/catalysttemperaturebank2sensor2.h"
#include "obd/powertrain/chargeaircoolertemperature.h"
#include "obd/powertrain/commandedegr.h"
#include "obd/powertrain/commandedfar.h"
#include "obd/powertrain/commandedthrottleactuatorcontrol.h"
#include "obd/powertrain/controlmodulevoltage.h"
#include "obd/powertrain/dieselintakeairflow.h"
#include "obd/powertrain/dieselparticulatefilterbank1.h"
#include "obd/powertrain/dieselparticulatefilterbank2.h"
#include "obd/powertrain/dieselparticulatefiltertemperature.h"
#include "obd/powertrain/distancetraveled.h"
#include "obd/powertrain/egr.h"
#include "obd/powertrain/egrerror.h"
#include "obd/powertrain/emissionstandard.h"
#include "obd/powertrain/enginecoolanttemperature.h"
#include "obd/powertrain/enginecoolanttemperature2.h"
#include "obd/powertrain/enginefuelrate.h"
#include "obd/powertrain/engineoiltemperature.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/powertrain/engineruntime.h"
#include "obd/powertrain/engineruntime2.h"
#include "obd/powertrain/engineruntimedtc.h"
#include "obd/powertrain/engineruntimemil.h"
#include "obd/powertrain/enginetorquedata.h"
#include "obd/powertrain/evaporativepurge.h"
#include "obd/powertrain/evapsystemvaporpressure.h"
#include "obd/powertrain/exhaustgasrecirculationtemperature.h"
#include "obd/powertrain/exhaustgastemperaturebank1.h"
#include "obd/powertrain/exhaustgastemperaturebank2.h"
#include "obd/powertrain/exhaustpressure.h"
#include "obd/powertrain/fuelinjectiontiming.h"
#include "obd/powertrain/fuellevelinput.h"
#include "obd/powertrain/fuelpressure.h"
#include "obd/powertrain/fuelpressurecontrolsystem.h"
#include "obd/powertrain/fuelrailpressure.h"
#include "obd/powertrain/fuelsystem.h"
#include "obd/powertrain/fueltypeparameter.h"
#include "obd/powertrain/injectionpressurecontrolsystem.h"
#include "obd/powertrain/intakeairtemperature.h"
#include "obd/powertrain/intakeairtemperature2.h"
#include "obd/powertrain/longtermfueltrimbank1.h"
#include "obd/powertrain/longtermfueltrimbank2.h"
#include "obd/powertrain/longtermsecondaryfueltrimbank1.h"
#include "obd/powertrain/longtermsecondaryfueltrimbank2.h"
#include "obd/powertrain/manifoldpressure.h"
#include "obd/powertrain/massairflow.h"
#include "obd/powertrain/mildistance.h"
#include "obd/powertrain/monitorstatus.h"
#include "obd/powertrain/noxcontrolareastatus.h"
#include "obd/powertrain/oxygensensor1bank1.h"
#include "obd/powertrain/oxygensensor1bank2.h"
#include "obd/powertrain/oxygensensor1erc.h"
#include "obd/powertrain/oxygensensor2bank1.h"
#include "obd/powertrain/oxygensensor2bank2.h"
#include "obd/powertrain/oxygensensor2erc.h"
#include "obd/powertrain/oxygensensor3bank1.h"
#include "obd/powertrain/oxygensensor3bank2.h"
#include "obd/powertrain/oxygensensor3erc.h"
#include "obd/powertrain/oxygensensor4bank1.h"
#include "obd/powertrain/oxygensensor4bank2.h"
#include "obd/powertrain/oxygensensor4erc.h"
#include "obd/powertrain/oxygensensor5erc.h"
#include "obd/powertrain/oxygensensor6erc.h"
#include "obd/powertrain/oxygensensor7erc.h"
#include "obd/powertrain/oxygensensor8erc.h"
#include "obd/powertrain/oxygensensorervsensor1.h"
#include "obd/powertrain/oxygensensorervsensor2.h"
#include "obd/powertrain/oxygensensorervsensor3.h"
#include "obd/powertrain/oxygensensorervsensor4.h"
#include "obd/powertrain/oxygensensorervsensor5.h"
#include "obd/powertrain/oxygensensorervsensor6.h"
#include "obd/powertrain/oxygensensorervsensor7.h"
#include "obd/powertrain/oxygensensorervsensor8.h"
#include "obd/powertrain/oxygensensorspresent13.h"
#include "obd/powertrain/oxygensensorspresent1d.h"
#include "obd/powertrain/pmcontrolareastatus.h"
#include "obd/powertrain/referencetorque.h"
#include "obd/powertrain/relativeacceleratorpedalposition.h"
#include "obd/powertrain/relativefuelrailpressure.h"
#include "obd/powertrain/relativethrottleposition.h"
#include "obd/powertrain/requestedtorque.h"
#include "obd/powertrain/saestandard.h"
#include "obd/powertrain/secondaryairstatus.h"
#include "obd/powertrain/shorttermfueltrimbank1.h"
#include "obd/powertrain/shorttermfueltrimbank2.h"
#include "obd/powertrain/shorttermsecondaryfueltrimbank1.h"
#include "obd/powertrain/shorttermsecondaryfueltrimbank2.h"
#include "obd/powertrain/throttlecontrolposition.h"
#include "obd/powertrain/throttleposition.h"
#include "obd/powertrain/timingadvance.h"
#include "obd/powertrain/torque.h"
#include "obd/powertrain/turbochargeratemperature.h"
#include "obd/powertrain/turbochargerbtemperature.h"
#include "obd/powertrain/turbochargercompressorinletpressure.h"
#include "obd/powertrain/turbochargerrpm.h"
#include "obd/powertrain/vaporpressure.h"
#include "obd/powertrain/variablegeometryturbocontrol.h"
#include "obd/powertrain/vehiclespeed.h"
#include "obd/powertrain/warmups.h"
#include "obd/powertrain/wastegatecontrol.h"

namespace obd {

namespace {

// The creation function behind each table row. Its signature is the same whatever T is, so its
// address fits ParameterFactory::Creator and unrelated classes can sit in one map. T has to be
// constructible from ECU, mode and frame, and its pointer has to convert to one of
// PowertrainParameter; a class that fails either is rejected when its row is compiled, not at run
// time.
template <typename T>
std::shared_ptr<PowertrainParameter> make(IEcu const& ecu, ObdMode mode, unsigned char frame)
{
    // The pointer converts to the base type on return; its control block still destroys the object
    // as a T.
    return std::make_shared<T>(ecu, mode, frame);
}

// One flag for all factories, since what it guards is the single static table. A once_flag is
// constant-initialised, so it is ready before any constructor can use it.
std::once_flag tableFilled;

} // namespace

// Empty until the first factory is constructed. The map object itself is built during static
// initialisation, whose order between source files is not fixed, so a ParameterFactory must not be
// a global object in another file: its constructor could then assign to a map that does not exist
// yet.
std::map<ParameterIdentifier::Id, ParameterFactory::Creator> ParameterFactory::m_sensors;

// Later factories find the flag set and return at once; a thread that arrives during the filling
// waits here until it ends. If the filling throws, for example when memory runs out, the flag
// stays unset, the exception leaves the constructor and the next factory tries again. The copy
// constructor skips this step, which is fine because its source has already been through it.
ParameterFactory::ParameterFactory()
{
    // The first two factories may be built on two threads at once: the table
    // is filled exactly once, and complete before any lookup reads it.
    std::call_once(tableFilled, &ParameterFactory::createFactories);
}

// Leaves the table filled: it belongs to the process, and other factories may still read it.
ParameterFactory::~ParameterFactory() = default;

// To be run only through call_once in the constructor. It assigns to the map without a lock, and a
// second run would replace the entries while create on another thread may hold an iterator to one.
// A new parameter needs its header, a constructor that suits make, and a row here; a class with
// other constructor arguments goes into the switch of createParameter instead.
void ParameterFactory::createFactories()
{
    // The number must match the class that decodes it; the compiler cannot notice a swap, as all
    // rows have the same type. The order differs between groups: 0x14 to 0x17 are the four sensors
    // of bank 1 and 0x18 to 0x1B those of bank 2, while 0x3C to 0x3F alternate the banks, so 0x3D
    // is bank 2 sensor 1. Numbers such as 0x20, 0x40 and 0x60 have no row, and create returns an
    // empty pointer for them. A number entered twice would compile, and the map would keep only
    // one of its rows.
    m_sensors = {
        {ParameterIdentifier::Id(0x03), &make<FuelSystem>},
        {ParameterIdentifier::Id(0x04), &make<CalculatedEngineLoad>},
        {ParameterIdentifier::Id(0x05), &make<EngineCoolantTemperature>},
        {ParameterIdentifier::Id(0x06), &make<ShortTermFuelTrimBank1>},
        {ParameterIdentifier::Id(0x07), &make<LongTermFuelTrimBank1>},
        {ParameterIdentifier::Id(0x08), &make<ShortTermFuelTrimBank2>},
        {ParameterIdentifier::Id(0x09), &make<LongTermFuelTrimBank2>},
        {ParameterIdentifier::Id(0x0A), &make<FuelPressure>},
        {ParameterIdentifier::Id(0x0B), &make<ManifoldPressure>},
        {ParameterIdentifier::Id(0x0C), &make<EngineRpm>},
        {ParameterIdentifier::Id(0x0D), &make<VehicleSpeed>},
        {ParameterIdentifier::Id(0x0E), &make<TimingAdvance>},
        {ParameterIdentifier::Id(0x0F), &make<IntakeAirTemperature>},
        {ParameterIdentifier::Id(0x10), &make<AirFlowRate>},
        {ParameterIdentifier::Id(0x11), &make<ThrottlePosition>},
        {ParameterIdentifier::Id(0x12), &make<SecondaryAirStatus>},
        {ParameterIdentifier::Id(0x13), &make<OxygenSensorsPresent13>},
        {ParameterIdentifier::Id(0x14), &make<OxygenSensor1Bank1>},
        {ParameterIdentifier::Id(0x15), &make<OxygenSensor2Bank1>},
        {ParameterIdentifier::Id(0x16), &make<OxygenSensor3Bank1>},
        {ParameterIdentifier::Id(0x17), &make<OxygenSensor4Bank1>},
        {ParameterIdentifier::Id(0x18), &make<OxygenSensor1Bank2>},
        {ParameterIdentifier::Id(0x19), &make<OxygenSensor2Bank2>},
        {ParameterIdentifier::Id(0x1A), &make<OxygenSensor3Bank2>},
        {ParameterIdentifier::Id(0x1B), &make<OxygenSensor4Bank2>},
        {ParameterIdentifier::Id(0x1C), &make<SaeStandard>},
        {ParameterIdentifier::Id(0x1D), &make<OxygenSensorsPresent1d>},
        {ParameterIdentifier::Id(0x1E), &make<AuxiliaryInputStatus>},
        {ParameterIdentifier::Id(0x1F), &make<EngineRuntime>},
        {ParameterIdentifier::Id(0x21), &make<MilDistance>},
        {ParameterIdentifier::Id(0x22), &make<RelativeFuelRailPressure>},
        {ParameterIdentifier::Id(0x23), &make<FuelRailPressure>},
        {ParameterIdentifier::Id(0x24), &make<OxygenSensorErvSensor1>},
        {ParameterIdentifier::Id(0x25), &make<OxygenSensorErvSensor2>},
        {ParameterIdentifier::Id(0x26), &make<OxygenSensorErvSensor3>},
        {ParameterIdentifier::Id(0x27), &make<OxygenSensorErvSensor4>},
        {ParameterIdentifier::Id(0x28), &make<OxygenSensorErvSensor5>},
        {ParameterIdentifier::Id(0x29), &make<OxygenSensorErvSensor6>},
        {ParameterIdentifier::Id(0x2A), &make<OxygenSensorErvSensor7>},
        {ParameterIdentifier::Id(0x2B), &make<OxygenSensorErvSensor8>},
        {ParameterIdentifier::Id(0x2C), &make<CommandedEgr>},
        {ParameterIdentifier::Id(0x2D), &make<EgrError>},
        {ParameterIdentifier::Id(0x2E), &make<EvaporativePurge>},
        {ParameterIdentifier::Id(0x2F), &make<FuelLevelInput>},
        {ParameterIdentifier::Id(0x30), &make<WarmUps>},
        {ParameterIdentifier::Id(0x31), &make<DistanceTraveled>},
        {ParameterIdentifier::Id(0x32), &make<VaporPressure>},
        {ParameterIdentifier::Id(0x33), &make<BarometricPressure>},
        {ParameterIdentifier::Id(0x34), &make<OxygenSensor1Erc>},
        {ParameterIdentifier::Id(0x35), &make<OxygenSensor2Erc>},
        {ParameterIdentifier::Id(0x36), &make<OxygenSensor3Erc>},
        {ParameterIdentifier::Id(0x37), &make<OxygenSensor4Erc>},
        {ParameterIdentifier::Id(0x38), &make<OxygenSensor5Erc>},
        {ParameterIdentifier::Id(0x39), &make<OxygenSensor6Erc>},
        {ParameterIdentifier::Id(0x3A), &make<OxygenSensor7Erc>},
        {ParameterIdentifier::Id(0x3B), &make<OxygenSensor8Erc>},
        {ParameterIdentifier::Id(0x3C), &make<CatalystTemperatureBank1Sensor1>},
        {ParameterIdentifier::Id(0x3D), &make<CatalystTemperatureBank2Sensor1>},
        {ParameterIdentifier::Id(0x3E), &make<CatalystTemperatureBank1Sensor2>},
        {ParameterIdentifier::Id(0x3F), &make<CatalystTemperatureBank2Sensor2>},
        {ParameterIdentifier::Id(0x42), &make<ControlModuleVoltage>},
        {ParameterIdentifier::Id(0x43), &make<AbsoluteLoadValue>},
        {ParameterIdentifier::Id(0x44), &make<CommandedFar>},
        {ParameterIdentifier::Id(0x45), &make<RelativeThrottlePosition>},
        {ParameterIdentifier::Id(0x46), &make<AmbientAirTemperature>},
        {ParameterIdentifier::Id(0x47), &make<AbsoluteThrottlePositionB>},
        {ParameterIdentifier::Id(0x48), &make<AbsoluteThrottlePositionC>},
        {ParameterIdentifier::Id(0x49), &make<AcceleratorPedalPositionD>},
        {ParameterIdentifier::Id(0x4A), &make<AcceleratorPedalPositionE>},
        {ParameterIdentifier::Id(0x4B), &make<AcceleratorPedalPositionF>},
        {ParameterIdentifier::Id(0x4C), &make<CommandedThrottleActuatorControl>},
        {ParameterIdentifier::Id(0x4D), &make<EngineRuntimeMil>},
        {ParameterIdentifier::Id(0x4E), &make<EngineRuntimeDtc>},
        {ParameterIdentifier::Id(0x51), &make<FuelTypeParameter>},
        {ParameterIdentifier::Id(0x52), &make<AlcoholFuelPercentage>},
        {ParameterIdentifier::Id(0x53), &make<AbsoluteEvapSystemVaporPressure>},
        {ParameterIdentifier::Id(0x54), &make<EvapSystemVaporPressure>},
        {ParameterIdentifier::Id(0x55), &make<ShortTermSecondaryFuelTrimBank1>},
        {ParameterIdentifier::Id(0x56), &make<LongTermSecondaryFuelTrimBank1>},
        {ParameterIdentifier::Id(0x57), &make<ShortTermSecondaryFuelTrimBank2>},
        {ParameterIdentifier::Id(0x58), &make<LongTermSecondaryFuelTrimBank2>},
        {ParameterIdentifier::Id(0x59), &make<AbsoluteFuelRailPressure>},
        {ParameterIdentifier::Id(0x5A), &make<RelativeAcceleratorPedalPosition>},
        {ParameterIdentifier::Id(0x5B), &make<BatteryPackRemainingCharge>},
        {ParameterIdentifier::Id(0x5C), &make<EngineOilTemperature>},
        {ParameterIdentifier::Id(0x5D), &make<FuelInjectionTiming>},
        {ParameterIdentifier::Id(0x5E), &make<EngineFuelRate>},
        {ParameterIdentifier::Id(0x5F), &make<EmissionStandard>},
        {ParameterIdentifier::Id(0x61), &make<RequestedTorque>},
        {ParameterIdentifier::Id(0x62), &make<ActualTorque>},
        {ParameterIdentifier::Id(0x63), &make<ReferenceTorque>},
        {ParameterIdentifier::Id(0x64), &make<EngineTorqueData>},
        {ParameterIdentifier::Id(0x65), &make<AuxiliaryIo>},
        {ParameterIdentifier::Id(0x66), &make<MassAirFlow>},
        {ParameterIdentifier::Id(0x67), &make<EngineCoolantTemperature2>},
        {ParameterIdentifier::Id(0x68), &make<IntakeAirTemperature2>},
        {ParameterIdentifier::Id(0x69), &make<Egr>},
        {ParameterIdentifier::Id(0x6A), &make<DieselIntakeAirFlow>},
        {ParameterIdentifier::Id(0x6B), &make<ExhaustGasRecirculationTemperature>},
        {ParameterIdentifier::Id(0x6C), &make<ThrottleControlPosition>},
        {ParameterIdentifier::Id(0x6D), &make<FuelPressureControlSystem>},
        {ParameterIdentifier::Id(0x6E), &make<InjectionPressureControlSystem>},
        {ParameterIdentifier::Id(0x6F), &make<TurbochargerCompressorInletPressure>},
        {ParameterIdentifier::Id(0x70), &make<BoostPressureControl>},
        {ParameterIdentifier::Id(0x71), &make<VariableGeometryTurboControl>},
        {ParameterIdentifier::Id(0x72), &make<WastegateControl>},
        {ParameterIdentifier::Id(0x73), &make<ExhaustPressure>},
        {ParameterIdentifier::Id(0x74), &make<TurbochargerRpm>},
        {ParameterIdentifier::Id(0x75), &make<TurbochargerATemperature>},
        {ParameterIdentifier::Id(0x76), &make<TurbochargerBTemperature>},
        {ParameterIdentifier::Id(0x77), &make<ChargeAirCoolerTemperature>},
        {ParameterIdentifier::Id(0x78), &make<ExhaustGasTemperatureBank1>},
        {ParameterIdentifier::Id(0x79), &make<ExhaustGasTemperatureBank2>},
        {ParameterIdentifier::Id(0x7A), &make<DieselParticulateFilterBank1>},
        {ParameterIdentifier::Id(0x7B), &make<DieselParticulateFilterBank2>},
        {ParameterIdentifier::Id(0x7C), &make<DieselParticulateFilterTemperature>},
        {ParameterIdentifier::Id(0x7D), &make<NOxControlAreaStatus>},
        {ParameterIdentifier::Id(0x7E), &make<PmControlAreaStatus>},
        {ParameterIdentifier::Id(0x7F), &make<EngineRuntime2>},
    };
}

// Mode and frame pass through unchanged, so one row serves live and frozen data: id 0x0C with
// OBD_MODE_CURRENT_DATA and 0 gives a live EngineRpm, with OBD_MODE_FREEZE_FRAME and 2 the
// EngineRpm of frame 2. It does not check that the table is filled; that holds because its callers
// are members of a constructed factory.
std::shared_ptr<PowertrainParameter> ParameterFactory::create(IEcu const& ecu, ParameterIdentifier::Id id, ObdMode mode,
                                                              unsigned char frame)
{
    // Uses find and not operator[], which would insert a null function pointer for an unknown id:
    // a write to a map that other threads read without a lock, followed by a call through null.
    auto it = m_sensors.find(id);
    if (it == m_sensors.end()) {
        return nullptr;
    }
    // Makes a new object on each call, so two requests for the same id do not share one.
    return it->second(ecu, mode, frame);
}

// The switch comes before the table, so a case wins over a row with the same id. Its cases are for
// classes that are not built from the ECU, mode and frame that make passes. They are reached on
// this path alone: a freeze-frame request for the same id looks only in the table and comes back
// empty when there is no row.
std::shared_ptr<PowertrainParameter> ParameterFactory::createParameter(IEcu const& ecu, ParameterIdentifier::Id id)
{
    switch (id) {
    case ParameterIdentifier::PID_MONITOR_STATUS:
        return std::make_shared<MonitorStatus>(ecu);
    // The one parameter built without the ECU; the argument goes unused in this case.
    case ParameterIdentifier::PID_BATTERY_VOLTAGE:
        return std::make_shared<BatteryVoltage>();
    // EnginePower and Torque take a vehicle weight, which this call has no argument for. Both get
    // a fixed 1500 and the object is still returned, so the ERROR line is the only sign that the
    // weight did not come from the caller.
    case ParameterIdentifier::PID_ENGINE_POWER:
        LOG_ERROR << "EnginePower created without setting the vehicle weight";
        return std::make_shared<EnginePower>(ecu, 1500);
    case ParameterIdentifier::PID_ENGINE_TORQUE:
        LOG_ERROR << "Torque created without setting the vehicle weight";
        return std::make_shared<Torque>(ecu, 1500);
    case ParameterIdentifier::PID_BOOST_PRESSURE:
        return std::make_shared<BoostPressure>(ecu);
    // All other ids are live data from the table. Frame 0 merely fills the argument that the
    // common creation signature demands.
    default:
        return create(ecu, id, OBD_MODE_CURRENT_DATA, 0);
    }
}

// Bypasses the switch above, so no weight is filled in and no ERROR line written here. The frame
// number is not checked; it reaches the constructor as given.
std::shared_ptr<PowertrainParameter>
ParameterFactory::createFreezeFrameParameter(IEcu const& ecu, ParameterIdentifier::Id id, unsigned char frame)
{
    return create(ecu, id, OBD_MODE_FREEZE_FRAME, frame);
}

} // namespace obd
