# The summary page.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/summarydtcitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/summarymonitoritemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/summaryvehicleitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/summaryview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summaryview.h
  ${CMAKE_CURRENT_LIST_DIR}/summaryviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summaryviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/summarywidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summarywidget.h
)
