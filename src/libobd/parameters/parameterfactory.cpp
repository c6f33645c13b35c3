/*
 * Turns a parameter id into a new object that can request and decode that parameter. Ids whose
 * classes share one constructor form are looked up in a static table, filled once by the first
 * factory built and only read afterwards by all of them. Live data goes through a switch first,
 * which handles the classes that are built from other arguments, and falls back to the table.
 * Freeze-frame requests go straight to the table. An id found in neither place gives a null
 * pointer, which callers have to check.
 */
#include "parameterfactory.h"

#include <mutex>

#include "absoluteevapsystemvaporpressure.h"
#include "absolutefuelrailpressure.h"
#include "absoluteloadvalue.h"
#include "absolutethrottlepositionb.h"
#include "absolutethrottlepositionc.h"
#include "acceleratorpedalpositiond.h"
#include "acceleratorpedalpositione.h"
#include "acceleratorpedalpositionf.h"
#include "actualtorque.h"
#include "airflowrate.h"
#include "alcoholfuelpercentage.h"
#include "ambientairtemperature.h"
#include "auxiliaryinputstatus.h"
#include "auxiliaryio.h"
#include "barometricpressure.h"
#include "batterypackremainingcharge.h"
#include "batteryvoltage.h"
#include "boostpressure.h"
#include "boostpressurecontrol.h"
#include "calculatedengineload.h"
#include "catalysttemperaturebank1sensor1.h"
#include "catalysttemperaturebank1sensor2.h"
#include "catalysttemperaturebank2sensor1.h"
#include "catalysttemperaturebank2sensor2.h"
#include "chargeaircoolertemperature.h"
#include "commandedegr.h"
#include "commandedfar.h"
#include "commandedthrottleactuatorcontrol.h"
#include "controlmodulevoltage.h"
#include "dieselintakeairflow.h"
#include "dieselparticulatefilterbank1.h"
#include "dieselparticulatefilterbank2.h"
#include "dieselparticulatefiltertemperature.h"
#include "distancetraveled.h"
#include "egr.h"
#include "egrerror.h"
#include "emissionstandard.h"
#include "enginecoolanttemperature.h"
#include "enginecoolanttemperature2.h"
#include "enginefuelrate.h"
#include "engineoiltemperature.h"
#include "enginepower.h"
#include "enginerpm.h"
#include "engineruntime.h"
#include "engineruntime2.h"
#include "engineruntimedtc.h"
#include "engineruntimemil.h"
#include "enginetorquedata.h"
#include "evaporativepurge.h"
#include "evapsystemvaporpressure.h"
#include "exhaustgasrecirculationtemperature.h"
#include "exhaustgastemperaturebank1.h"
#include "exhaustgastemperaturebank2.h"
#include "exhaustpressure.h"
#include "fuelinjectiontiming.h"
#include "fuellevelinput.h"
#include "fuelpressure.h"
#include "fuelpressurecontrolsystem.h"
#include "fuelrailpressure.h"
#include "fuelsystem.h"
#include "fueltypeparameter.h"
#include "injectionpressurecontrolsystem.h"
#include "intakeairtemperature.h"
#include "intakeairtemperature2.h"
#include "longtermfueltrimbank1.h"
#include "longtermfueltrimbank2.h"
#include "longtermsecondaryfueltrimbank1.h"
#include "longtermsecondaryfueltrimbank2.h"
#include "manifoldpressure.h"
#include "massairflow.h"
#include "mildistance.h"
#include "monitorstatus.h"
#include "noxcontrolareastatus.h"
#include "oxygensensor1bank1.h"
#include "oxygensensor1bank2.h"
#include "oxygensensor1erc.h"
#include "oxygensensor2bank1.h"
#include "oxygensensor2bank2.h"
#include "oxygensensor2erc.h"
#include "oxygensensor3bank1.h"
#include "oxygensensor3bank2.h"
#include "oxygensensor3erc.h"
#include "oxygensensor4bank1.h"
#include "oxygensensor4bank2.h"
#include "oxygensensor4erc.h"
#include "oxygensensor5erc.h"
#include "oxygensensor6erc.h"
#include "oxygensensor7erc.h"
#include "oxygensensor8erc.h"
#include "oxygensensorervsensor1.h"
#include "oxygensensorervsensor2.h"
#include "oxygensensorervsensor3.h"
#include "oxygensensorervsensor4.h"
#include "oxygensensorervsensor5.h"
#include "oxygensensorervsensor6.h"
#include "oxygensensorervsensor7.h"
#include "oxygensensorervsensor8.h"
#include "oxygensensorspresent13.h"
#include "oxygensensorspresent1d.h"
#include "pmcontrolareastatus.h"
#include "referencetorque.h"
#include "relativeacceleratorpedalposition.h"
#include "relativefuelrailpressure.h"
#include "relativethrottleposition.h"
#include "requestedtorque.h"
#include "saestandard.h"
#include "secondaryairstatus.h"
#include "shorttermfueltrimbank1.h"
#include "shorttermfueltrimbank2.h"
#include "shorttermsecondaryfueltrimbank1.h"
#include "shorttermsecondaryfueltrimbank2.h"
#include "throttlecontrolposition.h"
#include "throttleposition.h"
#include "timingadvance.h"
#include "torque.h"
#include "tracelogger.h"
#include "turbochargeratemperature.h"
#include "turbochargerbtemperature.h"
#include "turbochargercompressorinletpressure.h"
#include "turbochargerrpm.h"
#include "vaporpressure.h"
#include "variablegeometryturbocontrol.h"
#include "vehiclespeed.h"
#include "warmups.h"
#include "wastegatecontrol.h"

