#pragma once
#include <QString>

#include "foundation/Settings.h"

/// The one reset point of the program's process-wide state for tests. Coming and going, it puts back
/// what a fresh start has: not automated, no installed prompter, crawl control or store host, crawling
/// off and no worker busy, no pool, the end detector stopped with a new run, an empty publish-after-crawl
/// list, the queue's prefetch buffer handed back and its recent URLs forgotten, the system clock. When it
/// goes it also restores the settings and the version text it found.
class ProcessStateReset
{
public:
    ProcessStateReset();
    ~ProcessStateReset();
    ProcessStateReset(const ProcessStateReset&) = delete;
    ProcessStateReset& operator=(const ProcessStateReset&) = delete;

    /// The reset on its own, for a test that must reset before its database closes.
    static void resetAll();

private:
    Settings m_settings;
    QString m_version;
};
