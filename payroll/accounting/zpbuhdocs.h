#pragma once

#include "platform/datetime.h"

#include <QString>

class PgConnection;

// Payroll accounting documents (ZpBuhHdr) and their positions (ZpBuhLst):
// the month's payroll results summed into positions, and each position
// made an operation document (BuhOperDoc) with the template and accounts of
// its posting configuration row, whose postings are derived from the
// template's lines.

inline const QString kBuhDocTable = QStringLiteral("ZpBuhHdr");
inline const QString kBuhDocLineTable = QStringLiteral("ZpBuhLst");

// The number proposed for a document dated dateReg: the largest number of
// the other documents dated in that calendar year, plus one; 1 when there
// is none or the number cannot be read.
int ProposeBuhDocNumber(PgConnection& connection, int id, TDateTime dateReg);

// What the document card writes of a document that exists.
struct TBuhDocHeader {
    int Id = 0;
    int NumDoc = 0;
    TDateTime DateReg;
    TDateTime CalcMY;
    int Place = 0;
};

// Saves the header in one transaction with the change stamp of the user,
// and carries into the document's postings (BUHPROV rows whose header
// document it is) a new number other than 0 as their number and a new date
// as their document date. False, with nothing written, when the document
// is gone. A failing statement throws and leaves nothing written.
bool SaveBuhDocHeader(PgConnection& connection, const TBuhDocHeader& header, int oldNumDoc, TDateTime oldDateReg,
                      int userCode);

// Replaces the document's positions in one transaction by the results that
// the viewer's condition resWhere selects (the viewer's own SQL, built by
// its filter, on the viewer's aliases res, emp, nu, ...), summed per code, category, budget, subdivision, group and
// calculation, each stamped with the user and today. Answers the number
// of positions written; throws and writes nothing on an error.
int FillBuhDocPositions(PgConnection& connection, int id, const QString& resWhere, int userCode, TDateTime today);

// " Кол-во записей: n Сумма: s" of the document's positions.
QString BuhDocPositionsStatus(PgConnection& connection, int id);

// Who makes the operations, as they record it.
struct TBuhDocPosting {
    int Id = 0;
    QString PlanId;   // the current chart of accounts
    QString WrkPlace; // the workstation's place text
    QString Login;
    int CalcPlace = 0; // the calculation place the configuration is matched for; 0: without place
    int Reg = 0;       // the RUZ of the postings
};

// "Проводки": in one transaction, the document's earlier operation
// documents and their postings give way to one operation document per
// position (HTable_Id 'ZpBuhHdr', Table_Id 'ZpBuhLst'), with the number,
// the document date, the calculation month as registration date, and the
// template and accounts of the position's configuration row (none: NULL),
// and the postings derived from them. Two clerks at once: the second waits
// and replaces the first's. Answers the number of operation documents;
// false in found when the document is gone (nothing written).
int MakeBuhDocOperations(PgConnection& connection, const TBuhDocPosting& args, bool* found = nullptr);

// The postings of the operation documents that cond selects (a condition on
// BuhOperDoc as Doc) replaced by those their templates give: one posting per
// template line, the line's "ДБ"/"КР" standing for the document's debit and
// credit, its sum the document's by the line's sign and value. For the
// caller's transaction; answers the number of postings written.
int DeriveOperDocPostings(PgConnection& connection, const QString& cond, int reg);
// The same postings added, for operation documents that have none yet.
int WriteOperDocPostings(PgConnection& connection, const QString& cond, int reg);
