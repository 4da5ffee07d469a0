#pragma once

#include "davoruz/records/indsvedpacks.h"
#include "davoruz/records/pfrsettings.h"
#include "platform/exception.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/payroll/lockwait.h"

#include <functional>
#include <thread>

// A year of tax cards with their contribution sums and the payroll's tasks:
// the catalogue rows of kind 10 by code, people with a payroll account and a
// card of 2026, sick leave (code 701), leave without pay (702), maternity
// (703) and child care (704) as the settings' special periods.
class PfrRecordsTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        for (const char* shifr : {"18", "19", "01", "08", "15", "16"})
            types_.insert(QString::fromLatin1(shifr), AddType(10, QString::fromLatin1(shifr)));
        Setting(PfrKeys::kBolCodes, QStringLiteral("701"));
        Setting(PfrKeys::kProgCodes, QStringLiteral("702"));
        Setting(PfrKeys::kDekretCodes, QStringLiteral("703"));
        Setting(PfrKeys::kDetiCodes, QStringLiteral("704"));
        ASSERT_TRUE(LoadPfrSettings());
    }
    void TearDown() override
    {
        FreePfrSettings();
        IncDatabaseTest::TearDown();
    }
    void Setting(const QString& key, const QString& value)
    {
        Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='Индивидуальные сведения для ПФР' AND Name='%1'")
                 .arg(key));
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                            " ('Индивидуальные сведения для ПФР', '%1', '%2')")
                 .arg(key, value));
    }
    // A person (payroll account and card of 2026); the card's key.
    int Person(int code, const QString& family, const QString& beg = QString(), const QString& end = QString())
    {
        const int emp = Int(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Place, Fio) VALUES (1, %1, 1,"
                                           " 'Работник') RETURNING KeyEmp")
                                .arg(code));
        emps_.insert(code, emp);
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, iFamily, iName,"
                                  " iPatronymic, StNom, BegDate, EndDate, CntrCode, Ind, City)"
                                  " VALUES (2026, 1, %1, %1, '%2', 'Иван', 'Иванович', '111-222-333 44', %3, %4, 643,"
                                  " '420000', 'Казань') RETURNING CardKey")
                       .arg(code)
                       .arg(family)
                       .arg(beg.isEmpty() ? QStringLiteral("NULL") : u'\'' + beg + u'\'')
                       .arg(end.isEmpty() ? QStringLiteral("NULL") : u'\'' + end + u'\''));
    }
    void Sum(int card, const char* shifr, int month, const QString& sum)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                 .arg(types_.value(QString::fromLatin1(shifr)))
                 .arg(card)
                 .arg(month)
                 .arg(sum));
    }
    // A task of a person whose month went into a payment sheet (closed) or
    // not.
    void Task(int code, int nuCode, const QString& repMY, const QString& beg, const QString& end, bool closed = true)
    {
        const int emp = emps_.value(code);
        Exec(QStringLiteral("INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, Place)"
                            " VALUES (%1, %2, '%3', '%3', 0, %4, %5, 1)")
                 .arg(emp)
                 .arg(nuCode)
                 .arg(repMY)
                 .arg(beg.isEmpty() ? QStringLiteral("NULL") : u'\'' + beg + u'\'')
                 .arg(end.isEmpty() ? QStringLiteral("NULL") : u'\'' + end + u'\''));
        Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (%1, '%2', 0, %3)"
                            " ON CONFLICT (EmpCode, CalcMY, ClcID) DO NOTHING")
                 .arg(emp)
                 .arg(repMY)
                 .arg(closed ? 5 : 0));
    }
    // A payroll result of the person calculated in the month.
    void Result(int code, const QString& calcMY, int podr)
    {
        Exec(QStringLiteral("INSERT INTO ZpRez (NuCode, EmpCode, CalcMY, RepMY, Podr, Rez) VALUES (1, %1, '%2', '%2',"
                            " %3, 10)")
                 .arg(emps_.value(code))
                 .arg(calcMY)
                 .arg(podr));
    }
    // "PackNum/Num family" of the records of a table, in pack order.
    QString Numbers(const QString& table = QStringLiteral("IncIndSved"))
    {
        return Scalar(QStringLiteral("SELECT string_agg(PackNum || '/' || Num || ' ' || iFamily, ', ' ORDER BY"
                                     " PackNum, Num) FROM %1")
                          .arg(table));
    }
    // "dd.mm-dd.mm CODE" of a person's periods.
    QString Periods(const QString& family, const QString& table = QStringLiteral("IncIndSved"),
                    const QString& stag = QStringLiteral("IncISStag"))
    {
        return Scalar(QStringLiteral("SELECT string_agg(trim(to_char(s.BegDate, 'DD.MM') || '-' ||"
                                     " to_char(s.EndDate, 'DD.MM') || ' ' || COALESCE(s.CodUsl, '')), ', '"
                                     " ORDER BY s.BegDate, s.ID) FROM %2 s JOIN %1 r ON r.ID=s.HdrCode"
                                     " WHERE r.iFamily='%3'")
                          .arg(table, stag, family));
    }
    // Runs pass while another clerk's transaction, which ran the held
    // statements, is open; it commits once pass waits for it.
    void WhileAnotherClerkHolds(const QStringList& held, const std::function<void()>& pass)
    {
        PgConnection other;
        other.Open(db_.Params());
        PgConnection watcher;
        watcher.Open(db_.Params());
        other.Exec(QStringLiteral("BEGIN"));
        for (const QString& statement : held)
            other.Exec(statement);
        const int pid = database_.Connection().Exec(QStringLiteral("SELECT pg_backend_pid()")).TextAt(0, 0).toInt();
        std::thread commit([&] {
            WaitUntilBlocked(watcher, pid);
            other.Exec(QStringLiteral("COMMIT"));
        });
        pass();
        commit.join();
        other.Close();
        watcher.Close();
    }
    // Another clerk's pass of 2026 holds the year's numbering of table and
    // has written "Чужой" as pack 2 of kvart: pass is refused at once with
    // his name and writes nothing; once he commits, pass runs.
    void RefusedWhileAnotherPassHoldsTheYear(const std::function<void()>& pass,
                                             const QString& table = QStringLiteral("IncIndSved"), int kvart = 0)
    {
        // Should the pass wait after all, it fails here instead of hanging.
        database_.Connection().Exec(QStringLiteral("SET lock_timeout = '20s'"));
        PgConnection other;
        other.Open(db_.Params());
        other.Exec(QStringLiteral("BEGIN"));
        other.Exec(QStringLiteral("SELECT LwWorkLock('%1Packs', 2026)").arg(table));
        other.Exec(QStringLiteral("INSERT INTO %1 (iYear, Kvart, PackNum, Num, iFamily) VALUES (2026, %2, 2, 1,"
                                  " 'Чужой')")
                       .arg(table)
                       .arg(kvart));
        const QString holder = other.Exec(QStringLiteral("SELECT session_user")).TextAt(0, 0);
        const QString before = Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        try {
            pass();
            ADD_FAILURE() << "the pass ran while another clerk held the year";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), IndSvedPacksBusy(2026, holder));
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)), before);
        other.Exec(QStringLiteral("COMMIT"));
        other.Close();
        database_.Connection().Exec(QStringLiteral("RESET lock_timeout"));
        pass();
    }
    QString Field(const QString& family, const QString& expr, const QString& table = QStringLiteral("IncIndSved"))
    {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE iFamily='%3'").arg(expr, table, family));
    }

    QHash<QString, int> types_;
    QHash<int, int> emps_;
};
