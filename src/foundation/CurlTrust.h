#pragma once
#include <QByteArray>

/// The certificate checks of the program's HTTPS fetches on libcurl: the peer's chain and host name are
/// always verified, against the system's authorities and any authority added here.
namespace CurlTrust {

/// Trusts this authority (PEM) too, until it is removed.
void addAuthority(const QByteArray& pem);
void removeAuthority(const QByteArray& pem);

/// Sets the checks on an easy handle.
void apply(void* easy);

} // namespace CurlTrust
