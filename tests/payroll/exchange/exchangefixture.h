#pragma once

// A small period on the real server (two employees paid in March 2023, a
// third paid in February, the reference rows they name and some they do
// not), and a reader of the exchange file written from our own description
// of the layout, step by step on the raw bytes.
#include "payroll/exchange/exchangefile.h"
#include "payroll/exchange/lzhuf.h"
#include "platform/codepage.h"
#include "tests/payroll/paydatabase.h"

#include <QBuffer>
#include <QFile>
#include <QMap>

struct ExchangeBlock {
    QString Columns;
    QStringList Rows;
};

struct ExchangeFileRead {
    QByteArray Raw;
    TExchangeHeader Header;
    QStringList Order; // the block names as they come, "#" included
    QMap<QString, ExchangeBlock> Blocks;
    QString Error;
};

inline ExchangeFileRead ReadExchangeFile(const QString& path)
{
    ExchangeFileRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.Error = QStringLiteral("no file");
        return read;
    }
    read.Raw = file.readAll();
    QBuffer in(&read.Raw);
    in.open(QIODevice::ReadOnly);
    QByteArray body;
    try {
        read.Header = ReadExchangeHeader(in);
        QBuffer out(&body);
        out.open(QIODevice::WriteOnly);
        LzhUnpack(in, out);
    } catch (const Exception& e) {
        read.Error = e.Message();
        return read;
    }
    QBuffer blocks(&body);
    blocks.open(QIODevice::ReadOnly);
    QByteArray s;
    QString current;
    bool columns = false;
    while (ReadLenString(blocks, s)) {
        const QString text = FromCp1251(s);
        if (text.startsWith(u'#')) {
            current = text;
            read.Order << text;
            columns = true;
        } else if (columns) {
            read.Blocks[current].Columns = text;
            columns = false;
        } else {
            read.Blocks[current].Rows << text;
        }
    }
    if (!blocks.atEnd())
        read.Error = QStringLiteral("body cut short");
    return read;
}

// An exchange file of our own making for March 2023, as a sender writes it:
// the header (with the branch when given) and a body of the given strings
// (blocks, column lists, rows); cut drops the packed body's last bytes.
inline void WriteExchangeFile(const QString& path, const QStringList& strings, int cou = 0, bool cut = false)
{
    QByteArray body;
    {
        QBuffer out(&body);
        out.open(QIODevice::WriteOnly);
        for (const QString& s : strings)
            WriteLenString(ToCp1251(s), out);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    TExchangeHeader header;
    header.Date = TDateTime::FromDate(2023, 4, 2);
    header.Prefix = QStringLiteral("F");
    header.Comm = QStringLiteral("Филиал");
    header.MinMY = TDateTime::FromDate(2023, 3, 1);
    header.MaxMY = TDateTime::FromDate(2023, 3, 31);
    header.Cou = cou;
    WriteExchangeHeader(header, file);
    QBuffer in(&body);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer packedOut(&packed);
    packedOut.open(QIODevice::WriteOnly);
    LzhPack(in, packedOut);
    file.write(cut ? packed.left(packed.size() - 8) : packed);
}

// The period of March 2023 on the payroll database.
class ExchangePeriod : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES"
            " (1, '01', 'Центр', 1, '2023-03-01'), (2, '02', 'Запад', 2, '2023-03-01');"
            "INSERT INTO subdivision (KeySbd, Shifr, Name) VALUES (10, '10', 'Бухгалтерия'), (11, '11', 'Склад');"
            "INSERT INTO Employee (KeyEmp, TabNum, Family) VALUES (7, '7', 'Кассирова'), (8, '8', 'Лишний');"
            "INSERT INTO Flat (KeyCnt, Family) VALUES (20, 'Иванов'), (21, 'Петров');"
            "INSERT INTO Firm (Code, Name) VALUES (40, 'ООО Ромашка'), (41, 'ООО Лишняя');"
            "INSERT INTO ZpBank (ID, Name) VALUES (50, 'Банк'), (51, 'Другой банк');"
            "INSERT INTO ZpCorr (KeyCorr, Name, MainSpr, MainCode) VALUES (30, 'Получатель', 1, 40),"
            " (31, 'Другой', 2, 21);"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, MainSpr, MainCode, Place, Podr, BankId) VALUES"
            " (1, '1001', 'O''Brien; --', 3, 7, 1, 10, 50), (2, '1002', 'Иванов И.И.', 2, 20, 1, 10, NULL),"
            " (3, '1003', 'Вне периода', 2, 21, 2, 11, 51);"
            "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez) VALUES"
            " (1, 1, 10, 100, '2023-03-01', '2023-03-01', 1250.5), (2, 1, 10, 100, '2023-03-01', '2023-03-01', NULL),"
            " (3, 2, 11, 100, '2023-02-01', '2023-02-01', 99);"
            "INSERT INTO ZpZdn (EmpCode, Place, Podr, NuCode, CalcMY, PayRec) VALUES"
            " (1, 1, 10, 100, '2023-03-01', 30), (3, 2, 11, 100, '2023-02-01', 31);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID) VALUES (1, '2023-03-01', 1), (2, '2023-03-01', 1);"
            "INSERT INTO ZpNu (Code, Name) VALUES (100, 'Оклад')"));
    }

    static TDateTime Day(int y, int m, int d) { return TDateTime::FromDate(y, m, d); }

    // The key column's values of a block's rows, in their order.
    static QStringList Keys(const ExchangeFileRead& read, const QString& block, const QString& column)
    {
        const ExchangeBlock b = read.Blocks.value(block);
        const int at = b.Columns.split(u',').indexOf(column.toLower());
        QStringList keys;
        for (const QString& row : b.Rows)
            keys << row.split(u',').value(at);
        return keys;
    }
};
