# The desktop keyring through QtKeychain (qtkeychain-qt6-dev). Its imported
# target is made global so the test programs in other folders link it too; the
# platform layer links it.
find_package(Qt6Keychain REQUIRED)
set_target_properties(qt6keychain PROPERTIES IMPORTED_GLOBAL TRUE)
target_link_libraries(torvane_platform PUBLIC qt6keychain)
