/*
 * Wraps a parameter id, formats it, and maps ids to sensor uids and back by decimal arithmetic.
 */
#include "obd/framework/parameteridentifier.h"

#include <iomanip>
#include <sstream>

namespace obd {

ParameterIdentifier::ParameterIdentifier(int id)
    : m_id(static_cast<Id>(id))
{
}

ParameterIdentifier::ParameterIdentifier(Id id)
    : m_id(id)
{
}

ParameterIdentifier::~ParameterIdentifier() = default;

ParameterIdentifier::Id ParameterIdentifier::id() const
{
    return m_id;
}

unsigned char ParameterIdentifier::toOid() const
{
    // Keeps the low eight bits only: 0x10C becomes 0x0C.
    return static_cast<unsigned char>(static_cast<unsigned>(m_id) & 0xFFu);
}

std::string ParameterIdentifier::toString() const
{
    std::ostringstream out;
    // The width applies to the number alone and is a minimum: 12 gives "$0C", 0x10C gives "$10C".
    out << '$' << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(m_id);
    return out.str();
}

int Pid2Uid(int pid)
{
    return pid * 10;
}

int Pid2Uid(ParameterIdentifier::Id id)
{
    return Pid2Uid(id, 0);
}

int Pid2Uid(ParameterIdentifier::Id id, int index)
{
    // Id 12 with index 3 gives 123, and Uid2Pid turns that back into 12. The index must stay
    // within 0 to 9, or the uid falls into another id's range.
    return static_cast<int>(id) * 10 + index;
}

ParameterIdentifier::Id Uid2Pid(int uid)
{
    return static_cast<ParameterIdentifier::Id>(uid / 10);
}

} // namespace obd
