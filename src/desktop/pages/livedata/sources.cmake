# The live-data tab: the sensor table, the sensor graph, and the dialogs that choose their sensors.
target_sources(torvane_desktop PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/graphconfigurationview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphconfigurationview.h
  ${CMAKE_CURRENT_LIST_DIR}/graphconfigurationviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphconfigurationviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/livedataplaceholders.h
  ${CMAKE_CURRENT_LIST_DIR}/livetimeofday.cpp
  ${CMAKE_CURRENT_LIST_DIR}/livetimeofday.h
  ${CMAKE_CURRENT_LIST_DIR}/monitorview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitorview.h
  ${CMAKE_CURRENT_LIST_DIR}/sensordatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensordatalog.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorchoiceviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorchoiceviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorgraphview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorgraphview.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorgraphviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorgraphviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorselectionview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorselectionview.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorselectionviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorselectionviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorview.h
  ${CMAKE_CURRENT_LIST_DIR}/sensorviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensorviewmodel.h
)
