# Program start and shut-down: the application object, the application controller and its view model, loading states, crash handling, quit signals.
target_sources(torvane_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app.h
  ${CMAKE_CURRENT_LIST_DIR}/applicationcontroller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applicationcontroller.h
  ${CMAKE_CURRENT_LIST_DIR}/apploadingstate.h
  ${CMAKE_CURRENT_LIST_DIR}/appviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/crashdetector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crashdetector.h
  ${CMAKE_CURRENT_LIST_DIR}/crashhandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crashhandler.h
  ${CMAKE_CURRENT_LIST_DIR}/crashhandlerimpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crashhandlerimpl.h
  ${CMAKE_CURRENT_LIST_DIR}/crashuploader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crashuploader.h
  ${CMAKE_CURRENT_LIST_DIR}/nokeyringbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nokeyringbox.h
  ${CMAKE_CURRENT_LIST_DIR}/quitsignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quitsignals.h
  ${CMAKE_CURRENT_LIST_DIR}/settingsproblembox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsproblembox.h
  ${CMAKE_CURRENT_LIST_DIR}/threadpoolsize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threadpoolsize.h
  ${CMAKE_CURRENT_LIST_DIR}/vehiclemakefollower.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehiclemakefollower.h
)
