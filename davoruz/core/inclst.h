#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>

class TIncCatalogue;
class TLwQuery;

// The month lines of one tax card (table IncLst) and every tax figure of the
// card computed from them. Lines come from the import of payroll results
// (SrcId 0) and from corrections entered on the card (SrcId 1); each belongs
// to a branch (Reg). Month 0 carries balances into the year.
//
// A list is filled by SetCard, changed in memory by the setters and written
// by Save. Keys are resolved through the catalogue (the session's unless
// another is given); a key the catalogue lacks reads 0 and is never stored.

struct TIncLstItem {
    QString Shifr;
    int IncCode = 0;
    int Kind = 0;
    int iMonth = 0;
    Currency LstSum;
    int SrcId = 0; // 0 imported, 1 a correction entered on the card
    int Reg = 0;
};

// Which lines count in sums.
enum TIncSourceMode {
    kSourceImported = 0, // imported lines only; nothing can be set
    kSourceCorrections = 1,
    kSourceBoth = 2,
};

class TCustomIncLst {
public:
    explicit TCustomIncLst(const TIncCatalogue* catalogue = nullptr);
    virtual ~TCustomIncLst();

    // The last month of the card's period: sums and settings for later
    // months are refused as each figure says.
    int MonthLimit = 12;
    int SourceMode = kSourceImported;
    // 0: month sums add the lines of every branch; another value keeps them
    // to that branch.
    int RegFilter = 0;
    // The branch corrections are written under: the user's current branch
    // when the list is made.
    int UserReg = 0;

    int CardCode() const { return cardCode_; }
    // The catalogue kinds the list covers.
    virtual QList<int> GetKinds() const = 0;

    // Stores the card and loads its lines; a card of 0 or below clears the
    // list. False (shown by the query wrapper) when the statement fails.
    bool SetCard(int cardCode);
    // Rewrites the card's lines of the covered kinds, imported ones
    // included, in one transaction with the full four decimals; lines of
    // other kinds stay. A list without a card takes cardCode. When another
    // save changed the card's lines since this list read them, the user is
    // told and nothing is written. False (shown, nothing changed in the
    // database) on failure.
    bool Save(int cardCode = 0);

    int Count() const { return int(items_.size()); }
    const TIncLstItem& Item(int index) const { return items_.at(index); }
    // A line kept in memory (the import and tests build lists this way).
    void AddLine(const TIncLstItem& item);
    void Clear() { items_.clear(); }

    // The sum of a month of one catalogue row by SourceMode: every line of
    // the row and month of the counted sources, of RegFilter's branch or,
    // without one, of every branch (the same lines as the group sums).
    Currency MonthSum(int incKey, int month) const;
    // The imported part of MonthSum.
    Currency ImportedSum(int incKey, int month) const;
    // MonthSum of the key's row; 0 for a key the catalogue lacks.
    Currency SumByShifr(const QString& shifr, int month) const;
    // SumByShifr of months 1 to n added up.
    Currency SumMonths(const QString& shifr, int n) const;
    // Lines of any branch whose row is one of codes, over months 0 to month
    // (UpTo) or that month only (InMonth), by SourceMode; 0 without codes.
    Currency GroupSumUpTo(int month, const QList<int>* codes) const;
    Currency GroupSumInMonth(int month, const QList<int>* codes) const;
    // GroupSumInMonth over a configuration group's members.
    Currency GroupMonthSum(const QString& group, int month) const;

    // Makes the month's sum of the row read value by the correction line of
    // the user's branch (added, changed or removed). Nothing in SourceMode 0;
    // a month above MonthLimit gets no correction.
    virtual void SetSum(int incKey, int month, Currency value);
    // Nothing when the month is above MonthLimit or the key is unknown.
    void SetSumByShifr(const QString& shifr, int month, Currency value);
    // SetSum on the group's first member.
    void SetGroupSum(const QString& group, int month, Currency value);

protected:
    const TIncCatalogue* Catalogue() const;
    const QList<int>* GroupCodes(const QString& group) const;
    Currency SumOfLines(int incKey, int fromMonth, int toMonth, const QList<int>* codes, bool byReg) const;

private:
    bool Load();
    bool ReadVersion(TLwQuery& query, QString& version) const;

    const TIncCatalogue* catalogue_;
    int cardCode_ = 0;
    QString version_; // of the lines as this list read or wrote them
    QList<TIncLstItem> items_;
};

// The lines of incomes, deductions, tax figures and group rows (kinds 0, 2,
// 4, 18), with the personal income tax of the card.
class TIncLst : public TCustomIncLst {
public:
    using TCustomIncLst::TCustomIncLst;
    QList<int> GetKinds() const override;

    // Opening (0) and closing (1) tax debt: positive the person's, negative
    // the employer's. SetDuty puts the balance into month 0 so that months
    // 0 to MonthLimit add up to value.
    Currency Duty(int which) const;
    void SetDuty(int which, Currency value);

    // The basic rate (13 %).
    Currency TaxBase(int month, bool cumulative) const;
    Currency Tax13(int month, bool cumulative) const;
    Currency BaseDiff(int month, bool cumulative) const;
    // The 35 % rate.
    Currency Tax35(int month, bool cumulative) const;
    // Year figures: group 2 the basic rate, 1 dividends; which 0 calculated,
    // 1 withheld, 2 owed, 3 over-withheld, 4 for collection, 5 returned.
    Currency TaxFigure(int group, int which) const;

    // The rows of the card's tax pages; month 13 or more is the year column.
    static QString TaxRowCaption(int row);
    Currency BasicRow(int month, int row, bool cumulative) const;
    Currency DividendRow(int month, int row) const;
    Currency PrizeRow(int month, int row) const;
    // The cells a user may edit; other rows are computed and ignore a value.
    void SetBasicRow(int month, int row, Currency value);
    void SetDividendRow(int month, int row, Currency value);
    void SetPrizeRow(int month, int row, Currency value);
    // The card's year summary: group 1 dividends, 2 basic rate, 4 the 35 %
    // rate, 5 their total.
    Currency TaxSummary(int row, int group) const;

private:
    Currency CumulativeTax35(int month) const;
    Currency KeyRow(const QString& key, int month, bool cumulative) const;
};

// The lines of the unified-social-tax income kinds (kind 10), with the rows
// of the card's unified-social-tax pages.
class TEsnIncLst : public TCustomIncLst {
public:
    using TCustomIncLst::TCustomIncLst;
    QList<int> GetKinds() const override;
    // Sets with MonthLimit raised to 12 for the call.
    void SetSum(int incKey, int month, Currency value) override;

    Currency EsnRowA(int row, int month, bool cumulative = false) const;
    Currency EsnRowB(int row, int month, bool cumulative = false) const;

private:
    Currency Codes(const QStringList& codes, int month, bool cumulative) const;
};
