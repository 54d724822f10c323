#pragma once
#include <array>
#include <vector>

#include <QByteArrayView>
#include <QHash>

/// The addresses a writer has already written, kept as 64-bit hashes, so that a list of millions of
/// URLs costs about ten bytes per URL whatever their length.
///
/// The hashes are spread over sixteen open-addressing tables by their top bits. Each table is a plain
/// array filled up to 90% and grown by a quarter, so that memory stays close to the eight bytes of a hash
/// and growing holds a second copy of one sixteenth of the set only (a general hash set doubles its whole
/// table at once, and keeps it at most half full).
class AddressSet final
{
public:
    /// Adds the address; false when it (or, very rarely, an address of the same hash) was there already.
    bool insert(QByteArrayView address)
    {
        quint64 hash = quint64(qHash(address, 0));
        // 0 marks an empty cell.
        if (hash == 0)
            hash = 1;
        Table& table = m_tables[hash >> (64 - kTableBits)];
        if ((table.count + 1) * 100 > table.cells.size() * kMaxLoadPercent)
            grow(table);
        if (!place(table.cells, hash))
            return false;
        ++table.count;
        return true;
    }

    /// How many addresses went in.
    qsizetype size() const
    {
        qsizetype total = 0;
        for (const Table& table : m_tables)
            total += qsizetype(table.count);
        return total;
    }

private:
    static_assert(sizeof(size_t) >= sizeof(quint64), "the hash must keep 64 bits");
    static constexpr int kTableBits = 4;
    static constexpr std::size_t kMaxLoadPercent = 90;
    static constexpr std::size_t kFirstSlots = 8;

    struct Table
    {
        std::vector<quint64> cells;
        std::size_t count = 0;
    };

    /// Puts the hash into its cell or the next free cell after it; false when it is there already.
    static bool place(std::vector<quint64>& cells, quint64 hash)
    {
        const std::size_t size = cells.size();
        for (std::size_t i = hash % size;; i = i + 1 == size ? 0 : i + 1) {
            if (cells[i] == hash)
                return false;
            if (cells[i] == 0) {
                cells[i] = hash;
                return true;
            }
        }
    }

    static void grow(Table& table)
    {
        const std::size_t size = table.cells.size();
        std::vector<quint64> larger(size < kFirstSlots ? kFirstSlots : size + size / 4);
        for (const quint64 hash : table.cells)
            if (hash != 0)
                place(larger, hash);
        table.cells = std::move(larger);
    }

    std::array<Table, std::size_t(1) << kTableBits> m_tables;
};
