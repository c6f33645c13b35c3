#pragma once

#include <QMetaType>

#include "obd/link/datalinkprotocol.h"
#include "transport/connectionmethod.h"

// Combo-box entries carry these as item data. Both are int-based enumerations:
// QDataStream writes and reads them as their int value.
Q_DECLARE_METATYPE(obd::ConnectionMethod)
Q_DECLARE_METATYPE(obd::DataLinkProtocol)
