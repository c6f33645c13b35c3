# The control units found on the vehicle and their manager.
target_sources(obd_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ecu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ecu.h
  ${CMAKE_CURRENT_LIST_DIR}/ecumanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ecumanager.h
  ${CMAKE_CURRENT_LIST_DIR}/iecu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iecu.h
  ${CMAKE_CURRENT_LIST_DIR}/iecumanager.h
  ${CMAKE_CURRENT_LIST_DIR}/manufacturer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manufacturer.h
)
