#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>

class TIncCatalogue;
class TIncType;
class TLwQuery;

// The figures of the insurance reports: one line per report key (a row of
// the income catalogue of the report's kind), month and branch, in a table
// per report. A list holds the lines of one month (its Period) or, when
// Cumulative, of every month of the year up to Period: money adds up over
// the months, head counts (keys containing "Count" or "Cnt") are the report
// month's alone. The report classes below turn the stored lines into the numbered
// lines and columns of their forms.

struct TEsnRptLstItem {
    QString Shifr;
    int IncCode = 0;
    int iMonth = 0;
    Currency LstSum;
};

class TRptLst {
public:
    TRptLst(int kind, QString tableName, const TIncCatalogue* catalogue = nullptr);
    virtual ~TRptLst();
    TRptLst(const TRptLst&) = delete;
    TRptLst& operator=(const TRptLst&) = delete;

    const int Kind;
    const QString TableName;

    // The report month (its first day).
    QDate Period() const { return period_; }
    bool Cumulative = false;
    bool AutoReload = true;
    // The branch; 0 selects the lines of no branch (Reg NULL or 0).
    int Reg = 0;
    // The regressive-scale limits: 280 000 and 600 000 before 2010, 0 after.
    Currency Limit1;
    Currency Limit2;

    // Nothing when the month is unchanged; else takes it, sets the limits by
    // its year and reloads when AutoReload is on. False (shown by the query
    // wrapper) when the reload fails.
    bool SetPeriod(const QDate& date);
    // Reads the lines of Period (month or year to date) and branch anew.
    bool Load();
    // Writes the month's lines (a cumulative list writes nothing) in one
    // transaction with their four decimals. When another user saved the same
    // month and branch since this list read it, he is told and nothing is
    // written. False (shown, the stored lines then as they were) on failure.
    bool Save();

    int Count() const { return int(items_.size()); }
    const TEsnRptLstItem& Item(int index) const { return items_.at(index); }

    // The sum of the key's lines; 0 for a key the catalogue lacks.
    Currency Value(const QString& key) const;
    // A non-zero amount replaces the key's sum, zero removes its line; a new
    // line goes to the report month. A key the catalogue lacks is not kept.
    void SetValue(const QString& key, Currency amount);
    // A cumulative list takes the report month's lines from a month list of
    // the same month being edited.
    void MergeMonth(const TRptLst& other);

    int PeriodMonth() const { return period_.month(); }
    int PeriodQuarter() const { return (period_.month() + 2) / 3; }
    int PeriodYear() const { return period_.year(); }

    // A figure as the report grids show it ("#,##0.00": zero is blank).
    static QString FigureText(Currency value);
    // A head count of a line: whole persons, blank for none.
    static QString CountText(qint64 count);
    // The text of a figure that does not apply.
    static QString NotApplicableText() { return QStringLiteral("X"); }

    // The lines of the report form by type (fund or part).
    virtual Currency ReportLine(int line, int type) const = 0;
    virtual bool IsReportLineReadOnly(int line, int type) const = 0;
    virtual bool IsReportLineNotApplicable(int line, int type) const = 0;
    virtual void SetReportLine(int line, int type, Currency amount) = 0;

protected:
    const TIncType* Keys() const;
    // A count of persons times a money limit.
    static Currency PersonsTimes(Currency count, Currency limit);

private:
    QString RegCondition(const QString& column) const;
    bool ReadVersion(TLwQuery& query, QString& version) const;

    const TIncCatalogue* catalogue_;
    QDate period_;
    QString version_;
    QList<TEsnRptLstItem> items_;
};

// The unified social tax (catalogue kind 11): figure lines 10, 20, 21, 22,
// 30, 31, 32, 40 by columns 0 … 9, report lines 100 … 1300 by fund 2 … 5.
class TEsnRptLst : public TRptLst {
public:
    explicit TEsnRptLst(const TIncCatalogue* catalogue = nullptr);

    // The figure-line code of grid row 0 … 7.
    static int FigureLineOfRow(int row);
    Currency Figure(int line, int column) const;
    static bool IsFigureNotApplicable(int line, int column);
    static bool IsFigureReadOnly(int line, int column);
    void SetFigure(int line, int column, Currency amount);

    Currency ReportLine(int line, int fund) const override;
    bool IsReportLineReadOnly(int line, int fund) const override;
    bool IsReportLineNotApplicable(int line, int fund) const override;
    // The fund does not matter: each line has one key.
    void SetReportLine(int line, int fund, Currency amount) override;
};

// The pension insurance contributions (kind 12): figure lines 100, 200,
// 210, 220, 300, 400 by columns 0 … 6, report lines by type 0 … 2.
class TStrahRptLst : public TRptLst {
public:
    explicit TStrahRptLst(const TIncCatalogue* catalogue = nullptr);

    enum TRate { R66, R66h, R67s, R67n, R67sh, R67nh };
    // The rate of the report's year.
    double Rate(TRate rate) const;

    Currency Figure(int line, int column) const;
    void SetFigure(int line, int column, Currency amount);
    void SetPaid(int line, int type, Currency amount);

    Currency ReportLine(int line, int type) const override;
    bool IsReportLineReadOnly(int line, int type) const override;
    bool IsReportLineNotApplicable(int line, int type) const override;
    void SetReportLine(int line, int type, Currency amount) override;

private:
    Currency Rated(TRate rate, Currency base) const;
};

// The pension-fund contributions of 2010-2013 (kind 13): figures by code,
// report lines 100 … 150 by type 3 … 6.
class TPfrRptLst : public TRptLst {
public:
    explicit TPfrRptLst(const TIncCatalogue* catalogue = nullptr);

    static const QList<int>& GridCodes();
    Currency Figure(int code) const;

    Currency ReportLine(int line, int type) const override;
    bool IsReportLineReadOnly(int, int) const override { return false; }
    bool IsReportLineNotApplicable(int, int) const override { return false; }
    void SetReportLine(int line, int type, Currency amount) override;
};

// The quarterly calculation of contributions from 2014 (kind 14): figures by
// code, report lines 100 … 150 by type 3 total, 4 insurance part, 5
// accumulative part, 8 medical.
class TRsvRptLst : public TRptLst {
public:
    explicit TRsvRptLst(const TIncCatalogue* catalogue = nullptr);

    static const QList<int>& GridCodes();
    Currency Figure(int code) const;
    // Counts (codes 1, 2, 207, 208) are whole persons.
    static bool IsCountCode(int code) { return code == 1 || code == 2 || code == 207 || code == 208; }

    Currency ReportLine(int line, int type) const override;
    bool IsReportLineReadOnly(int, int) const override { return false; }
    bool IsReportLineNotApplicable(int, int) const override { return false; }
    void SetReportLine(int line, int type, Currency amount) override;
};

// Line codes and captions of the report windows.
int EsnLineCode(int index, bool split);
int StrahLineCode(int row);
int LineCode100(int n, bool half);
int LineCode10(int n, bool half);
int PaidLineCode(int type, bool lastQuarter);
QString RptLineCaption(int code);
QString PaidLineCaption(int code);
QString GetQuarterPeriodName(int quarter);
