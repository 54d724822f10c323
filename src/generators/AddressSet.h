#pragma once
#include <array>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTemporaryFile;

/// The addresses a writer has already written, exactly: an address is known only when the very same
/// bytes went in before.
///
/// Memory holds four bytes per address in buckets of one cache line: the address's number in the order
/// they came and a few bits of its hash as a fingerprint. The addresses themselves go, one after the
/// other, to a temporary file that no folder lists, and memory keeps where every 64th of them begins. Only
/// when an address meets a cell of its bucket with the same fingerprint is the earlier address read back
/// and compared: for every true duplicate once, for a new address in well under one case of a hundred.
///
/// The 64-bit hash of an address chooses its bucket by its upper half; a full bucket passes new addresses
/// on to the next one. Told the number of addresses to come, the set holds them in one table filled to
/// about 7/8; beyond that (or when not told) it adds tables of twice the size, which every look-up then
/// reads too. A cell keeps as many bits of the number as its table's last address needs and the rest of
/// the 32 for the fingerprint (ten at 3,000,000 addresses).
class AddressSet final
{
public:
    enum class Insertion
    {
        /// The address is new and went in.
        Added,
        /// The address went in before.
        Known,
        /// The addresses could not be kept (see `error`); the set takes nothing more.
        Failed,
    };

    /// `expected`: about how many addresses will go in; 0 when that is not known. A count beyond 16,777,216
    /// (a stored figure may be anything) plans for that many; more still grow the set as they come.
    /// `spillFolder`: where the addresses are kept on the disk while the set lives; the system's
    /// temporary folder when empty.
    explicit AddressSet(qsizetype expected = 0, const QString& spillFolder = {});
    ~AddressSet();
    AddressSet(const AddressSet&) = delete;
    AddressSet& operator=(const AddressSet&) = delete;

    Insertion insert(QByteArrayView address);

    /// How many addresses went in.
    qsizetype size() const { return qsizetype(m_size); }

    /// Why the set failed; empty while it works.
    QString error() const { return m_error; }

private:
    static constexpr std::size_t kCellsPerBucket = 16;

    struct alignas(64) Bucket
    {
        std::array<quint32, kCellsPerBucket> cells{};
    };

    struct Table
    {
        std::vector<Bucket> buckets;
        std::size_t count = 0;
        std::size_t limit = 0;
        /// Bits of a cell that hold the address's number plus one (0 marks an empty cell).
        int numberBits = 0;
    };

    /// What `find` found: a free cell, or that the address is there (or that reading back failed).
    struct Found
    {
        quint32* freeCell = nullptr;
        bool known = false;
        bool failed = false;
    };

    bool addTable(std::size_t bucketCount);
    Found find(Table& table, quint64 hash, QByteArrayView address);
    bool keep(QByteArrayView address);
    bool equalsKept(quint32 number, QByteArrayView address);
    bool flushSpill();
    const char* keptBytes(qint64 offset, qint64 size);
    Insertion fail(const QString& why);

    std::vector<Table> m_tables;
    quint64 m_size = 0;
    /// Addresses the tables can number before they need more bits than a cell has.
    quint64 m_numberable = 0;

    QString m_spillFolder;
    std::unique_ptr<QTemporaryFile> m_spill;
    /// Kept addresses not yet written to the file, each as four bytes of length and its bytes.
    QByteArray m_pending;
    qint64 m_spillSize = 0;
    /// Where address 64 * i begins in the file.
    std::vector<qint64> m_every64th;
    /// Bytes of the file read back, starting at `m_readOffset`.
    QByteArray m_read;
    qint64 m_readOffset = 0;
    QString m_error;
};
