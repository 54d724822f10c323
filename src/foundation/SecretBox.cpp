/*
 * Seals and opens stored secrets with one per-user key file. `protect` turns clear text into the
 * marker plus Base64 of nonce, cipher text and tag, and `unprotect` reverses it. Both get the 32
 * key bytes through `key()`, which creates the file only when protecting, and then call `encrypt`
 * or `decrypt`. Both cipher routines feed `kContext` as authenticated data and share the byte
 * layout, so neither can change alone.
 */
#include "foundation/SecretBox.h"

#include <memory>
#include <optional>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"

namespace {

const QString kMarker = QStringLiteral("QMSEC1:");
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Binds every cipher text to its use here.
constexpr char kContext[] = "Quarrimondel stored password";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Frees the OpenSSL context on every return path. The pointer is null when allocation fails, and
// the callers test it first.
CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytesOf(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

std::optional<QByteArray> readKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte more than a key so that an over-long file is caught. A 33-byte file yields
    // 33 bytes and is refused, as is a short or empty one.
    const QByteArray key = file.read(kKeyBytes + 1);
    if (key.size() != kKeyBytes)
        return std::nullopt;
    return key;
}

// Writes 32 random bytes to a new owner-only file. If the file already exists by the time it is
// opened, the key in it is read and used instead. A failed or short write removes the file so no
// broken key stays behind.
std::optional<QByteArray> createKey(const QString& path)
{
    QByteArray key(kKeyBytes, '\0');
    if (RAND_bytes(bytesOf(key), kKeyBytes) != 1)
        return std::nullopt;
    QFile file(path);
    // NewOnly: never replace a key that already protects values.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return readKey(path);
    if (file.write(key) != kKeyBytes || !file.flush()) {
        file.remove();
        return std::nullopt;
    }
    return key;
}

// An existing key file that cannot be used is logged and never replaced, even when
// `createWhenMissing` is set. Only a missing file leads to a new key.
std::optional<QByteArray> key(bool createWhenMissing)
{
    const QString path = SecretBox::keyFilePath();
    if (QFile::exists(path)) {
        auto existing = readKey(path);
        if (!existing)
            Log::write(
                QStringLiteral("SecretBox"), QStringLiteral("The key file cannot be used: ") + path, 2);
        return existing;
    }
    return createWhenMissing ? createKey(path) : std::nullopt;
}

// Each call uses a fresh random nonce. GCM does not pad, so the cipher text is as long as the
// clear text and the final step adds no bytes. For example, a 5-byte password gives 12 + 5 + 16 =
// 33 bytes.
std::optional<QByteArray> encrypt(const QByteArray& key, const QByteArray& clear)
{
    QByteArray nonce(kNonceBytes, '\0');
    if (RAND_bytes(bytesOf(nonce), kNonceBytes) != 1)
        return std::nullopt;
    auto ctx = newContext();
    int length = 0;
    QByteArray cipher(clear.size(), '\0');
    QByteArray tag(kTagBytes, '\0');
    // The first update passes no output buffer, so `kContext` is authenticated but never written
    // into the cipher text.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1
        && EVP_EncryptUpdate(ctx.get(),
                             nullptr,
                             &length,
                             reinterpret_cast<const unsigned char*>(kContext),
                             int(sizeof kContext - 1))
               == 1
        && EVP_EncryptUpdate(ctx.get(), bytesOf(cipher), &length, bytesOf(clear), int(clear.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), bytesOf(cipher) + length, &length) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, bytesOf(tag)) == 1;
    if (!ok)
        return std::nullopt;
    return nonce + cipher + tag;
}

// Fewer than 28 bytes are refused. Exactly 28 bytes give empty clear text.
std::optional<QByteArray> decrypt(const QByteArray& key, const QByteArray& sealed)
{
    if (sealed.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const QByteArray nonce = sealed.left(kNonceBytes);
    const QByteArray cipher = sealed.mid(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
    QByteArray tag = sealed.right(kTagBytes);
    auto ctx = newContext();
    int length = 0;
    QByteArray clear(cipher.size(), '\0');
    // The tag must be set before the final step. That step fails on a wrong key, a changed byte or
    // different authenticated data, and nothing partial is returned.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1
        && EVP_DecryptUpdate(ctx.get(),
                             nullptr,
                             &length,
                             reinterpret_cast<const unsigned char*>(kContext),
                             int(sizeof kContext - 1))
               == 1
        && EVP_DecryptUpdate(ctx.get(), bytesOf(clear), &length, bytesOf(cipher), int(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytesOf(tag)) == 1
        && EVP_DecryptFinal_ex(ctx.get(), bytesOf(clear) + length, &length) == 1;
    if (!ok)
        return std::nullopt;
    return clear;
}

} // namespace

namespace SecretBox {

QString keyFilePath()
{
    return AppPaths::configDir() + QLatin1Char('/') + AppPaths::programName() + QStringLiteral(".key");
}

bool isProtected(const QString& stored)
{
    return stored.startsWith(kMarker);
}

QString protect(const QString& clear)
{
    if (clear.isEmpty())
        return {};
    const auto secret = key(true);
    if (!secret)
        return {};
    const auto sealed = encrypt(*secret, clear.toUtf8());
    return sealed ? kMarker + QString::fromLatin1(sealed->toBase64()) : QString();
}

QString unprotect(const QString& stored)
{
    if (!isProtected(stored))
        return stored;
    // Decryption never creates a key, since a new key could not open values sealed with another.
    const auto secret = key(false);
    if (!secret)
        return {};
    // Strict decoding: any invalid character makes the decode fail, and the value then reads as
    // empty.
    const auto sealed = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed)
        return {};
    const auto clear = decrypt(*secret, *sealed);
    return clear ? QString::fromUtf8(*clear) : QString();
}

} // namespace SecretBox
