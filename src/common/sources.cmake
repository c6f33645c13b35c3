# The shared utility library: logger, events, named thread, the median of recent values.
target_sources(vantrel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cthread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cthread.h
  ${CMAKE_CURRENT_LIST_DIR}/eventproducer.h
  ${CMAKE_CURRENT_LIST_DIR}/notifier.h
  ${CMAKE_CURRENT_LIST_DIR}/recentmedian.h
  ${CMAKE_CURRENT_LIST_DIR}/tracelogger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tracelogger.h
)
