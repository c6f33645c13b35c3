/*
 * Answers the stack interface without any platform work: initialize reports the inverse of a test
 * flag and shutdown only counts its calls, both kept in atomics shared by the whole process.
 */
#include "bluetoothstack.h"

#include <atomic>

namespace torvane {

namespace {

std::atomic<bool> s_failInitialize{false};
std::atomic<int> s_shutdowns{0};

} // namespace

IBluetoothStack* BluetoothStack::instance()
{
    static BluetoothStack stack;
    return &stack;
}

bool BluetoothStack::initialize()
{
    return !s_failInitialize.load();
}

void BluetoothStack::shutdown()
{
    ++s_shutdowns;
}

void BluetoothStack::setFailInitializeForTesting(bool fail)
{
    s_failInitialize = fail;
}

int BluetoothStack::shutdownCountForTesting()
{
    return s_shutdowns.load();
}

} // namespace torvane
