# The diagnostics tab.
target_sources(torvane_desktop PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsplaceholders.h
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsview.h
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorview.h
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorviewmodel.h
)
