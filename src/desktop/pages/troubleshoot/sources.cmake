# The troubleshooting tab: the vehicle information, the adapter console and the
# adapter data log.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/consoleview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consoleview.h
  ${CMAKE_CURRENT_LIST_DIR}/consoleviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consoleviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/datalogitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/datalogtableviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datalogtableviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/datalogview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datalogview.h
  ${CMAKE_CURRENT_LIST_DIR}/datalogviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datalogviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/troubleshootview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/troubleshootview.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicleinfoview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicleinfoview.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicleinfoviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicleinfoviewmodel.h
)
