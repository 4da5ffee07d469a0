#pragma once

#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/records/pfrrecords.h"

// Records of the monthly list as the generation leaves them, and the
// enterprise parameters their file needs.
class SvedMRecordsTest : public PfrRecordsTest {
protected:
    struct TSvedMRow {
        QString Family;
        int Month = 5;
        int Pack = 1;
        int Num = 1;
        int Type = 0;
        int Reg = 0;
        int Year = 2026;
    };
    // Ivan Ivanovich of the family, with his numbers, employed from
    // 10.01.2020 to 03.05.2026 and 1 234 567,89 of contributions; the key.
    int SvedMRecord(const TSvedMRow& r)
    {
        return Int(QStringLiteral("INSERT INTO IncSvedM (CardCode, iYear, iMonth, PackNum, Num, PackType, Reg,"
                                  " iFamily, iName, iPatronymic, StNom, INN, BegDate, EndDate, LstSum) VALUES (0,"
                                  " %7, %1, %2, %3, %4, %5, %6, 'Иван', 'Иванович', '111-222-333 44',"
                                  " '165000000001', '2020-01-10', '2026-05-03', 1234567.89) RETURNING ID")
                       .arg(r.Month)
                       .arg(r.Pack)
                       .arg(r.Num)
                       .arg(r.Type)
                       .arg(r.Reg)
                       .arg(SqlQuoteStr(r.Family))
                       .arg(r.Year));
    }
    int SvedMRecord(const QString& family, int month, int pack, int num, int type = 0, int reg = 0)
    {
        TSvedMRow row;
        row.Family = family;
        row.Month = month;
        row.Pack = pack;
        row.Num = num;
        row.Type = type;
        row.Reg = reg;
        return SvedMRecord(row);
    }
    // "month:pack/num family" of the records in order.
    QString Places()
    {
        return Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || PackNum || '/' || Num || ' ' || iFamily,"
                                     " ', ' ORDER BY iMonth, PackNum, Num) FROM IncSvedM"));
    }
    // Every parameter the file checks, the registration number left to
    // be made of the codes 075, 012 and 000123.
    static void SetSzvmPars(TSqlTStrings& pars)
    {
        for (const auto& [name, value] :
             {std::pair{"Код региона для экспорта в ПФ", "075"}, std::pair{"Код района для экспорта в ПФ", "012"},
              std::pair{"Код предприятия для экспорта в ПФ", "000123"}, std::pair{"Инн", "1650000001"},
              std::pair{"Код причины постановки на учет", "165001001"}, std::pair{"Название полное", "Общество"},
              std::pair{"Название краткое", "ооо ромашка"}})
            pars.SetValue(QString::fromUtf8(name), QString::fromUtf8(value));
    }
};
