# Request scheduling: the dispatcher and its queue, fetchers, queries and the request proxy.
target_sources(obd_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/answerprobe.h
  ${CMAKE_CURRENT_LIST_DIR}/consolequery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consolequery.h
  ${CMAKE_CURRENT_LIST_DIR}/dispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatcher.h
  ${CMAKE_CURRENT_LIST_DIR}/fetcher.h
  ${CMAKE_CURRENT_LIST_DIR}/freezeframeconfigurationquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freezeframeconfigurationquery.h
  ${CMAKE_CURRENT_LIST_DIR}/iobdproxy.h
  ${CMAKE_CURRENT_LIST_DIR}/iquery.h
  ${CMAKE_CURRENT_LIST_DIR}/obdproxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obdproxy.h
  ${CMAKE_CURRENT_LIST_DIR}/serviceguard.h
)
