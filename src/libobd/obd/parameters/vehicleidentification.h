#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/obdexport.h"

namespace obd {

// Decodes the multi-frame answer of a single-text service 09 item (VIN,
// engine serial number, EROTAN) and keeps the text per ECU id.
class IdentificationNumberParser {
public:
    explicit IdentificationNumberParser(std::vector<uint8_t> signature);

    // The ECU's whole answer, signature included; CAN or legacy framing by the
    // ECU's transport protocol.
    bool parse(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer);
    // 49 xx, the item count, then 17 text bytes.
    bool fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);
    // Five frames of 49 xx, a sequence number and four text bytes, each with
    // or without a trailing check byte.
    bool fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);
    // Empty when the ECU has no text.
    std::string identificationNumber(const std::shared_ptr<IEcu>& ecu);

private:
    std::vector<uint8_t> m_signature;
    std::map<uint32_t, std::string> m_numbers;
};

// Service 09 info type 02: the vehicle identification number.
class OBD_EXPORT VehicleIdentificationNumber : public ObdParameter {
public:
    VehicleIdentificationNumber();
    VehicleIdentificationNumber(const VehicleIdentificationNumber&) = delete;
    VehicleIdentificationNumber& operator=(const VehicleIdentificationNumber&) = delete;
    ~VehicleIdentificationNumber() override;

    std::vector<uint8_t> getRequestData() const override;
    unsigned timeout() const override;

    std::string vehicleIdentificationNumber(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::unique_ptr<IdentificationNumberParser> m_parser;
};

// Service 09 info type 04: the calibration identifiers of each ECU.
class OBD_EXPORT CalibrationIds : public ObdParameter {
public:
    CalibrationIds();
    ~CalibrationIds() override;

    std::vector<uint8_t> getRequestData() const override;

    std::vector<std::string> calibrationIds(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);
    bool fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);

    std::map<uint32_t, std::vector<std::string>> m_calibrationIds;
};

// Service 09 info type 06: the calibration verification numbers of each ECU,
// as hexadecimal texts.
class OBD_EXPORT CalibrationVerificationNumbers : public ObdParameter {
public:
    CalibrationVerificationNumbers();
    ~CalibrationVerificationNumbers() override;

    std::vector<uint8_t> getRequestData() const override;

    // Empty, with an error line, when the ECU has none.
    std::vector<std::string> verificationNumbers(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);
    bool fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);
    std::string parsePayload(const std::vector<uint8_t>& payload);

    std::map<uint32_t, std::vector<std::string>> m_verificationNumbers;
};

// Service 09 info type 0D: the engine serial number.
class OBD_EXPORT EngineSerialNumber : public ObdParameter {
public:
    EngineSerialNumber();
    EngineSerialNumber(const EngineSerialNumber&) = delete;
    EngineSerialNumber& operator=(const EngineSerialNumber&) = delete;
    ~EngineSerialNumber() override;

    std::vector<uint8_t> getRequestData() const override;
    unsigned timeout() const override;

    std::string engineSerialNumber(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::unique_ptr<IdentificationNumberParser> m_parser;
};

// Service 09 info type 0F: the exhaust regulation or type approval number.
class OBD_EXPORT Erotan : public ObdParameter {
public:
    Erotan();
    Erotan(const Erotan&) = delete;
    Erotan& operator=(const Erotan&) = delete;
    ~Erotan() override;

    std::vector<uint8_t> getRequestData() const override;
    unsigned timeout() const override;

    std::string erotan(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::unique_ptr<IdentificationNumberParser> m_parser;
};

} // namespace obd
