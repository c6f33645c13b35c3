# The preferences dialog.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/generalpreferenceview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generalpreferenceview.h
  ${CMAKE_CURRENT_LIST_DIR}/preferencesview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferencesview.h
  ${CMAKE_CURRENT_LIST_DIR}/preferencesviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferencesviewmodel.h
)
