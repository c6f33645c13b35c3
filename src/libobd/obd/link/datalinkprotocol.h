/*
 * Names the vehicle protocols and groups them into the framing families by which adapter answers
 * are read. Several protocols share one family, so the mapping of GetTransportProtocol cannot be
 * reversed.
 */
#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// The vehicle protocol as the adapter numbers it.
enum DataLinkProtocol : int {
    // The value is also the digit written into the adapter's protocol commands, so renumbering
    // would select another bus.
    DLP_AUTOMATIC = 0,
    DLP_SAE_J1850_PWM = 1,
    DLP_SAE_J1850_VPW = 2,
    DLP_ISO_9141_2 = 3,
    DLP_ISO_14230_4_KWP_5BAUD = 4,
    DLP_ISO_14230_4_KWP_FAST = 5,
    DLP_ISO_15765_4_CAN_11BIT_500K = 6,
    DLP_ISO_15765_4_CAN_29BIT_500K = 7,
    DLP_ISO_15765_4_CAN_11BIT_250K = 8,
    DLP_ISO_15765_4_CAN_29BIT_250K = 9,
};

// The framing family of a data link protocol.
enum TransportProtocol : int {
    TP_ISO_9141 = 0,
    TP_KWP2000 = 1,
    TP_J1850 = 2,
    TP_CAN_11BIT = 3,
    TP_CAN_29BIT = 4,
};

inline bool IsCanTransport(TransportProtocol protocol)
{
    return protocol == TP_CAN_11BIT || protocol == TP_CAN_29BIT;
}

OBD_EXPORT bool IsValidDataLinkProtocol(int value);
OBD_EXPORT DataLinkProtocol GetDataLinkProtocol(int value);
OBD_EXPORT std::string GetDataLinkProtocolDescription(DataLinkProtocol protocol);
TransportProtocol GetTransportProtocol(DataLinkProtocol protocol);

} // namespace obd
