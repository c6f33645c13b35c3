# The About and Check for updates dialogs.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/aboutview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aboutview.h
  ${CMAKE_CURRENT_LIST_DIR}/aboutviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aboutviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/checkupdateitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/checkupdateview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkupdateview.h
  ${CMAKE_CURRENT_LIST_DIR}/checkupdateviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkupdateviewmodel.h
)
