#pragma once
#include <QByteArrayView>
#include <QHash>
#include <QSet>

/// The addresses a writer has already written, kept as 64-bit hashes, so that a list of millions of
/// URLs costs some bytes per URL whatever their length.
class AddressSet final
{
public:
    /// Adds the address; false when it (or, very rarely, an address of the same hash) was there already.
    bool insert(QByteArrayView address)
    {
        const qsizetype before = m_hashes.size();
        m_hashes.insert(quint64(qHash(address, 0)));
        return m_hashes.size() != before;
    }

private:
    static_assert(sizeof(size_t) >= sizeof(quint64), "the hash must keep 64 bits");
    QSet<quint64> m_hashes;
};
