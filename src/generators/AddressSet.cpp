#include "generators/AddressSet.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QHash>
#include <QTemporaryFile>

namespace {

static_assert(sizeof(std::size_t) >= sizeof(quint64), "the hash must keep 64 bits");
/// Addresses per bucket for a set told its size.
constexpr std::size_t kPlannedPerBucket = 14;
/// A table takes no more than this share of its cells (in 1/16), so that runs of full buckets stay short.
constexpr std::size_t kMaxFillSixteenths = 15;
constexpr std::size_t kFirstBuckets = 1024;
constexpr std::size_t kMaxPlanned = std::size_t(1) << 24;
/// A cell numbers up to 2^32 - 1 addresses.
constexpr quint64 kMaxNumberable = (quint64(1) << 32) - 1;
constexpr qsizetype kSpillFlushBytes = 64 * 1024;
constexpr qint64 kFirstRead = 8 * 1024;
constexpr std::size_t kEveryNth = 64;

/// Bits that hold the numbers 1 to `count`.
int bitsFor(quint64 count)
{
    int bits = 1;
    while (bits < 32 && (quint64(1) << bits) <= count)
        ++bits;
    return bits;
}

quint32 readLength(const char* bytes)
{
    quint32 length = 0;
    std::memcpy(&length, bytes, sizeof length);
    return length;
}

} // namespace

AddressSet::AddressSet(qsizetype expected, const QString& spillFolder)
    : m_spillFolder(spillFolder.isEmpty() ? QDir::tempPath() : spillFolder)
{
    const std::size_t planned = std::min(std::size_t(std::max(expected, qsizetype(0))), kMaxPlanned);
    addTable(planned > 0 ? planned / kPlannedPerBucket + 1 : kFirstBuckets);
    m_every64th.reserve(planned / kEveryNth + 1);
    m_pending.reserve(kSpillFlushBytes + 1024);
}

AddressSet::~AddressSet() = default;

AddressSet::Insertion AddressSet::insert(QByteArrayView address)
{
    if (!m_error.isEmpty())
        return Insertion::Failed;
    const auto hash = quint64(qHash(address, 0));
    if (m_tables.back().count == m_tables.back().limit && !addTable(m_tables.back().buckets.size() * 2))
        return fail(QStringLiteral("The list of written addresses is full"));
    for (std::size_t i = 0; i + 1 < m_tables.size(); ++i) {
        const Found found = find(m_tables[i], hash, address);
        if (found.failed)
            return Insertion::Failed;
        if (found.known)
            return Insertion::Known;
    }
    Table& table = m_tables.back();
    const Found found = find(table, hash, address);
    if (found.failed)
        return Insertion::Failed;
    if (found.known)
        return Insertion::Known;
    if (!keep(address))
        return Insertion::Failed;
    const quint32 fingerprint = table.numberBits == 32 ? 0 : quint32(hash) >> table.numberBits;
    *found.freeCell = table.numberBits == 32 ? quint32(m_size + 1)
                                             : (fingerprint << table.numberBits) | quint32(m_size + 1);
    ++table.count;
    ++m_size;
    return Insertion::Added;
}

bool AddressSet::addTable(std::size_t bucketCount)
{
    const quint64 limit = std::min<quint64>(bucketCount * kCellsPerBucket * kMaxFillSixteenths / 16,
                                            kMaxNumberable - m_numberable);
    if (limit == 0)
        return false;
    Table& table = m_tables.emplace_back();
    table.buckets.resize(bucketCount);
    table.limit = std::size_t(limit);
    m_numberable += limit;
    table.numberBits = bitsFor(m_numberable);
    return true;
}

