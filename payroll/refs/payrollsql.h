#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TDateTime;
class TLwQuery;
class TTableRec;

// Routines many payroll windows, cards and reports share: fixed captions,
// SQL pieces for joins and server functions, the staff order of report
// tables, the line telling who changed a record, new document headers and
// the saved order of the bank-export list.

// Captions of codes; any other code gives an empty text. Without singular
// the first word takes the plural ending ("Приказы об увольнении").
QString GetDocKindCaption(int kind, bool singular);
QString GetPayWayCaption(int way);
QString GetTotalsCaption(int kind);
QString GetAmountKindCaption(int kind);
QString GetTaxBaseCaption(int kind);

// A count stored from 0 in the low seven bits (the top bit is a flag).
int DecodeCountByte(quint8 value);
// The code is not negative and the flag is off.
bool CheckCodeFlag(int code, bool flag);

// Server functions of subdivisions: the top-level subdivision, the full name.
QString MakeSbdTopCodeSql(const QString& expression);
QString MakeSbdFullNameSql(const QString& expression);
// The subdivision book's name column under alias ("<alias>.name <alias>Name")
// and its join for alias on the key expression, as the book builds them.
QString MakeSbdNameSql(const QString& alias);
QString MakeSbdJoin(const QString& alias, const QString& keyExpression);
// The stand-in of a builder where a report leaves the subdivision out.
QString MakeNoSbdSql(const QString& expression);
// The subdivision's name by its key; empty for 0 or a key not found.
QString GetSbdFullName(int key);
// The join of the per-employee calculation state ZpClcEmp under alias.
QString MakeClcEmpJoin(const QString& joinKeyword, const QString& alias, const QString& employee, const QString& month,
                       const QString& calc, const QString& trailing);
QString MakeClcEmpJoinByAlias(const QString& joinKeyword, const QString& sourceAlias, const QString& alias,
                              const QString& trailing);
// The address of a payment recipient: a legal entity (MainSpr 1) or an
// individual (2); empty otherwise.
QString MakeRecipientAddressSql(const QString& alias);

// The staff-ordering columns of a temporary report table, one per line.
QStringList StaffColumnsDdl();
QString MakeStaffColumnsList(const QString& alias);
// The staff columns of an employee (alias emp) whose subdivision is joined
// as sbd and post as post: each column's name with its expression, as
// FillStaffColumns writes them.
QList<QPair<QString, QString>> StaffColumnValues(const QString& emp, const QString& sbd, const QString& post,
                                                 bool fullName, int topSubdivision);
// Fills the staff columns of the table's rows (keyed by an employee in
// keyColumn): the employees of the subtree under topSubdivision (the whole
// tree for 0) keep their subdivision and sort first; the others are
// gathered under "Отдел внештатных сотрудников". Runs in the caller's
// transaction, if any.
void FillStaffColumns(TLwQuery& query, const QString& table, const QString& keyColumn, bool fullName,
                      int topSubdivision);

// "dd.mm.yyyy; user (employee)": who changed a record and when; empty for
// the add modes (1, 8). The date is left out when it is empty, the
// employee when the user has none.
QString GetUserEmpName(TLwQuery& query, int mode, int userCode, const TDateTime& date);

// A new staff document's header: the current place, the kind, the item,
// the current user, today as registration and start date, and the current
// calculation month where the record has one.
void InitDocRecord(TTableRec& rec, int kind, int itemCode);

// "ORDER BY …" of the bank-export list from the user's saved sort order,
// without the payment-sheet number (the list is one sheet's); by table
// number when nothing is left.
QString GetBankExportOrder();
// The same from a saved order text.
QString BankExportOrderFrom(const QString& saved);
