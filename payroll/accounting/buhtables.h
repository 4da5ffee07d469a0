#pragma once

#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"

#include <QString>

#include <memory>

// The records of the accounting tables. Each binds the accounting database
// (BuhDatabaseName) or the one named, opens at once (its fields are the
// table's columns) and stamps the current chart, workplace and user where
// its table keeps them. Keys are numbered by the database (identity columns
// read back with the insert).

// An account of the chart. Deleting it deletes its stored balances of the
// same chart and path (not those of its sub-accounts) in the same
// transaction.
class TPlanRec : public TTableRec {
public:
    explicit TPlanRec(const QString& databaseName = QString());
    void Clear() override;

protected:
    bool DoRead() override;
    bool DoInsert() override;
    bool DoUpdate() override;
    bool DoDelete() override;
};

// A stored balance.
class TBuhOstRec : public TTableRec {
public:
    TBuhOstRec();
    void Clear() override;
};

// A journal of operations.
class TZhoRec : public TTableRec {
public:
    TZhoRec();
    void Clear() override;
};

// A reporting statement of the journal-orders.
class TOrvRec : public TTableRec {
public:
    explicit TOrvRec(const QString& databaseName = QString());
};

// An operation template. Deleting it deletes its lines in the same
// transaction.
class THboRec : public TTableRec {
public:
    explicit THboRec(const QString& databaseName = QString());

protected:
    bool DoInsert() override;
    bool DoUpdate() override;
    bool DoDelete() override;
};

// A line of an operation template.
class TDboRec : public TTableRec {
public:
    explicit TDboRec(const QString& databaseName = QString());
    void Clear() override;

protected:
    bool DoInsert() override;
    bool DoUpdate() override;
};

// A posting. A posting without a source document (Doc_Id 0) becomes its own
// document: its key is written into Doc_Id (and HDoc_Id) in the inserting
// transaction. A write stamps the user and time only when a field other
// than the key and the stamps changed since the posting was read or
// written, so an unchanged posting written again keeps its stamps.
class TProvRec : public TLogRecCustom {
public:
    explicit TProvRec(const QString& databaseName = QString());
    ~TProvRec() override;
    void Clear() override;

protected:
    bool DoRead() override;
    bool DoInsert() override;
    bool DoUpdate() override;

private:
    void StampWriter();
    void KeepSaved();
    std::unique_ptr<TFldsRec> saved_;
};

// An operation document. Inserting it gives a document without its own key
// the new Code, and the postings it owns the current user's RUZ, in one
// transaction.
class TBODTableRec : public TTableRec {
public:
    explicit TBODTableRec(const QString& databaseName = QString());

protected:
    bool DoInsert() override;
    bool DoUpdate() override;
};

// КОСГУ.
class TBuhCOSGURec : public TTableRec {
public:
    explicit TBuhCOSGURec(const QString& databaseName = QString());
};

// The КОСГУ allowed for an account.
class TBuhCOSGUByPlanRec : public TTableRec {
public:
    explicit TBuhCOSGUByPlanRec(const QString& databaseName = QString());
    void Clear() override;
};

// A posting rule.
class TPrvRuleRec : public TTableRec {
public:
    explicit TPrvRuleRec(const QString& databaseName = QString());
    void Clear() override;
};

// A forbidden account pair: records who entered it and when, and who
// changed it last: a pair written again unchanged keeps its stamps.
class TPrvInvalidRec : public TLogRecCustom {
public:
    explicit TPrvInvalidRec(const QString& databaseName = QString());
    ~TPrvInvalidRec() override;
    void Clear() override;

protected:
    bool DoRead() override;
    bool DoUpdate() override;

private:
    std::unique_ptr<TFldsRec> read_;
};
