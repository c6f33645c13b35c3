# Connection options, status and details, and the Bluetooth device search.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothsearchitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothsearchview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothsearchview.h
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothsearchviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothsearchviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectioninfoitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectioninfoview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectioninfoview.h
  ${CMAKE_CURRENT_LIST_DIR}/connectioninfoviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectioninfoviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionoptionsitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionoptionsmetatypes.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionoptionsview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectionoptionsview.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionoptionsviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectionoptionsviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionstatusitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionstatusview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectionstatusview.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionstatusviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectionstatusviewmodel.h
)
