#pragma once
#include <functional>

#include <QString>

/// The unattended run's log: what the generators and the upload report during "/AUTO" also goes there.
/// Nothing is installed outside a run, and then lines go nowhere; tests install a recorder.
namespace AutoLog {

using Sink = std::function<void(const QString& text)>;

/// Installs the sink; an empty one stops the logging.
void install(Sink sink);

/// Hands the text (one or more lines) to the installed sink.
void write(const QString& text);

} // namespace AutoLog
