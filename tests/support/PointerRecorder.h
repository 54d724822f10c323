#pragma once
#include <QString>
#include <QStringList>

#include "foundation/BusyPointer.h"
#include "support/RecordingPrompter.h"

/// Stands in for the window layer's busy pointer: records each change with the number of prompts asked
/// before it ("busy@0", "idle@0"), so a test sees that the pointer went back before a message showed.
class PointerRecorder
{
public:
    explicit PointerRecorder(const RecordingPrompter& prompter)
    {
        BusyPointer::setHandler([this, &prompter](bool busy) {
            changes << QStringLiteral("%1@%2")
                           .arg(busy ? QStringLiteral("busy") : QStringLiteral("idle"))
                           .arg(prompter.requests.size());
        });
    }

    ~PointerRecorder() { BusyPointer::setHandler({}); }

    PointerRecorder(const PointerRecorder&) = delete;
    PointerRecorder& operator=(const PointerRecorder&) = delete;

    QStringList changes;
};
