#include "foundation/Clock.h"

namespace {

std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

namespace Clock {

QDateTime now()
{
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void set(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

} // namespace Clock
