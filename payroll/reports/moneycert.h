#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class TLwQuery;
class TTableRec;

// Money certificates: the rules that fill a certificate (a ZpDenAttHdr
// record) from the employee's row, characteristics, results and the rank
// grade table, the lines taken from results, and the data of the two
// printed forms. The windows stand above these.

// The codes the lines and the one-time allowance take from the results
// (settings list "Отч_ДенАтт"): comma-separated code lists, empty when not
// set.
struct TDenAttSettings {
    QString NachDel; // "Отч_НачНет": accruals left out
    QString UdAdd;   // "Отч_УдДа": deductions taken (only these)
    QString EdPosob; // "Отч_ЕдРособ": codes of the one-time allowance

    static TDenAttSettings Read();
    // Rewrites all three entries of the list.
    void Write() const;
};

// The codes of a comma-separated list; anything that is not a whole number
// is left out, so a list never reaches SQL as typed.
QList<int> DenAttCodes(const QString& list);

// The employee's row of the simple employee list, as the certificate reads it.
struct TDenAttEmployee {
    bool Found = false;
    int PostCode = 0;
    int Podr = 0;
    int Bud = 0;
    TDateTime BirthDay;
    TDateTime EndDate; // dismissal date, 0 when working
    QString PersNum;
    QString Fio;
};
TDenAttEmployee ReadDenAttEmployee(TLwQuery& query, int empCode);

// The date the characteristics are read at: the day before dismissal for a
// dismissed employee, otherwise the certificate's date (0 when it has none).
TDateTime DenAttValuesDate(const TDenAttEmployee& employee, TDateTime regDate);

// The date the rank salary and the paid-up date go by: the dismissal date,
// otherwise the last day of the certificate's month.
TDateTime DenAttOkDate(const TDenAttEmployee& employee, TDateTime calcMY);

// The rank salary: the fixed sum of the band of the grade table named by
// "ДоплЗаЗван" (section "РазрТабл") that holds the rank's user code, in the
// newest version of the table entered by the date; 0 without the setting,
// without a rank or without a band.
Currency DenAttRankSum(TLwQuery& query, int rankCode, TDateTime date);

// The sum of the certificate's accrual lines.
Currency DenAttFeeSum(TLwQuery& query, int hdrId);

// Whether ZpDenAttHdr has the column RankOrg (asked anew each time).
bool DenAttHasRankOrg(TLwQuery& query);

// What filling from the employee did.
enum class TDenAttFill {
    Filled,
    // Neither a dismissal date nor a certificate date: no characteristic can
    // be read at any date, so the fields were left as they were.
    NoValuesDate,
};

// The employee chosen: his row, rank, salary, allowance percentages, length
// of service, length-of-service percentage, rank salary and paid-up date,
// written into the record's fields.
TDenAttFill FillDenAttFromEmployee(TTableRec& rec);
// The month changed: AgePrc from the month's results, OkDate.
void FillDenAttMonth(TTableRec& rec);
// The rank chosen: RankSum.
void FillDenAttRankSum(TTableRec& rec);

// "Из результатов": replaces the certificate's lines by one line per code
// with the sum of the month's results (accruals but those of "Отч_НачНет",
// deductions of "Отч_УдДа" only), plus, when keep, the lines it had;
// zero sums are dropped. One transaction: a failure leaves the lines as
// they were. When "Отч_ЕдРособ" is set, edPosob gets the sum of its codes'
// results and the function answers true.
bool FillDenAttLinesFromResults(TLwQuery& query, int hdrId, int empCode, TDateTime month, bool keep,
                                const TDenAttSettings& settings, Currency& edPosob);

// The surname followed by the initials, each with a point: "Иванов И.И.";
// a name without blanks stays as it is.
QString DenAttShortName(const QString& fullName);
// "Льготу на проезд на членов семьи в 2023 году не использовал"; empty
// without a year.
QString DenAttPrivUsedText(int otpYear, bool privUsed);

// One data source of a printed certificate: rows given in memory.
struct TDenAttSource {
    QString Alias;
    QString RangeName; // empty: the source fills single cells only
    QStringList Fields;
    QList<QVariantList> Rows;
};

// What a printed certificate is filled with: the named values and the data
// sources QTitle, QNach, QUd, (budget form) QAlim, QDolg, then QDop.
struct TDenAttReport {
    QList<QPair<QString, QVariant>> Params;
    QList<TDenAttSource> Sources;

    QVariant Param(const QString& name) const;
    const TDenAttSource* Source(const QString& alias) const;
};

// Reads the certificate; false when there is no such certificate.
bool BuildDenAttReport(TLwQuery& query, int id, bool budget, TDenAttReport& report);
