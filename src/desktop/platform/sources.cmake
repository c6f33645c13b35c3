# What the desktop provides: the portal and theme hooks, the crash signals and the minidump writer, the keyring, the Bluetooth stack and its discovery over D-Bus, the bounded read of a regular file.
target_sources(torvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothstack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothstack.h
  ${CMAKE_CURRENT_LIST_DIR}/ibluetoothstack.h
  ${CMAKE_CURRENT_LIST_DIR}/crashsignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crashsignals.h
  ${CMAKE_CURRENT_LIST_DIR}/isecretstore.h
  ${CMAKE_CURRENT_LIST_DIR}/keychainsecretstore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keychainsecretstore.h
  ${CMAKE_CURRENT_LIST_DIR}/minidumpwriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minidumpwriter.h
  ${CMAKE_CURRENT_LIST_DIR}/msbluetoothhci.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msbluetoothhci.h
  ${CMAKE_CURRENT_LIST_DIR}/indicatorstyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indicatorstyle.h
  ${CMAKE_CURRENT_LIST_DIR}/platformhooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platformhooks.h
  ${CMAKE_CURRENT_LIST_DIR}/qtgattclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qtgattclient.h
  ${CMAKE_CURRENT_LIST_DIR}/regularfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regularfile.h
)
