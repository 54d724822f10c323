#pragma once

/// CPU seconds (user and system) this process has used so far: on a shared machine a steadier measure
/// than the clock.
double cpuSeconds();
