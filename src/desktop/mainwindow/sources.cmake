# The main window and its view model, the dialog navigator and the dialog creation.
target_sources(torvane_mainwindow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialognavigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialognavigator.h
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/mainview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainview.h
  ${CMAKE_CURRENT_LIST_DIR}/mainviewitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/mainviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainviewmodel.h
)
