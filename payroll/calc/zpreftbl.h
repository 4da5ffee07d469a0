#pragma once

#include "libmain/containers/datacollection.h"

#include <QHash>
#include <QString>

#include <vector>

// An entry of a tree the calculator walks: a coded book row, a subdivision or a budget.
class TRefTblItem : public TDataItem {
public:
    int Code = 0;
    int UsrCode = 0;
    QString Name;
    QString Shifr;
    // The group path of the entry: "\" at the top, "\A\B\" below A and B.
    QString Path;

    void ReadFields(const QVariantList& FieldList) override;
};

// The rows of one coded book (RefWithC of one Type), found by code.
class TZpRefTbl : public TDataCollection {
public:
    explicit TZpRefTbl(QString type = QString());

    void PrepareQuery() override;
    bool Load() override;

    const QString& Type() const { return type_; }
    TRefTblItem* Items(int index) const { return static_cast<TRefTblItem*>(GetItem(index)); }
    // The entry of that code, or null.
    TRefTblItem* FindItem(int code) const;
    // The code of the first entry with that user code; 0 when none or usrCode <= 0.
    int CodeByUsrCode(int usrCode) const;
    // True when ancestor is 0, equals code, or both are known and code's path
    // lies below ancestor's path + shifr + "\".
    bool IsUnder(int code, int ancestor) const;
    // Every code of the list that IsUnder ancestor; nothing for ancestor 0.
    void DescendantsOf(int ancestor, std::vector<int>& codes) const;
    void DescendantsOfUsrCode(int usrCode, std::vector<int>& codes) const;
    // Adds every code under which code lies, itself included.
    void AncestorsOf(int code, std::vector<int>& codes) const;

private:
    QString type_;
    QHash<int, int> byCode_;
};

// The subdivisions as a tree.
class TSbdCollection : public TZpRefTbl {
public:
    void PrepareQuery() override;
};

// The budgets (a flat list).
class TBudCollection : public TZpRefTbl {
public:
    void PrepareQuery() override;
};

// The five trees of employee attributes.
class TZpEmpAttr {
public:
    TZpEmpAttr();

    // False when one of them failed to load.
    bool Load();

    TZpRefTbl Groups{QStringLiteral("ZPGROUPS")};
    TZpRefTbl PaymentSystems{QStringLiteral("VIDOPL")};
    TZpRefTbl Categories{QStringLiteral("KATEG")};
    TSbdCollection Subdivisions;
    TBudCollection Budgets;
};
