#pragma once
#include <QtGlobal>

#include "publish/PinStore.h"

/// Keeps a trusted server key in one project's stored FTP settings (`Projects.FtpSettings`), the other
/// keys as they are.
class ProjectPinStore final : public PinStore
{
public:
    explicit ProjectPinStore(qint32 projectId);

    [[nodiscard]] Result<void> keep(const QString& pin) override;

private:
    qint32 m_projectId;
};
