#pragma once
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

/// Notes every message Qt writes, from any thread, while it lives; they still reach the handler before it.
/// Each log starts empty: what an earlier one noted is gone.
class QtMessageLog final
{
public:
    QtMessageLog()
    {
        {
            const QMutexLocker lock(&s_mutex);
            s_seen.clear();
        }
        s_previous = qInstallMessageHandler(&QtMessageLog::handle);
    }

    ~QtMessageLog() { qInstallMessageHandler(s_previous); }

    QtMessageLog(const QtMessageLog&) = delete;
    QtMessageLog& operator=(const QtMessageLog&) = delete;

    /// The messages so far that hold `text`.
    QStringList holding(const QString& text) const
    {
        const QMutexLocker lock(&s_mutex);
        return s_seen.filter(text);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            const QMutexLocker lock(&s_mutex);
            s_seen << text;
        }
        s_previous(type, context, text);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_seen;
    static inline QtMessageHandler s_previous = nullptr;
};