namespace obd {

namespace {

// Gives every parameter class a plain function of one and the same signature, because the address
// of a constructor cannot be taken and stored in a table. T must derive from PowertrainParameter
// and accept (ecu, mode, frame); a class that does not fails to compile at its table entry.
template <typename T>
std::shared_ptr<PowertrainParameter> make(IEcu const& ecu, ObdMode mode, unsigned char frame)
{
    // Each call makes a separate object, so two requests for the same id do not share a decoded
    // answer.
    return std::make_shared<T>(ecu, mode, frame);
}

// Kept at namespace scope so that all factories share it; as a member of the object, each factory
// would fill the table again while others might be reading it.
std::once_flag tableFilled;

} // namespace

// Shared by every factory and without a lock of its own: lookups from several threads rely on
// nothing writing to it after the one fill. It is built during static initialisation, so no
// factory may be created from another source file's static initialiser, where the map might not
// exist yet.
std::map<ParameterIdentifier::Id, ParameterFactory::Creator> ParameterFactory::m_sensors;

// After the first one, building a factory costs little more than a check of the flag, which is why
// doFetchFreezeFrameParameter can create one on the stack for each call. If the fill throws, the
// flag stays unset and the next constructor tries again.
ParameterFactory::ParameterFactory()
{
    // The first two factories may be built on two threads at once: the table
    // is filled exactly once, and complete before any lookup reads it.
    std::call_once(tableFilled, &ParameterFactory::createFactories);
}

// The table is static and outlives the factory, so a short-lived factory does not force the next
// one to fill it again.
ParameterFactory::~ParameterFactory() = default;

// Static, so call_once can run it without an object. It replaces the whole map, which would
// invalidate an iterator that a running lookup holds; it must therefore be reached only through
// the constructor's call_once.
void ParameterFactory::createFactories()
{
    // Neighbouring ids do not all follow one pattern, so check each pair when editing. The oxygen
    // sensors at 0x14 to 0x1B run through bank 1 and then bank 2, while the catalyst temperatures
    // change bank first: 0x3C is bank 1 sensor 1, 0x3D is bank 2 sensor 1, 0x3E is bank 1 sensor
    // 2. An id entered twice would keep just one of its entries, without any error. 0x20, 0x40 and
    // 0x60 have no entry, as they report which ids are supported and carry no reading;
    // doFetchFreezeFramePids skips them with (id & 0x1F) == 0.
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

// The common path to the table for live and frozen data, which differ only in the mode and frame
// handed on. For example, id 0x0C with OBD_MODE_FREEZE_FRAME and frame 0 finds make<EngineRpm> and
// returns an EngineRpm built with that mode and frame.
std::shared_ptr<PowertrainParameter> ParameterFactory::create(IEcu const& ecu, ParameterIdentifier::Id id, ObdMode mode,
                                                              unsigned char frame)
{
    // Uses find and not operator[], which would insert an empty creator for an unknown id and so
    // write to the shared map while other threads may be reading it.
    auto it = m_sensors.find(id);
    if (it == m_sensors.end()) {
        // An unknown id is an ordinary outcome and is not logged here. doFetchFreezeFrameParameter
        // logs it and sets ok to true, since asking again would not help.
        return nullptr;
    }
    // Mode and frame are passed on unchecked; whether the ECU supports the id in that mode is for
    // the caller to find out.
    return it->second(ecu, mode, frame);
}

// Builds a parameter for live data. The result can be null only through the default branch,
// because the other cases construct their object directly.
std::shared_ptr<PowertrainParameter> ParameterFactory::createParameter(IEcu const& ecu, ParameterIdentifier::Id id)
{
    // Only classes that do not fit make<T> belong here. One that takes (ecu, mode, frame) should
    // go into the table, where freeze-frame requests find it too.
    switch (id) {
    case ParameterIdentifier::PID_MONITOR_STATUS:
        return std::make_shared<MonitorStatus>(ecu);
    // Built without the ECU, so the ecu argument has no effect for this id.
    case ParameterIdentifier::PID_BATTERY_VOLTAGE:
        return std::make_shared<BatteryVoltage>();
    // The constructor needs a vehicle weight, which this method has no parameter for, so 1500
    // stands in. The caller gets a normal object and cannot tell from it that the weight was
    // assumed; only the log entry shows it. Code that knows the weight can construct EnginePower
    // with it directly.
    case ParameterIdentifier::PID_ENGINE_POWER:
        LOG_ERROR << "EnginePower created without setting the vehicle weight";
        return std::make_shared<EnginePower>(ecu, 1500);
    // Uses the same assumed weight as the engine power case. The two numbers are written
    // separately, so changing just one would have power and torque built on different weights.
    case ParameterIdentifier::PID_ENGINE_TORQUE:
        LOG_ERROR << "Torque created without setting the vehicle weight";
        return std::make_shared<Torque>(ecu, 1500);
    // Not the same as BoostPressureControl, which is table entry 0x70 and takes a mode and a
    // frame.
    case ParameterIdentifier::PID_BOOST_PRESSURE:
        return std::make_shared<BoostPressure>(ecu);
    default:
        // Live data has no frame number, so 0 is passed, as fetchDistance and fetchRuntime do when
        // they build their parameters themselves.
        return create(ecu, id, OBD_MODE_CURRENT_DATA, 0);
    }
}

// Bypasses the switch in createParameter, so the classes built there, such as BatteryVoltage or
// EnginePower, cannot come from here: they have no entry in the table. The caller still has to
// fetch the returned parameter before reading values from it.
std::shared_ptr<PowertrainParameter>
ParameterFactory::createFreezeFrameParameter(IEcu const& ecu, ParameterIdentifier::Id id, unsigned char frame)
{
    // The frame number goes into the object itself, so reading the same id from another frame
    // takes another call.
    return create(ecu, id, OBD_MODE_FREEZE_FRAME, frame);
}

} // namespace obd
