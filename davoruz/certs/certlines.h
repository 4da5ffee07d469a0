#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>

class TLwQuery;
class TTableRec;

// The lines of one income certificate as its editor keeps them until it
// saves: section 3 (Kind 0, incomes by month with an attached deduction),
// section 4 (Kind 2, standard and property deductions) and section 6 (tax
// transferred). Nothing reaches the database before Save, so a cancelled
// edit leaves the certificate as it was.

inline constexpr int kCertLineIncome = 0;
inline constexpr int kCertLineDeduction = 2;

struct TCertLine {
    int Id = 0; // 0 for a line not saved yet
    int Kind = kCertLineIncome;
    int Month = 0;
    int IncCode = 0;
    QString IncShifr;
    Currency LstSum;
    int DedCode = 0;
    QString DedShifr;
    int DedSubKind = 0; // IncTypes.SubKind of the deduction: 1 standard, 3 property
    Currency DedSum;
};

struct TCertTaxLine {
    int Id = 0;
    QString Okato;
    QString Cbc;
    Currency LstSum;
};

struct TCertTotals {
    Currency BasicInc;
    Currency BasicTaxBase;
    Currency AllSumDedStd;
    Currency AllSumDedProp;
    Currency TaxCalc;
};

// The totals of section 5 from the lines: income, the taxable base (income
// less the deductions attached to incomes and the standard and property
// deductions), the two deduction sums and the tax calculated on the base.
TCertTotals CertificateTotalsOf(const QList<TCertLine>& lines);
// Writes the totals into BasicInc, BasicTaxBase, AllSumDedStd, AllSumDedProp
// and TaxCalc of the certificate's record.
void PutCertificateTotals(TTableRec& doc, const TCertTotals& totals);

class TCertLines {
public:
    QList<TCertLine> Lines;
    QList<TCertTaxLine> TaxLines;

    // Reads the certificate's lines (none for key 0).
    void Load(int docKey);
    // The lines of a kind in the order their grid shows them (section 3 by
    // month, income code and deduction code; section 4 by deduction code),
    // as indexes into Lines.
    QList<int> OrderOf(int kind) const;
    // The tax lines by OKTMO and budget code, as indexes into TaxLines.
    QList<int> TaxOrder() const;

    // Merges two section-3 lines (indexes into Lines) whose income sums
    // cancel in part or in whole: the sums are added; at zero both lines go,
    // otherwise the first line stays when its income is positive, else the
    // second. Answers the index of the line kept (-1 when both went), or the
    // refusal: "Нужно выделить две строки" when not exactly two lines are
    // given, "Нужно выделить две строки с одинаковым кодом дохода", "Обе
    // суммы положительные"; nothing is changed then.
    QString MergeNegative(const QList<int>& marked, int* kept = nullptr);

    // Replaces the certificate's stored lines by these, on the query's
    // connection: call inside the save's transaction.
    void Save(TLwQuery& query, int docKey) const;
};

// A catalogue row a line's card offers.
struct TCertChoice {
    int IncKey = 0;
    QString Shifr;
    QString Name;
    int SubKind = 0;
};
// The incomes of a section-3 line (members of "SovIncSums", every income
// without the group).
QList<TCertChoice> CertIncomeChoices();
// The deductions a section-3 line of the income may carry (those linked to
// it in IncTypeLst; every deduction while no income is chosen).
QList<TCertChoice> CertIncomeDeductionChoices(int incomeKey);
// The deductions of section 4 (members of "StDeduct__", every deduction
// without the group).
QList<TCertChoice> CertStdDeductionChoices();

// The month of a new section-3 line: January at first, then the month of
// the line last added through its card, for the rest of the program's run.
int& CertLineMonth();
