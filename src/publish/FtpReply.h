#pragma once
#include <QString>

/// Reading FTP server replies.
namespace FtpReply {

/// The number in the first three characters of a reply (blanks around it allowed); 0 when they are none.
int code(const QString& reply);

} // namespace FtpReply
