# Sources of the program that use the standard library alone (paths relative
# to src/desktop). Their headers stay beside them; nothing here includes Qt.
set(TORVANE_QTFREE_SOURCES
  core/bluetoothdevicemodel.cpp
  core/serialdevicemodel.cpp
  core/tcpdevicemodel.cpp
  core/connectionoptions.cpp
  core/connectionlogger.cpp
  core/busthread.cpp
  core/readthread.cpp
  core/writethread.cpp
  core/socketbus.cpp
  core/connection.cpp
  pal/posix/systemerrortext.cpp
  pal/posix/descriptorio.cpp
  pal/posix/streamsocketbus.cpp
  pal/posix/tcpbus.cpp
  core/serialconfigurator.cpp
  pal/posix/serialbus.cpp
  pal/posix/serialprober.cpp
  pal/posix/msbluetoothbus.cpp
  pal/posix/blebus.cpp
  pal/posix/bluetoothbusfactory.cpp
  plot/plotcalc.cpp
)
