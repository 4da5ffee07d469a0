#pragma once

#include "davoruz/core/incsettings.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/pfrpackxml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/davoruz/incdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

inline const QString kPfrTestAddress = QStringLiteral(",123456,Москва г,,,,Тверская ул,Д.5,КОРП.2,КВ.15");

// The enterprise of the pension-fund files: its names, tax numbers and its
// numbers at the fund (enterprise code 123, so files "00012300.<pack>").
inline void SetPfrTestEnterprise(TSqlTStrings& pars)
{
    const QList<QPair<QString, QString>> requisites{{kParFullName, QStringLiteral("ГБОУ \"Школа № 5\" & <Сад>")},
                                                    {kParShortName, QStringLiteral("Школа № 5")},
                                                    {kParInn, QStringLiteral("7701234567")},
                                                    {kParKpp, QStringLiteral("770101001")},
                                                    {kParPfrRegNumber, QStringLiteral("075-012-000123")},
                                                    {kParPfrRegion, QStringLiteral("075")},
                                                    {kParPfrDistrict, QStringLiteral("012")},
                                                    {kParPfrEnterprise, QStringLiteral("123")}};
    for (const auto& [name, value] : requisites)
        pars.SetValue(name, value);
}

// The lines of a 04.00 file as an independent CSV reader splits them,
// fields joined by "|"; the file is copied into dir for the reader.
inline QStringList PfrTextRows(const QByteArray& bytes, const QTemporaryDir& dir)
{
    QFile file(dir.filePath(QStringLiteral("csv.txt")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nwith open(sys.argv[1], encoding='cp866', newline='') as f:\n"
                                 "    for row in csv.reader(f):\n        print('|'.join(row))"),
                  file.fileName()});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The enterprise of the pension-fund files and the records of its packs,
// written straight into the record tables as the generation leaves them.
class PfrPackTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        SetPfrTestEnterprise(pars_);
    }

    // A record of a form's table; its key. values: the columns after the
    // common ones, as SQL.
    int Record(const QString& table, int pack, int num, const QString& family, const QString& address = QString(),
               const char* moreColumns = "", const char* moreValues = "")
    {
        const QString more = QString::fromUtf8(moreColumns);
        const QString values = QString::fromUtf8(moreValues);
        const bool yearly = table == u"IncIndSved3";
        return Int(QStringLiteral("INSERT INTO %1 (CardCode, iYear, %2 PackNum, Num, PackType, Reg, StNom, iFamily,"
                                  " iName, iPatronymic, Address, BegDate, EndDate, StrSum %3) VALUES (5, 2026, %4 %5,"
                                  " %6, 0, 0, '112-233-445 95', %7, 'Иван', 'Петрович', %8, DATE '2026-04-01',"
                                  " DATE '2026-06-30', 1234.567 %9) RETURNING ID")
                       .arg(table, yearly ? QString() : QStringLiteral("Kvart,"),
                            more.isEmpty() ? QString() : u',' + more, yearly ? QString() : QStringLiteral("1,"))
                       .arg(pack)
                       .arg(num)
                       .arg(Lit(family), Lit(address), values.isEmpty() ? QString() : u',' + values));
    }
    void Period(const QString& table, int record, const QString& beg, const QString& end, const QString& code)
    {
        Exec(QStringLiteral("INSERT INTO %1 (HdrCode, BegDate, EndDate, CodUsl) VALUES (%2, DATE '%3', DATE '%4', %5)")
                 .arg(table)
                 .arg(record)
                 .arg(beg, end, code.isEmpty() ? QStringLiteral("NULL") : Lit(code)));
    }
    static QString Lit(const QString& text) { return SqlStr(text); }
    TPfrPackJob Job(TPfrPackForm form, int pack, int amount = 0) const
    {
        TPfrPackJob job;
        job.Form = form;
        job.Year = 2026;
        job.Quarter = 1;
        job.Row.PackNum = pack;
        job.Row.Amount = amount;
        job.Row.StrSum = Currency::FromRaw(24691340);
        job.Row.NakSum = Currency::FromInt(10);
        job.Row.AllSum = Currency::FromInt(50000);
        job.Row.BaseSum = Currency::FromRaw(480005000);
        job.FillDate = QDate(2026, 7, 10);
        job.FileName = PfrPackFileName(2026, QStringLiteral("075-012-000123"), pack);
        job.ProgramCaption = QStringLiteral("Davoruz");
        return job;
    }
    // Builds the file into the run's folder; its bytes, empty when it was
    // refused (the protocol says why).
    QByteArray Build(const TPfrPackJob& job, QStringList& protocol, QString* path = nullptr)
    {
        TGovXmlDocument doc(QStringLiteral("ФайлПФР"));
        if (!BuildPfrPackXml(job, pars_, doc, protocol))
            return QByteArray();
        const QByteArray bytes = doc.Bytes();
        const QString file = dir_.filePath(job.FileName);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        if (path)
            *path = file;
        return bytes;
    }

    TIncSqlTStrings pars_;
    QTemporaryDir dir_;
};
