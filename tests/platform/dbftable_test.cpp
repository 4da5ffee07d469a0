/*
 * Feeds TDbfTable tables built in memory by DbfBytes, and checks both what it reads and what it
 * refuses. The good tables are read by record and field index in both code pages. The damaged ones
 * are made from a good one by cutting its end or rewriting the header length, and must raise
 * EDbfDamaged with the file's name in the message. Bytes and a name go to one constructor, a path
 * on disk to the other.
 */
#include "platform/dbftable.h"

#include "tests/support/dbffile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const QList<DbfColumn> kColumns = {{QStringLiteral("CODE"), 4}, {QStringLiteral("Name"), 20}};
const QList<QStringList> kRows = {{QStringLiteral("1"), QStringLiteral("Первая статья")},
                                  {QStringLiteral("22"), QStringLiteral("Ёлки и ЯЩИК")},
                                  {QStringLiteral("333"), QStringLiteral("Latin ok")}};

} // namespace

TEST(TDbfTable, reads_every_record_in_either_code_page_with_field_names_in_any_case)
{
    for (bool oem : {true, false}) {
        SCOPED_TRACE(oem ? "866" : "1251");
        const TDbfTable table(DbfBytes(kColumns, kRows, oem), QStringLiteral("t.dbf"),
                              oem ? TDbfTable::Encoding::Oem866 : TDbfTable::Encoding::Windows1251);
        ASSERT_EQ(table.RecordCount(), 3);
        const int name = table.FieldIndex(QStringLiteral("NAME"));
        // The index is used for the reads below, so a wrong one ends the test here.
        ASSERT_EQ(name, 1);
        EXPECT_EQ(table.FieldIndex(QStringLiteral("code")), 0);
        EXPECT_EQ(table.FieldIndex(QStringLiteral("Vid")), -1);
        EXPECT_EQ(table.Text(0, name).trimmed(), QStringLiteral("Первая статья"));
        EXPECT_EQ(table.Text(1, name).trimmed(), QStringLiteral("Ёлки и ЯЩИК"));
        // Text gives the field at its full width: "333" in a field of 4 keeps one space, which is
        // why the names above are trimmed before they are compared.
        EXPECT_EQ(table.Text(2, 0), QStringLiteral("333 "));
    }
}

TEST(TDbfTable, tells_records_marked_deleted)
{
    // The last argument lists the records to mark deleted, counted from 0.
    const TDbfTable table(DbfBytes(kColumns, kRows, true, {1}), QStringLiteral("t.dbf"), TDbfTable::Encoding::Oem866);
    EXPECT_FALSE(table.IsDeleted(0));
    EXPECT_TRUE(table.IsDeleted(1));
    EXPECT_FALSE(table.IsDeleted(2));
}

TEST(TDbfTable, a_file_cut_short_is_refused_naming_the_first_record_lost)
{
    const QByteArray whole = DbfBytes(kColumns, kRows, true);
    // One byte for the deletion mark, then the two fields: 25 bytes a record.
    const int recordLength = 1 + 4 + 20;
    struct Cut {
        int bytes;
        const char* says;
    };
    // The end-of-file mark plus part of the last record, then all of it and
    // part of the second, then all past the middle of the header, then all
    // past its first ten bytes.
    for (const Cut& cut : {Cut{1 + 10, "запись 3 из 3"}, Cut{1 + recordLength + 5, "запись 2 из 3"},
                           Cut{int(whole.size()) - 50, "заголовок"}, Cut{int(whole.size()) - 10, "поврежден"}}) {
        // With a header of 97 bytes, three records and the end mark the whole is 173 bytes.
        // Cutting 11 leaves 162, two records and 15 bytes of the third, so record 3 is named.
        // Cutting 31 leaves 142, one record and 20 bytes of the second. The messages count records
        // from 1.
        SCOPED_TRACE(cut.bytes);
        try {
            TDbfTable(whole.left(whole.size() - cut.bytes), QStringLiteral("cut.dbf"), TDbfTable::Encoding::Oem866);
            ADD_FAILURE() << "no error";
        } catch (const EDbfDamaged& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(cut.says))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("cut.dbf")));
        }
    }
}

TEST(TDbfTable, a_header_length_that_disagrees_with_the_field_list_is_refused_and_a_back_link_block_is_read)
{
    const QByteArray whole = DbfBytes(kColumns, kRows, true);
    const int header = 32 + 32 * 2 + 1;
    // The length is kept in bytes 8 and 9, low byte first: 97 + 263 = 360 is written as 0x68,
    // 0x01. The bytes are taken by value, so the good table stays whole for the next case.
    const auto withHeaderLength = [](QByteArray bytes, int length) {
        bytes[8] = char(length & 0xFF);
        bytes[9] = char(length >> 8);
        return bytes;
    };
    // One byte too many or too few: every record would be read shifted.
    for (int length : {header + 1, header - 1}) {
        SCOPED_TRACE(length);
        try {
            TDbfTable(withHeaderLength(whole, length), QStringLiteral("shift.dbf"), TDbfTable::Encoding::Oem866);
            ADD_FAILURE() << "no error";
        } catch (const EDbfDamaged& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("shift.dbf"))) << e.Message().toStdString();
        }
    }
    // The back-link block some writers keep between the fields and the records.
    QByteArray linked = withHeaderLength(whole, header + 263);
    // The block goes in where the records began, so they now start at byte 360, as the new header
    // length says.
    linked.insert(header, QByteArray(263, '\0'));
    const TDbfTable table(linked, QStringLiteral("linked.dbf"), TDbfTable::Encoding::Oem866);
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.Text(1, 1).trimmed(), QStringLiteral("Ёлки и ЯЩИК"));
}

TEST(TDbfTable, a_missing_file_is_an_error_not_an_empty_table)
{
    QTemporaryDir dir;
    EXPECT_THROW(TDbfTable(dir.filePath(QStringLiteral("none.dbf")), TDbfTable::Encoding::Oem866), Exception);
}
