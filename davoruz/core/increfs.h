#pragma once

#include "libmain/refs/refclass.h"

#include <QList>
#include <QSet>

// A book over the income catalogue restricted to one kind: the incomes
// (book 246, kind 0) or the deductions (book 247, kind 2). A code is used
// once within its kind.
class TIncTypesRef : public TRefClass {
public:
    TIncTypesRef(TRefListClass* list, int kind, const QString& alias);

    const int Kind;

    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void GetBaseWhere(QString& text) const override;
    // Also the uniqueness check and the searches stay within the kind.
    void ActiveCond(QString& text) const override;
    // Whether the database's catalogue keeps the month a row applies from.
    bool HasRegDate() const;

private:
    QString alias_;
};

class TIncIncRef : public TIncTypesRef {
public:
    static constexpr int kNumber = 246;
    explicit TIncIncRef(TRefListClass* list);
};

class TIncDedRef : public TIncTypesRef {
public:
    static constexpr int kNumber = 247;
    explicit TIncDedRef(TRefListClass* list);
};

// The income program's place list (book 237).
constexpr int kIncPlaceRefNumber = 237;

// Registers books 246, 247 and 237 with their classes (once).
void RegisterIncRefs();
// The books of the current database, made on first use; nullptr without one.
TIncIncRef* GetIncIncRef();
TIncDedRef* GetIncDedRef();

// The deduction types in the order the card offers them: 1 … 5, then 0.
const QList<int>& DeductionTypes();
// "Стандартные налоговые вычеты" … ; any other number "Прочие вычеты".
QString DeductionTypeText(int subKind);

// The deductions allowed for the income incKey.
QSet<int> AllowedDeductions(int incKey);
// Writes the allowed deductions of an income as changed: the ticked ones
// added, the unticked removed; the caller holds the transaction.
QStringList AllowedDeductionsSql(int incKey, const QSet<int>& ticked, const QSet<int>& unticked);
