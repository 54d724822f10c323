/*
 * Keeps a mutex-guarded list of extra PEM authorities. On each easy handle it turns on peer and
 * host checks, plus a context callback that loads the list into each new connection's store.
 */
#include "foundation/CurlTrust.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <QList>
#include <QMutex>

namespace {

QMutex s_lock;
QList<QByteArray> s_authorities;

QList<QByteArray> addedAuthorities()
{
    QMutexLocker lock(&s_lock);
    return s_authorities;
}

CURLcode addToContext(CURL*, void* context, void*)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const QByteArray& pem : addedAuthorities()) {
        BIO* in = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        if (!in)
            return CURLE_OUT_OF_MEMORY;
        X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        // A PEM that does not parse is skipped, and only its first certificate is read; the store
        // keeps its own reference, so ours is freed.
        if (cert) {
            X509_STORE_add_cert(store, cert);
            X509_free(cert);
        }
    }
    return CURLE_OK;
}

} // namespace

void CurlTrust::addAuthority(const QByteArray& pem)
{
    QMutexLocker lock(&s_lock);
    s_authorities.append(pem);
}

void CurlTrust::removeAuthority(const QByteArray& pem)
{
    QMutexLocker lock(&s_lock);
    // removeOne drops one matching copy; a PEM added twice needs two removals.
    s_authorities.removeOne(pem);
}

void CurlTrust::apply(void* easy)
{
    CURL* handle = static_cast<CURL*>(easy);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // A handle applied while the list is empty gets no callback, so authorities added later do not
    // reach it.
    if (addedAuthorities().isEmpty())
        return;
    // The cached store of a handle is shared by its later connections; added authorities go into a
    // fresh one each time, so removing one takes effect.
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &addToContext);
}
