#pragma once
#include <QString>

/// Protects stored passwords (proxy, FTP) for the current user.
///
/// A random 32-byte key is made on first use and kept in the key file "Quarrimondel.key" beside the
/// settings file (mode 0600); the program holds no key of its own. A protected value is the marker
/// "QMSEC1:" followed by Base64 of a 12-byte random nonce, the AES-256-GCM cipher text and its 16-byte tag.
namespace SecretBox {

/// Full path of the key file.
QString keyFilePath();

/// True when the stored text carries the marker of a protected value.
bool isProtected(const QString& stored);

/// The clear text in its protected form; "" for "" and when no key is available (never the clear text).
QString protect(const QString& clear);

/// The clear text of a stored value: a protected value decrypted ("" when that fails: wrong key, no key,
/// damaged text), a value without the marker as it stands (written by an older version).
QString unprotect(const QString& stored);

} // namespace SecretBox
