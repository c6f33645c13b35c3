# The diagnostics tab.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticmonitorview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticmonitorview.h
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticmonitorviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticmonitorviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsreadviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsreadviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsview.h
  ${CMAKE_CURRENT_LIST_DIR}/oxygensensorlocationitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/oxygensensorview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oxygensensorview.h
  ${CMAKE_CURRENT_LIST_DIR}/oxygensensorviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oxygensensorviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/performancetrackingview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/performancetrackingview.h
  ${CMAKE_CURRENT_LIST_DIR}/performancetrackingviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/performancetrackingviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorview.h
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readinessmonitorviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesview.h
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesviewmodel.h
)
