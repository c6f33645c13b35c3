# The account sign-in dialogs.
target_sources(torvane_desktop PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accountplaceholders.h
  ${CMAKE_CURRENT_LIST_DIR}/webloginbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webloginbutton.h
)
