# The adapter link: the ELM327 transport and scan tool, message parsing and CAN reassembly, the data bridge to the bus.
target_sources(obd_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/answermatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/answermatch.h
  ${CMAKE_CURRENT_LIST_DIR}/baudrate.h
  ${CMAKE_CURRENT_LIST_DIR}/byteconversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byteconversion.h
  ${CMAKE_CURRENT_LIST_DIR}/canresponse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canresponse.h
  ${CMAKE_CURRENT_LIST_DIR}/databridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/databridge.h
  ${CMAKE_CURRENT_LIST_DIR}/datalinkprotocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datalinkprotocol.h
  ${CMAKE_CURRENT_LIST_DIR}/elmscantool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elmscantool.h
  ${CMAKE_CURRENT_LIST_DIR}/elmtransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elmtransport.h
  ${CMAKE_CURRENT_LIST_DIR}/iadapter.h
  ${CMAKE_CURRENT_LIST_DIR}/iconnectionlogger.h
  ${CMAKE_CURRENT_LIST_DIR}/iconnectionnotifier.h
  ${CMAKE_CURRENT_LIST_DIR}/idatabridge.h
  ${CMAKE_CURRENT_LIST_DIR}/idataconnection.h
  ${CMAKE_CURRENT_LIST_DIR}/idevice.h
  ${CMAKE_CURRENT_LIST_DIR}/messageparser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messageparser.h
  ${CMAKE_CURRENT_LIST_DIR}/transactionresult.h
)
