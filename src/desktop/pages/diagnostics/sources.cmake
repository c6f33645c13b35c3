# The diagnostics tab.
target_sources(torvane_desktop PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsplaceholders.h
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnosticsview.h
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesview.h
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serviceroutinesviewmodel.h
)
