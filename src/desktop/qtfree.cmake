# Sources of the program that use the standard library alone (paths relative
# to src/desktop). Their headers stay beside them; nothing here includes Qt.
set(TORVANE_QTFREE_SOURCES
)
