#pragma once

// What the driver and the transport both read in an adapter's text: the
// command form, the echo, the chip families and the adapter's own words.
// Kept in one place so that the two never read the same text apart.

#include <string>

#include "obd/link/byteconversion.h"

namespace obd {

// The text in capitals without its white space (line ends included).
std::string SqueezedUpper(const std::string& text);
std::string SqueezedUpper(const ByteVector& bytes);

// Whether a command line is an AT command: the adapter answers it itself,
// not the vehicle.
bool IsAtCommand(const ByteVector& line);

// The echo rule: an adapter whose echo is on repeats the command line before
// its answer, on a line of its own. The first line of a message that holds
// text (line ends before it passed over), squeezed (see SqueezedUpper).
std::string EchoLine(const ByteVector& message);
// Whether a message's echo line names `command` (any spacing or case).
bool EchoNames(const ByteVector& message, const ByteVector& command);

// A message as the caller takes it: NUL, the prompt and '?' removed; line
// ends removed as well, or, with keepLineBreaks, every run of them one '\n'
// between two lines.
ByteVector Cleaned(const ByteVector& message, bool keepLineBreaks);
// Whether a message holds nothing but line ends, NULs and the prompt.
bool IsBare(const ByteVector& message);

// Whether the message holds `word` (a word in capitals, no spaces) anywhere,
// whatever its spacing or case.
bool HoldsWord(const ByteVector& message, const char* word);

// The word a real ELM327 prints when a character that came in stopped the
// command it was busy with.
inline constexpr const char* STOPPED_WORD = "STOPPED";

// The chip families whose identity the driver knows, and where each puts its
// version among the words of its identity (1-based; 0: it gives none there).
struct AdapterFamily {
    const char* word;
    int versionWord;
};
inline constexpr AdapterFamily ADAPTER_FAMILIES[] = {
    {"ELM", 2}, {"OBDKEY", 2}, {"DIAMEX", 3}, {"OBDPRO", 0}, {"PLXKIWI", 2},
};
// The family a text (in capitals) names, or null.
const AdapterFamily* FamilyNamedIn(const std::string& upperText);

} // namespace obd
