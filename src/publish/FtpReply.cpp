/*
 * Reads a reply's three-character head as its code, so "331 Password" gives 331 and a non-numeric
 * head gives 0.
 */
#include "publish/FtpReply.h"

#include <cmath>

int FtpReply::code(const QString& reply)
{
    const QString head = reply.left(3).trimmed();
    bool isNumber = false;
    const int whole = head.toInt(&isNumber);
    if (isNumber)
        return whole;
    const double value = head.toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? int(value) : 0;
}
