#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/sprref.h"

#include <QStringList>

class TLwQuery;

// The cash orders' books: purposes of cash (104, rows of the shared table
// "reference"), attachments (105, a plain book) and operations by КБК (308,
// table KassCBCOper). An entry of 104 or 308 leads to the operation
// templates of its receipt and expenditure orders, kept per chart of
// accounts in buhoperref.
inline constexpr int kKasTypeRefNumber = 104;
inline constexpr int kKasCommRefNumber = 105;
inline constexpr int kCBCOperRefNumber = 308;

// The template codes of an entry's orders (0: none).
struct TOperLinks {
    int In = 0;  // receipt order (direction 0)
    int Out = 0; // expenditure order (direction 1)
    bool operator==(const TOperLinks&) const = default;
};

// The link sets of an entry: the plain one (columns Ref_Id, Table_Id) and
// the VAT one (prefix "D": DRef_Id, DTable_Id).
inline const QString kPlainLinkSet;
inline const QString kVatLinkSet = QStringLiteral("D");

// The templates the entry leads to in the current chart, of one link set;
// nothing is read for the entry code 0.
TOperLinks ReadOperLinks(TLwQuery& query, const QString& table, int code, const QString& set);
// Appends to lines the statements that replace the entry's links of the
// set in the current chart (the links of other charts are not touched):
// the old ones are deleted; in the modes add (1), change (2) and add-copy
// (8) a link is inserted for each template that is not 0.
void WriteOperLinks(QStringList& lines, int mode, const QString& table, const QString& set, const TOperLinks& links,
                    int code);

// A row of KassCBCOper.
class TKasCBCOperRec : public TTableRec {
public:
    explicit TKasCBCOperRec(const QString& databaseName);
};

// Purposes of cash (book 104, alias KasType).
class TKasTypeRef : public TSprRef {
public:
    explicit TKasTypeRef(TRefListClass* list);
    void SetupColumns() override;
};

// Operations by КБК (book 308, alias Opr): a name and the pair КБК and
// КОСГУ, optionally for one budget. The list keeps to the remembered budget
// (CBCOperBudget) and to the entries of no budget.
class TCBCOperRef : public TRefClass {
public:
    explicit TCBCOperRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void ActiveCond(QString& text) const override;
};

// The budget the list of operations by КБК keeps to (0: every budget); one
// for the program, until it ends.
int& CBCOperBudget();

// Whether another entry of KassCBCOper (not the key; 0 for a new one) has
// the pair. The query runs on the caller's connection, so that inside the
// caller's transaction it sees what that transaction locked.
bool CbcCosguPairTaken(TLwQuery& query, const QString& cbc, const QString& cosgu, int key);

// Attaches the classes to 104 and 105 and registers 308 with its class.
void RegisterCashBooks();
