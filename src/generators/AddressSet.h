#pragma once
#include <algorithm>
#include <array>
#include <vector>

#include <QByteArrayView>
#include <QHash>

/// The addresses a writer has already written, kept as 32-bit fingerprints in buckets of one cache line,
/// so that a list of millions of URLs costs about five bytes per URL and one cache miss per address.
///
/// The 64-bit hash of an address chooses its bucket by its upper half and gives the fingerprint by its
/// lower half; a full bucket passes new fingerprints on to the next one. Told the number of addresses to
/// come, the set holds them in one table filled to about 7/8; beyond that (or when not told) it adds
/// tables of twice the size, which every look-up then reads too. Two addresses are taken for one when
/// their buckets and fingerprints agree: with 1,000,000 addresses that happens in about one run in 600,
/// with 3,000,000 in about one in 200, and leaves out one address.
class AddressSet final
{
public:
    /// `expected`: about how many addresses will go in; 0 when that is not known. A count beyond 16,777,216
    /// (a stored figure may be anything) plans for that many; more still grow the set as they come.
    explicit AddressSet(qsizetype expected = 0)
    {
        const std::size_t planned = std::min(std::size_t(std::max(expected, qsizetype(0))), kMaxPlanned);
        addTable(planned > 0 ? planned / kPlannedPerBucket + 1 : kFirstBuckets);
    }

    /// Adds the address; false when it (or, rarely, an address of the same bucket and fingerprint) was
    /// there already.
    bool insert(QByteArrayView address)
    {
        const auto hash = quint64(qHash(address, 0));
        // 0 marks an empty cell.
        const quint32 fingerprint = quint32(hash) == 0 ? 1 : quint32(hash);
        const auto upper = quint32(hash >> 32);
        if (m_tables.back().count == m_tables.back().limit)
            addTable(m_tables.back().buckets.size() * 2);
        for (std::size_t i = 0; i + 1 < m_tables.size(); ++i)
            if (find(m_tables[i], upper, fingerprint) == nullptr)
                return false;
        Table& table = m_tables.back();
        quint32* cell = find(table, upper, fingerprint);
        if (cell == nullptr)
            return false;
        *cell = fingerprint;
        ++table.count;
        ++m_size;
        return true;
    }

    /// How many addresses went in.
    qsizetype size() const { return m_size; }

private:
    static_assert(sizeof(std::size_t) >= sizeof(quint64), "the hash must keep 64 bits");
    static constexpr std::size_t kCellsPerBucket = 16;
    /// Addresses per bucket for a set told its size.
    static constexpr std::size_t kPlannedPerBucket = 14;
    /// A table takes no more than this share of its cells (in 1/16), so that runs of full buckets stay short.
    static constexpr std::size_t kMaxFillSixteenths = 15;
    static constexpr std::size_t kFirstBuckets = 1024;
    static constexpr std::size_t kMaxPlanned = std::size_t(1) << 24;

    struct alignas(64) Bucket
    {
        std::array<quint32, kCellsPerBucket> cells{};
    };

    struct Table
    {
        std::vector<Bucket> buckets;
        std::size_t count = 0;
        std::size_t limit = 0;
    };

    void addTable(std::size_t bucketCount)
    {
        Table& table = m_tables.emplace_back();
        table.buckets.resize(bucketCount);
        table.limit = bucketCount * kCellsPerBucket * kMaxFillSixteenths / 16;
    }

    /// The free cell where the fingerprint goes, or null when it is in the table already. Cells fill from
    /// the front of a bucket, and only a full bucket passes on.
    static quint32* find(Table& table, quint32 upper, quint32 fingerprint)
    {
        const std::size_t count = table.buckets.size();
        for (std::size_t b = std::size_t((quint64(upper) * count) >> 32);; b = b + 1 == count ? 0 : b + 1) {
            for (quint32& cell : table.buckets[b].cells) {
                if (cell == fingerprint)
                    return nullptr;
                if (cell == 0)
                    return &cell;
            }
        }
    }

    std::vector<Table> m_tables;
    qsizetype m_size = 0;
};
