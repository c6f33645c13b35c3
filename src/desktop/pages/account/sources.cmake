# The account sign-in dialogs.
target_sources(torvane_desktop PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accountform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accountform.h
  ${CMAKE_CURRENT_LIST_DIR}/accountplaceholders.h
  ${CMAKE_CURRENT_LIST_DIR}/applelogin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applelogin.h
  ${CMAKE_CURRENT_LIST_DIR}/googlelogin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/googlelogin.h
  ${CMAKE_CURRENT_LIST_DIR}/loginview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loginview.h
  ${CMAKE_CURRENT_LIST_DIR}/loginviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loginviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/resetpasswordview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resetpasswordview.h
  ${CMAKE_CURRENT_LIST_DIR}/resetpasswordviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resetpasswordviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/signupview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signupview.h
  ${CMAKE_CURRENT_LIST_DIR}/signupviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signupviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/weblogin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/weblogin.h
  ${CMAKE_CURRENT_LIST_DIR}/webloginbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webloginbutton.h
)
