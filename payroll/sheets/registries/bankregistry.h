#pragma once

#include "payroll/sheets/sheetclosing.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

// What the registry operations depend on besides the registry: the sheet
// context for closing and reopening sheets, whether lines are linked to
// sheets through SvBExpLstVed (link mode), whether registries carry a
// budget and the database several banks, and the user's branch.
struct TRegistryContext {
    TSheetContext Sheet;
    bool LinkMode = false;
    bool HasBud = true;
    bool SeveralBanks = false;
    bool HasEmpAccount = false;
    int UserRuz = 0;
    bool HeadRuz = true;
};

// The workstation's context (rights, branch, probed tables and columns).
TRegistryContext CurrentRegistryContext();

// The default number of a new registry: the number of the registry created
// last whose number is plain digits below 2147483647, plus one; "1" when
// there is none or the look-up fails. Numbers need not be unique.
QString NextRegistryNumber(PgConnection& connection);

// What a new registry holds; RegNum empty takes the next number.
struct TRegistryHeader {
    QString RegNum;
    TDateTime RegDate;
    TDateTime VedPer; // 0: none (or no such column)
    int TypeCode = 0;
    QString Comm;
    int Place = 0;
    int BankId = 0;
    int Bud = 0;
    int UsrCode = 0;
};
// Writes a new open registry and answers its key; the next number is read
// and the row written under one lock, so two clerks adding at once get
// consecutive numbers.
int InsertRegistry(PgConnection& connection, const TRegistryHeader& header, bool hasVedPer);

// Takes sheet out of registry: reopens it (forced), clears its paid sums
// and deletes every line of the registry that carries it. One transaction
// (or the caller's); refused with the reopening's message. Sheet 0 is done
// at once.
TSheetResult RemoveSheetFromRegistry(PgConnection& connection, int sheet, int registry,
                                     const TRegistryContext& context);

// The sheets whose sums the registry's lines carry, in key order.
QList<int> RegistrySheets(PgConnection& connection, int registry, const TRegistryContext& context);

// Gives every sheet of the registry back, in one transaction: the first
// refusal stops and undoes all of it. Done's Message is "Платежные
// ведомости открыты и все задания по ним удалены." when a sheet was given
// back and withMessage, else empty.
TSheetResult ReopenRegistrySheets(PgConnection& connection, int registry, const TRegistryContext& context,
                                  bool withMessage);

// Deletes a registry with its lines, giving its sheets back first. Refused
// for a user outside the head branch when the registry holds employees of
// another branch ("В реестре есть люди из других RUZ. Удалять нельзя."),
// and with the first sheet that cannot be given back; then nothing changes.
TSheetResult DeleteRegistry(PgConnection& connection, int registry, const TRegistryContext& context);

// Whether the registry holds employees of branches other than the user's
// (always false for a head-branch user).
bool RegistryHasOtherRuz(PgConnection& connection, int registry, const TRegistryContext& context);

// Deletes one line. A line taken from sheets gives all of them back with
// every line that carries them; a line of no sheet goes alone.
TSheetResult DeleteRegistryLine(PgConnection& connection, int line, const TRegistryContext& context);

// The outcome of taking sheets into a registry: how many were taken and
// the refusals ("<num>-с выплаченными суммами", "<num>-с депонентом",
// "<num>-бюджет не соответствует реестру", "Банк не соответствует
// реестру!", "<num>-уже закрыта" for a sheet another clerk closed meanwhile).
struct TImportResult {
    int Accepted = 0;
    QStringList Errors;
    // "Были ошибки в ведомостях:\r\n" and the first ten refusals one a line,
    // "..." for more; empty without refusals.
    QString ErrorText() const;
};
// Takes the sheets, in the order given, into an open registry: each
// accepted sheet is closed at the registry's date and each of its lines
// becomes a registry line of the paid sum. The first accepted sheet fixes
// the registry's budget (when it has none) and, with several banks, its
// bank. One transaction; the registry row is held meanwhile.
TImportResult ImportSheets(PgConnection& connection, int registry, const QList<int>& sheets,
                           const TRegistryContext& context);

// The outcome of adding from results: lines added and employees left out
// because that month was paid to them already.
struct TAddResult {
    int Added = 0;
    int Skipped = 0;
};
// Adds one line per employee of place with results of code in month:
// their sum, when not zero. An employee whose month a payment sheet holds,
// or who is on a line of no sheet in this registry or in another registry
// of that month already, is left out: the sum would be paid twice.
TAddResult AddFromResults(PgConnection& connection, int registry, int place, TDateTime month, int code,
                          const TRegistryContext& context);

// Merges the lines of one person (employee records sharing MainSpr and
// MainCode), one account and one origin (sheets or not) into the line of
// the smallest key, with their total and all their sheet links. Link mode
// only; answers the number of lines removed.
int MergeRegistryLines(PgConnection& connection, int registry, const TRegistryContext& context);

// Closes (or opens) a registry. Refused with "Реестр уже закрыт" ("Реестр
// уже открыт") when another clerk did it meanwhile, and without the
// change right.
TSheetResult SetRegistryClosed(PgConnection& connection, int registry, bool closed, const TRegistryContext& context);

// The registry's total ("Сумма по реестру").
Currency RegistrySum(PgConnection& connection, int registry);
