#pragma once
#include <QtGlobal>

/// What a long writer tells the progress window while it runs. The writer calls it between blocks of rows,
/// never while a database statement is open, so an implementation may pump the event loop there.
/// Texts are the numbers of interface texts.
class WriteProgress
{
public:
    virtual ~WriteProgress() = default;
    /// The run starts: caption, first label and the maximum of the bar.
    virtual void start(int captionText, int labelText, qint64 maximum) = 0;
    virtual void label(int labelText) = 0;

    /// A new stage with its own count: the bar starts again from 0 up to `maximum`.
    virtual void setMaximum(qint64 /*maximum*/) {}

    virtual void value(qint64 count) = 0;
    /// The run ends (also after a failure).
    virtual void finish() = 0;
};

/// Reports nothing; for runs without a window.
class NoWriteProgress final : public WriteProgress
{
public:
    void start(int, int, qint64) override {}

    void label(int) override {}

    void value(qint64) override {}

    void finish() override {}
};
