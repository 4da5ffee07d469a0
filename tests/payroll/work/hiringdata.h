#pragma once

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/work/admittance.h"
#include "payroll/work/ordertemplates.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/work/taskdata.h"
#include "tests/support/killsession.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// Hiring at place 1 in March 2024, over the tasks of taskdata.h:
//   subdivisions: group 120 "Управление" at the top, group 110 "Отдел"
//   inside it, subdivision 11 "Сектор" inside that; 12 "Склад" at the top;
//   category 12 "Врачи";
//   employee characteristics 1 "Звание" (a book entry), 2 "Выслуга", 3
//   "Оклад", 4 "Разряд" (the four roles), 5 "Надбавка" (a number), 6 "Дата
//   аттестации" (a date), 7 "Стаж в отрасли" (a length of service); 8
//   "Площадь" of the organisation;
//   admittance templates 1 "Для всех" (any), 2 "Управление" (group 120), 3
//   "Отдел" (group 110: "Надбавка" 15 and "Дата аттестации", tasks 101 in
//   "Основной" with 5000 and 102 in every calculation with 700), 4 "Отдел,
//   группа 13" (group 110 and employee group 13: task 102 in the closed
//   "Аванс"); transfer template 5 "Перевод";
//   persons 700 "Смирнов Павел Олегович" (number 7001) and 701 "Белова Ольга
//   Ивановна" of the staff book without a payroll card; person 100 has one;
//   tax cards of 2024 numbered 3 and 57, one of 2023 numbered 90.
class HiringDataTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name, path, flggrp) VALUES"
            " (120, 'У', 'Управление', '\\', 'Y'), (110, 'О', 'Отдел', '\\У\\', 'Y'),"
            " (11, '1', 'Сектор', '\\У\\О\\', NULL), (12, '2', 'Склад', '\\', NULL);"
            "INSERT INTO RefWithC (Code, UsrCode, Name, Shifr, Path, Type) VALUES"
            " (12, 12, 'Врачи', 'В', '\\', 'KATEG');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, SysNo) VALUES"
            " (1, 'Зв', 'Звание', 3, 5, 257), (2, 'Выс', 'Выслуга', 3, 4, NULL), (3, 'Окл', 'Оклад', 3, 0, NULL),"
            " (4, 'Разр', 'Разряд', 3, 0, NULL), (5, 'Надб', 'Надбавка', 3, 0, NULL),"
            " (6, 'ДатаАтт', 'Дата аттестации', 3, 1, NULL), (7, 'Стаж', 'Стаж в отрасли', 3, 4, NULL),"
            " (8, 'Пл', 'Площадь', 1, 0, NULL);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 100);"
            "INSERT INTO ZpDocsTemplateHdr (ID, Kind, Name, Podr, Kat, GrpCode, VidOpl) VALUES"
            " (1, 1, 'Для всех', 0, 0, 0, NULL), (2, 1, 'Управление', 120, 0, 0, 0),"
            " (3, 1, 'Отдел', 110, 0, 0, 0), (4, 1, 'Отдел, группа 13', 110, 0, 13, 0),"
            " (5, 5, 'Перевод', 0, 0, 0, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdocstemplatehdr', 'id'), 100);"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, PrzCode, IntVal, NumVal, StrVal, DateVal) VALUES"
            " (3, 0, 5, 0, 15, '', NULL), (3, 0, 6, 0, 0, '', DATE '2023-11-20'), (3, 0, 7, 0, 0, '', NULL);"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, NUCode, ClcID, pPrc, pDays, pSum, cSum, Calced) VALUES"
            " (3, 1, 101, 1, 5000, 0, 0, 0, 0), (3, 1, 102, 0, 0, 0, 700, 0, 0),"
            " (4, 1, 102, 2, 0, 0, 300, 0, 0);"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES"
            " (100, '1001', 'Иванов', 'Иван', 'Иванович'), (700, '7001', 'Смирнов', 'Павел', 'Олегович'),"
            " (701, '7011', 'Белова', 'Ольга', 'Ивановна');"
            "INSERT INTO IncCards (iYear, CardNum, MainSpr, MainCode) VALUES"
            " (2024, 3, 3, 400), (2024, 57, 3, 500), (2023, 90, 3, 100);"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 100);"));
        roles.Rank = 1;
        roles.YMD = 2;
        roles.OKL = 3;
        roles.Razr = 4;
    }

    // Another clerk, on a session of his own, hires person 701 and has taken
    // the next tax card number of 2024 (answered) without committing yet;
    // he commits 300 ms after the call. The caller joins otherCommit after
    // its own hiring.
    int OtherClerkHoldsTheNextCard()
    {
        OpenOtherClerk();
        otherOpen.emplace(otherClerk->Connection());
        TLwQuery other(QStringLiteral("PayDb2"));
        const int number = NextTaxCardNumber(other, 2024);
        RunQueryLines(
            &other, false,
            {QStringLiteral("INSERT INTO IncCards (iYear, CardNum, MainSpr, MainCode) VALUES (2024, %1, 3, 701)")
                 .arg(number)});
        otherCommit = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            otherOpen->Commit();
        });
        return number;
    }
    // Another clerk's session of his own, found as "PayDb2".
    void OpenOtherClerk()
    {
        otherClerk = std::make_unique<TLwDatabase>();
        otherClerk->SetDatabaseName(QStringLiteral("PayDb2"));
        otherClerk->UsrExist = false;
        otherClerk->ErrOnNoUsr = false;
        otherClerk->SetConnectParams(db_.Params());
        otherClerk->Open();
    }
    // The clerk's server session dies, as when the network drops: the
    // program learns of it at its next statement.
    void KillClerkSession() { KillSession(db_.Connection(), database_.Spid); }
    void TearDown() override
    {
        if (otherCommit.joinable())
            otherCommit.join();
        otherOpen.reset();
        otherClerk.reset();
        TaskDataTest::TearDown();
    }

    TPrzRoles roles;
    std::unique_ptr<TLwDatabase> otherClerk;
    std::optional<PgTransaction> otherOpen;
    std::thread otherCommit;
};
