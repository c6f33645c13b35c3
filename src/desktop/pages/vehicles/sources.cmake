# The vehicle profile dialogs: new vehicle, vehicle selection, vehicle settings.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/newvehicleview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/newvehicleview.h
  ${CMAKE_CURRENT_LIST_DIR}/newvehicleviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/newvehicleviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicledialoglayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicledialoglayout.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicleprofilewidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicleprofilewidget.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicleselectionitemviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicleselectionview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicleselectionview.h
  ${CMAKE_CURRENT_LIST_DIR}/vehicleselectionviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicleselectionviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/vehiclesettingsview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehiclesettingsview.h
  ${CMAKE_CURRENT_LIST_DIR}/vehiclesettingsviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehiclesettingsviewmodel.h
)
