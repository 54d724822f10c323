#pragma once
#include <QtGlobal>

/// Peak resident memory of this process in bytes since the last `resetPeakMemory` ("VmHWM"); -1 when the
/// system does not tell.
qint64 peakMemory();

/// Starts a new peak at the present resident size (Linux: "5" into clear_refs).
void resetPeakMemory();
