#pragma once

// How the adapter prints the frames of one control unit's answer: headers,
// ISO-TP segmentation on CAN, check bytes on the older buses, spaces.

#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"

namespace elmsim {

struct FrameFormat {
    int protocol = 6;            // 1..9
    bool headers = false;        // ATH1
    bool spaces = true;          // ATS1
    bool autoFormat = true;      // ATCAF1
    uint8_t padding = 0x00;      // CAN padding byte
    bool duplicateFrame = false; // fault: the first consecutive frame twice
    bool missingFrame = false;   // fault: the first consecutive frame left out
};

bool IsCanProtocol(int protocol);
bool Is29BitProtocol(int protocol);

// The CAN identifier (CAN protocols) an ECU answers with.
uint32_t ResponseId(int protocol, const EcuModel& ecu);

// The printed lines of one ECU's answer (without line ends).
std::vector<std::string> FormatAnswer(const FrameFormat& format, const EcuModel& ecu,
                                      const std::vector<Bytes>& messages);

// Check bytes of the older buses.
uint8_t J1850Crc(const Bytes& bytes);
uint8_t SumCheck(const Bytes& bytes);

} // namespace elmsim
