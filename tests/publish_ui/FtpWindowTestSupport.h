#pragma once
#include <QString>

#include "publish/FtpForm.h"

/// The FTP fields of a window, for making settings current as the main window and the wizard do.
class FakeFtpForm final : public FtpForm
{
public:
    FtpFormValues values() const override { return m_values; }

    void show(const FtpFormValues& values) override { m_values = values; }

    QString settingsText() const override { return m_text; }

    void setSettingsText(const QString& text) override { m_text = text; }

private:
    FtpFormValues m_values;
    QString m_text;
};

namespace FtpWindowTestSupport {

constexpr int kWaitMs = 30000;

/// Settings of a direct log-in to 127.0.0.1 as "user" (security type 0 plain, 1 explicit TLS).
QString settingsText(quint16 port, const QString& password, int type = 0, const QString& directory = {});

/// Makes the settings text the current FTP settings.
void makeCurrent(const QString& settingsText);

} // namespace FtpWindowTestSupport
