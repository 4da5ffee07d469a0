#pragma once

#include "payroll/accounting/gui/postinglist.h"
#include "platform/datetime.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class TAccGetText;
class TFltBits;

// "Сумма по счетам", "Сумма по аналитике": the debit and credit sums per
// account of the postings the postings list lets through, the total
// "ИТОГО" last. Without analytics an account counts into its first two
// parts. Read-only.
class TPrvAll_ : public TGridTools {
    Q_OBJECT

public:
    // The list's conditions are taken now: the sums stay those of the list
    // as it was filtered when they were asked for.
    TPrvAll_(TGridProv* list, bool byAnalytics, const QString& caption, QWidget* parent = nullptr);
    ~TPrvAll_() override;

    bool ByAnalytics() const { return byAnalytics_; }
    void PrepareQuery() override;
    void DoAfterOpen() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    void DropTable();
    bool byAnalytics_;
    bool tableMade_ = false;
    QString joins_;
    QString where_;
    std::unique_ptr<TAccGetText> accText_;
};

// "Группированные проводки": the postings of the list summed by document
// and posting attributes; groups of a zero sum are left out. Read-only.
class TGridChange : public TGridTools {
    Q_OBJECT

public:
    explicit TGridChange(const QStringList& sql, QWidget* parent = nullptr);
    ~TGridChange() override;

    void PrepareQuery() override;
    void RebuildColumns() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

private:
    QStringList sql_;
    std::unique_ptr<TAccGetText> debText_;
    std::unique_ptr<TAccGetText> creText_;
};

// The postings list opened for the postings behind a report amount: its
// settings are kept apart from the ordinary list's, and its filter starts
// empty each time and is never stored.
class TGridProvBySum : public TGridProv {
    Q_OBJECT

public:
    explicit TGridProvBySum(QWidget* parent = nullptr);
    void InitFilter() override {}
};

// Opens the postings behind an amount of an accounting report: the caller
// sets what the amount is made of, then Execute shows the list of those
// postings.
class TGridProvDblClick : public QObject {
    Q_OBJECT

public:
    explicit TGridProvDblClick(QWidget* mainForm = nullptr);
    ~TGridProvDblClick() override;

    // Registration date bounds (a zero date leaves the bound open).
    TDateTime RegDateFrom;
    TDateTime RegDateTo;
    // A further SQL condition of the list.
    QString ExtraWhere;
    // The branches ticked in the caller's branch choice, else one branch.
    TFltBits* CouFltField = nullptr;
    int CouCode = 0;
    // A journal by id, else by its code.
    int ZhoId = 0;
    QString JournalShifr;
    QString DebAcc;
    QString CreAcc;
    QString DebGrp;
    QString CreGrp;
    // Sources of financing (0..255) of either side.
    QSet<int> DebSrcFins;
    QSet<int> CreSrcFins;
    // The КОСГУ of a side: a code prefix, or empty for postings without one.
    void SetDebCosgu(const QString& cosgu);
    void SetCreCosgu(const QString& cosgu);

    TGridProvBySum* List() const { return list_; }
    void Execute();

private:
    QPointer<TGridProvBySum> list_;
};
