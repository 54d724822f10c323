#pragma once
#include <QObject>
#include <QString>

class QProcess;

/// A real web server for a folder of files: Python's http.server on 127.0.0.1 with a port the system
/// chooses, speaking HTTP/1.1 with kept-alive connections, started by the caller and stopped when the
/// object goes. Folders answer with their
/// "index.html"; a folder named without its final "/" is redirected (301) to the name with it.
class StaticSiteServer final : public QObject
{
    Q_OBJECT
public:
    explicit StaticSiteServer(QObject* parent = nullptr);
    ~StaticSiteServer() override;

    /// The server's request log (one line per request: '... "GET /path HTTP/1.1" 200 -') goes into this
    /// file from the next start on; empty: thrown away.
    void setRequestLog(const QString& path) { m_requestLog = path; }

    /// Serves `folder`; false (with `error()`) when the server did not come up within `timeoutMs`.
    bool start(const QString& folder, int timeoutMs = 15000);
    void stop();

    quint16 port() const { return m_port; }

    /// "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString& path) const;

    QString error() const { return m_error; }

private:
    QProcess* m_process = nullptr;
    quint16 m_port = 0;
    QString m_error;
    QString m_requestLog;
};
