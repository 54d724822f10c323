#pragma once
#include <QString>

#include "foundation/Result.h"

/// Where an FTP window puts a server key the user has chosen to trust, so that later log-ins to that
/// server take it without asking. The pin is "host:port sha256//<base64>", the value of the settings key
/// `TlsPin`.
class PinStore
{
public:
    virtual ~PinStore() = default;
    [[nodiscard]] virtual Result<void> keep(const QString& pin) = 0;
};
