#pragma once

#include "tests/payroll/work/gui/zdnwindows.h"

// The characteristics of the tasks' March 2024 (taskdata.h), with the modal
// dialogs played by the test as in the task windows' tests. Definitions of employees: 1 "Оклад"
// (number), 2 "Аттестация" (date), 3 "Совместитель" (yes/no), 4
// "Примечание" (text), 5 "Стаж" (length of service), 6 "Звание" (entry of
// book 400), 7 "Разовая" (number, holds for its month); 8 "Коэф" of the
// organisation. Employee 1 has "Оклад" 10000 from 01.01.2024 and 12000 from
// 20.03.2024, "Совместитель" "Да" since 2023, and a "Стаж" stopped in
// February. Order template 7 proposes each employee characteristic.
class PrzDataTest : public TaskWindowsTest {
protected:
    void SetUp() override
    {
        TaskWindowsTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO RefWithC (Code, UsrCode, Name, Type) VALUES (501, 12, 'Капитан', 'Rank');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, SysNo, Prz) VALUES"
            " (1, 'ОКЛ', 'Оклад', 3, 0, NULL, 0), (2, 'АТТ', 'Аттестация', 3, 1, NULL, 0),"
            " (3, 'СОВ', 'Совместитель', 3, 2, NULL, 0), (4, 'ПРИМ', 'Примечание', 3, 3, NULL, 0),"
            " (5, 'СТАЖ', 'Стаж', 3, 4, NULL, 0), (6, 'ЗВ', 'Звание', 3, 5, 400, 0),"
            " (7, 'РАЗ', 'Разовая', 3, 0, NULL, 1), (8, 'КОЭФ', 'Коэф', 1, 0, NULL, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 100);"
            "INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, Fmt, BegDate, NumVal, IntVal, DateVal) VALUES"
            " (1, 1, 1, 3, 0, DATE '2024-01-01', 10000, NULL, NULL),"
            " (2, 1, 1, 3, 0, DATE '2024-03-20', 12000, NULL, NULL),"
            " (3, 3, 1, 3, 2, DATE '2023-05-01', NULL, 1, NULL),"
            " (4, 5, 1, 3, 4, DATE '2024-02-01', NULL, NULL, NULL);"
            "SELECT setval(pg_get_serial_sequence('zpvalprz', 'id'), 100);"
            "INSERT INTO ZpDocsTemplateHdr (ID, Kind, Name) VALUES (7, 1, 'Прием');"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, PrzCode, IntVal, NumVal, StrVal, DateVal) VALUES"
            " (7, 0, 1, NULL, 15000.5, NULL, NULL), (7, 0, 2, NULL, NULL, NULL, DATE '2024-01-15'),"
            " (7, 0, 3, 0, NULL, NULL, NULL), (7, 0, 4, NULL, NULL, '', NULL),"
            " (7, 0, 5, NULL, NULL, NULL, DATE '2000-01-01'), (7, 0, 6, 501, NULL, NULL, NULL),"
            " (7, 1, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, BegDate, Place, CalcMY) VALUES"
            " (60, 6, '5-к', DATE '2024-03-10', DATE '2024-03-15', 1, DATE '2024-03-01');"
            "SELECT setval(pg_get_serial_sequence('zpdocs', 'id'), 100);"));
    }
    // The values of a characteristic of an owner as "date=value" by ID.
    QString Values(int def, int rec)
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('=', to_char(BegDate,'DD.MM.YYYY'), ZpValPrzStr(ID)),"
                                     " ';' ORDER BY ID) FROM ZpValPrz WHERE DefCode=%1 AND COALESCE(RecCode,0)=%2")
                          .arg(def)
                          .arg(rec));
    }
};
