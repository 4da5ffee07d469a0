#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class TLwQuery;

// The income catalogue: table IncTypes classifies incomes (Kind 0),
// deductions (2), tax figures (4), unified-social-tax incomes (10), report
// line keys (11 to 14), configuration groups (18) and identity documents
// (20); IncTypeLst names the members of a group row. The program loads the
// lists and the groups once per session (LoadIncCatalogue) and every tax
// figure looks its keys up here.

// The kinds of IncTypes rows.
enum TIncKind {
    kIncKindIncome = 0,
    kIncKindDeduction = 2,
    kIncKindTaxFigure = 4,
    kIncKindEsnIncome = 10,
    kIncKindEsnLine = 11,
    kIncKindStrahLine = 12,
    kIncKindPfrLine = 13,
    kIncKindRsvLine = 14,
    kIncKindGroup = 18,
    kIncKindIdentityDoc = 20,
};

// The configuration groups.
inline const QString kGroupBasicIncome = QStringLiteral("SovIncSums");
inline const QString kGroupBasicDeductions = QStringLiteral("SovIncDdc_");
inline const QString kGroupStdDeductions = QStringLiteral("StDeduct__");
inline const QString kGroupSales = QStringLiteral("IncProp___");
inline const QString kGroupPrizes = QStringLiteral("PrPriz____");
inline const QString kGroupInsurance = QStringLiteral("PrStrah___");
inline const QString kGroupInterest = QStringLiteral("PrProcent_");
inline const QString kGroupLoanBenefit = QStringLiteral("PrMVig____");
inline const QString kGroupPrizeDeduction = QStringLiteral("PrVichet__");

// The fixed tax-figure keys (Kind 4).
inline const QString kKeyBasicTax = QStringLiteral("0BasTax___");
inline const QString kKeyBasicExact = QStringLiteral("0BasExact_");
inline const QString kKeyBasicReturn = QStringLiteral("0BasReturn");
inline const QString kKeyBeginDuty = QStringLiteral("0BegDuty__");
inline const QString kKeyEndDuty = QStringLiteral("0EndDuty__");
inline const QString kKeyDividends = QStringLiteral("1DvSum____");
inline const QString kKeyDividendTax = QStringLiteral("1DvTax____");
inline const QString kKeyDividendExact = QStringLiteral("1DvExact__");
inline const QString kKeyDividendReturn = QStringLiteral("1DvReturn_");
inline const QString kKeyPrizeTax = QStringLiteral("2PrTax____");
inline const QString kKeyPrizeExact = QStringLiteral("2PrExact__");
inline const QString kKeyPrizeReturn = QStringLiteral("2PrReturn_");

// One row of a list.
struct TIncTypeItem {
    QString Shifr;
    int IncKey = 0;
    int Code = 0; // the payroll code the row is filled from; 0 none
    QString Name;
};

// The rows of one Kind in Shifr order.
class TIncType {
public:
    explicit TIncType(int kind) : Kind(kind) {}

    const int Kind;

    // Reads the rows of the kind anew; false (shown by the query wrapper,
    // the list then empty) when the statement fails.
    bool Load();
    int Count() const { return int(items_.size()); }
    const TIncTypeItem& Item(int index) const { return items_.at(index); }
    // The row of the code, without regard to case; nullptr when none.
    const TIncTypeItem* FindItem(const QString& shifr) const;
    const TIncTypeItem* FindByIncKey(int incKey) const;
    // Writes a row's payroll code and keeps it in the list; false (shown)
    // when the statement fails, the list then unchanged.
    bool SaveCode(int incKey, int code);
    // A row kept in the list only (lists built without a database).
    void Add(const TIncTypeItem& item);

private:
    QList<TIncTypeItem> items_;
};

// A configuration group: its row and its members' IncKeys in ascending order.
struct TIncCfgRec {
    QString Shifr;
    int IncKey = 0;
    QList<int> Codes;

    // Replaces the group's members in IncTypeLst, in one transaction; false
    // (shown by the query wrapper, the rows then as they were) on failure.
    bool Save() const;
};

// The nine groups, those the database has.
class TIncConfig {
public:
    static const QStringList& GroupShifrs();
    // The caption of a group; empty for any other code.
    static QString GroupCaption(const QString& shifr);
    // The Kind of a group's members: 2 for the deduction groups, 0 otherwise.
    static int MemberKind(const QString& shifr);

    bool Load();
    int Count() const { return int(groups_.size()); }
    const TIncCfgRec& Item(int index) const { return groups_.at(index); }
    TIncCfgRec* FindGroup(const QString& shifr);
    const TIncCfgRec* FindGroup(const QString& shifr) const;
    const TIncCfgRec* GroupByIncKey(int incKey) const;
    // The members of the group; nullptr when the database has no such group.
    const QList<int>* CodesOf(const QString& shifr) const;
    // "column=5" for one member, "column IN (5,7)" for several, "1=0" (no
    // row) for a group without members, empty text for an absent group.
    QString GroupCondition(const QString& shifr, const QString& column) const;
    void Add(const TIncCfgRec& group);

private:
    QList<TIncCfgRec> groups_;
};

// The whole catalogue of a session.
class TIncCatalogue {
public:
    TIncCatalogue();

    TIncConfig Config;
    // The list of the kind (0, 2, 4, 10, 11, 12, 13, 14); nullptr for another kind.
    TIncType* List(int kind);
    const TIncType* List(int kind) const;

    // Reads the groups, then the lists; stops at the first failure.
    bool Load();
    // A key to its IncKey: the groups first, then the lists of Kind 0, 2, 4
    // and 10 in that order; nothing for a key found nowhere.
    std::optional<int> ResolveKey(const QString& shifr) const;
    // The row of an IncKey in the lists of Kind 0, 2, 4 and 10 in that
    // order, with its kind; nullptr when none.
    const TIncTypeItem* FindLineItem(int incKey, int* kind = nullptr) const;

private:
    std::map<int, std::unique_ptr<TIncType>> lists_;
};

// The session's catalogue: LoadIncCatalogue makes and reads it (false when
// a statement failed), FreeIncCatalogue frees it. IncCatalogue() is nullptr
// outside a session.
bool LoadIncCatalogue();
void FreeIncCatalogue();
TIncCatalogue* IncCatalogue();
// Installs a catalogue made elsewhere (tests, tools); nullptr frees it.
void SetIncCatalogue(std::unique_ptr<TIncCatalogue> catalogue);

// The IncKey of the passport (Kind 20, Shifr 21); 0 while the database has
// none, asked again on the next call then.
int PassportDocKey();
void ResetPassportDocKey();

// Runs the statements in one transaction of the query's connection; false
// (shown by the query wrapper) when one fails, nothing of them then kept.
bool RunInOneTransaction(TLwQuery& query, const QStringList& statements);
// Runs the statements in one transaction under the lock lockSql takes (a
// WorkLockSql statement, which waits), but only when the stored
// rows still read as expectedVersion (readVersion gives what they read now):
// otherwise the user is told refusal and nothing is written. version gets
// what the rows read after the write. False (shown) on refusal or failure.
bool RunIfUnchanged(TLwQuery& query, const QString& lockSql,
                    const std::function<bool(TLwQuery&, QString&)>& readVersion, const QString& expectedVersion,
                    const QStringList& statements, const QString& refusal, QString& version);
