# The trouble-code tab.
target_sources(torvane_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabasefilterproxymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabasefilterproxymodel.h
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabasetableviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabasetableviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabaseview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabaseview.h
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabaseviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtcdatabaseviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/freezeframeview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freezeframeview.h
  ${CMAKE_CURRENT_LIST_DIR}/freezeframeviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freezeframeviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/troublecodecolumns.h
  ${CMAKE_CURRENT_LIST_DIR}/troublecodepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/troublecodepage.h
  ${CMAKE_CURRENT_LIST_DIR}/troublecodeview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/troublecodeview.h
  ${CMAKE_CURRENT_LIST_DIR}/troublecodeviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/troublecodeviewmodel.h
)