/// Cells fill from the front of a bucket, and only a full bucket passes on.
AddressSet::Found AddressSet::find(Table& table, quint64 hash, QByteArrayView address)
{
    const int numberBits = table.numberBits;
    const quint32 numberMask = numberBits == 32 ? ~quint32(0) : (quint32(1) << numberBits) - 1;
    const quint32 fingerprint = numberBits == 32 ? 0 : quint32(hash) >> numberBits;
    const std::size_t count = table.buckets.size();
    for (std::size_t b = std::size_t((quint64(hash >> 32) * count) >> 32);; b = b + 1 == count ? 0 : b + 1) {
        for (quint32& cell : table.buckets[b].cells) {
            if (cell == 0)
                return {&cell, false, false};
            const quint32 cellFingerprint = numberBits == 32 ? 0 : cell >> numberBits;
            if (cellFingerprint != fingerprint)
                continue;
            // The same fingerprint: compare with the address itself.
            if (equalsKept((cell & numberMask) - 1, address))
                return {nullptr, true, false};
            if (!m_error.isEmpty())
                return {nullptr, false, true};
        }
    }
}

bool AddressSet::keep(QByteArrayView address)
{
    if (m_size % kEveryNth == 0)
        m_every64th.push_back(m_spillSize + m_pending.size());
    const auto length = quint32(address.size());
    const qsizetype at = m_pending.size();
    m_pending.resize(at + qsizetype(sizeof length) + address.size());
    std::memcpy(m_pending.data() + at, &length, sizeof length);
    std::memcpy(
        m_pending.data() + at + qsizetype(sizeof length), address.data(), std::size_t(address.size()));
    return m_pending.size() < kSpillFlushBytes || flushSpill();
}

bool AddressSet::flushSpill()
{
    if (m_pending.isEmpty())
        return true;
    if (!m_spill) {
        m_spill = std::make_unique<QTemporaryFile>(
            QDir(m_spillFolder).filePath(QStringLiteral(".addresses-XXXXXX")));
        if (!m_spill->open()) {
            fail(QStringLiteral("The written addresses could not be kept in %1: %2")
                     .arg(QDir::toNativeSeparators(m_spillFolder), m_spill->errorString()));
            return false;
        }
        // Unlinked at once: the open file works on, and a crash leaves nothing in the folder.
        if (QFile::remove(m_spill->fileName()))
            m_spill->setAutoRemove(false);
    }
    if (!m_spill->seek(m_spillSize) || m_spill->write(m_pending) != m_pending.size()) {
        fail(QStringLiteral("The written addresses could not be kept in %1: %2")
                 .arg(QDir::toNativeSeparators(m_spillFolder), m_spill->errorString()));
        return false;
    }
    m_spillSize += m_pending.size();
    m_pending.resize(0); // keeps the capacity
    return true;
}

/// The kept bytes [offset, offset + size), which lie either all in the file or all in `m_pending`; null
/// when they could not be read (see `m_error`). Valid until the next call.
const char* AddressSet::keptBytes(qint64 offset, qint64 size)
{
    if (offset >= m_spillSize)
        return m_pending.constData() + (offset - m_spillSize);
    // The file only grows: what was read back before stays true.
    if (offset >= m_readOffset && offset + size <= m_readOffset + m_read.size())
        return m_read.constData() + (offset - m_readOffset);
    const qint64 want = std::min(std::max(size, kFirstRead), m_spillSize - offset);
    m_read.resize(want);
    if (want < size || !m_spill->seek(offset) || m_spill->read(m_read.data(), want) != want) {
        m_read.resize(0);
        fail(QStringLiteral("The written addresses could not be read back: ") + m_spill->errorString());
        return nullptr;
    }
    m_readOffset = offset;
    return m_read.constData();
}

/// True when address `number` is `address`; false when not, or when it could not be read (see `m_error`).
bool AddressSet::equalsKept(quint32 number, QByteArrayView address)
{
    qint64 offset = m_every64th[number / kEveryNth];
    for (quint32 skip = number % kEveryNth;; --skip) {
        const char* lengthBytes = keptBytes(offset, sizeof(quint32));
        if (lengthBytes == nullptr)
            return false;
        const quint32 length = readLength(lengthBytes);
        offset += qint64(sizeof(quint32));
        if (skip == 0) {
            if (length != quint32(address.size()))
                return false;
            const char* bytes = keptBytes(offset, length);
            return bytes != nullptr && QByteArrayView(bytes, length) == address;
        }
        offset += length;
    }
}

AddressSet::Insertion AddressSet::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
    return Insertion::Failed;
}
