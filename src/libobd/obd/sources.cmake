# The library's root: the export macro, the log file and the clock.
target_sources(obd_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/libobd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/libobd.h
  ${CMAKE_CURRENT_LIST_DIR}/obdexport.h
)
