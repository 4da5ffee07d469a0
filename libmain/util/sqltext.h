#pragma once

#include "libmain/util/fieldtype.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>

class Currency;
class TDateTime;

// SQL text builders: values become literals and recurring pieces of
// conditions and expressions are written the same way everywhere. The exact
// text is a contract (callers concatenate it with their own), so spacing,
// parentheses and order of pieces are fixed. Pure text functions; the ones
// that throw say so.
//
// The texts are PostgreSQL's. Where the server the system was first written
// for had its own syntax, the text keeps the same meaning in PostgreSQL:
// - the session prologue is "SET DateStyle = 'ISO, MDY'" (SqlSessionPrologue),
//   under which the month-first date literals below keep their meaning;
// - ISNULL(x,y) is written COALESCE(x,y) and text concatenation || instead of +;
// - a NULL date in SqlIsNullExpr becomes '01/01/1900', the date an empty text
//   used to stand for (PostgreSQL refuses '' as a date);
// - identifiers are quoted with double quotes in both quoting styles (there is
//   no bracket quoting); PostgreSQL keeps the case of a quoted identifier;
// - bytes are a bytea literal '\x01ab'::bytea;
// - Boolean stays 1/0: the schema keeps those columns as smallint;
// - character columns use a case-insensitive collation on which LIKE is
//   refused, so a pattern match is written
//   (<field> COLLATE "C.utf8" ILIKE '<pattern>' ESCAPE '!'), and '!' escapes
//   the characters of a value that LIKE would read as wildcards;
// - there is no master-database procedure: SqlExecOnServer runs the statement
//   itself, and a linked server is refused.

// The one statement every session runs first.
QString SqlSessionPrologue();
// Appends the session prologue (one line) to lines, which are not cleared.
void AddSqlSetOptions(QStringList& lines);

// Literals (no surrounding blanks).
//
// s in single quotes, inner quotes doubled; backslashes are literal (the
// server runs with standard_conforming_strings). PostgreSQL text cannot hold
// the NUL character: NULs are dropped from the literal.
QString SqlQuoteStr(const QString& s);
QString SqlStr(const QString& s); // SqlQuoteStr
// SqlQuoteStr(s) appended to out: a long text of many literals is written
// into its one string, without a string made for each literal.
void AppendSqlStr(QString& out, const QString& s);
// s as a literal of a script that stays on its one line: SqlQuoteStr when s
// holds no character that breaks or controls a line; otherwise E'…' with
// backslashes doubled, quotes doubled, line feeds and carriage returns as
// \n and \r, and every other control character and the Unicode line and
// paragraph separators as \uXXXX. A value typed as "…⏎GO⏎…" thus never
// forms a line of the script. NULs are dropped, as in SqlQuoteStr.
QString SqlScriptStr(const QString& s);
QString SqlInt(int n);
QString SqlIntStr(int n); // SqlInt
// The integers as one array literal ('{1,2,3}'::int[]), for "= ANY(...)":
// a long key list goes to the server as one value, not as IN-list text.
QString SqlIntArrayText(const QList<int>& values);
QString SqlBool(bool b); // "1" / "0"
// At most n decimals, rounded halves away from zero on the value's 15
// significant decimal digits, trailing zeros dropped, "." as separator, no
// thousands separators ("0.###" for n = 3). Throws Exception for NaN and
// infinities, which have no literal.
QString SqlFloatDec(double x, int n);
QString SqlFloat(double x); // SqlFloatDec(x, 3)
// The shortest text that reads back as the same double ("0.123456789",
// "1e+300"): the literal of a double-precision column. Throws Exception for
// NaN and infinities.
QString SqlFloatExact(double x);
// The exact amount with up to four decimals, trailing zeros dropped: "12.3456",
// "12.5", "12".
QString SqlCurr(Currency c);
QString SqlMoney(Currency c); // SqlCurr
// 'mm/dd/yyyy', 'mm/dd/yyyy hh:nn:ss.zzz' or 'hh:nn:ss.zzz' (the date is
// left out when it is 30.12.1899, the time when it is midnight); "NULL" for 0.
QString SqlDateTime(TDateTime d);
QString SqlDate(TDateTime d); // SqlDateTime (a time part is written when present)
// "NULL" for empty or null; '\x<lower-case hex>'::bytea for a QByteArray
// (the empty array too). Throws Exception for any other value.
QString SqlBinary(const QVariant& v);
// By the value's type: empty or null → NULL; integers (64-bit too) → decimal;
// float, double, Currency → SqlFloat; TDateTime, QDate, QDateTime →
// SqlDateTime; QString → SqlQuoteStr; bool → SqlBool; QByteArray → SqlBinary.
// Throws Exception "Значение типа <type> нельзя записать в SQL" otherwise.
// A Currency keeps three decimals here, as callers of this form expect;
// SqlCurr writes an amount exactly.
QString SqlValue(const QVariant& v);
// SqlValue, but NULL where it gives the empty text literal ''.
QString SqlValueOrNull(const QVariant& v);
// SqlValue of each element joined by "," (no blanks).
QString SqlValueList(const QVariantList& values);
// v read as the given value kind: 1 integer, 2 float, 3 date, 4 text,
// 5 NULL, 6 "1"/"0" by v ≠ 0; any other kind gives an empty text.
QString VarToSqlByKind(const QVariant& v, int kind);

// Conditions.
//
// cond empty: unchanged; where empty: cond; else where + " AND " + cond.
void AppendAnd(QString& where, const QString& cond);
// (from<=F AND F<=to), (from=F), (from<=F), (F<=to) or empty, by which of the
// dates are given (not 0). The dates are not reordered.
QString SqlDateBetween(const QString& field, TDateTime dateFrom, TDateTime dateTo);
// A search mask: trimmed and upper-cased; empty, "*" and "**" give no
// condition. A "*" at either end becomes a wildcard and makes the condition a
// pattern match "(F COLLATE "C.utf8" ILIKE 'AB%' ESCAPE '!')"; any other
// character of the mask (a "*" inside, %, _) is matched as itself. Otherwise
// "(F = 'AB')". With upper the field is compared as UPPER(F); the match
// ignores case either way.
QString SqlMaskCond(const QString& field, const QString& mask, bool upper);
// Matches alias.field against each value of a sep-separated list, each value
// optionally widened by prefix and suffix (typically "%"), which stay
// wildcards; the value's own characters are matched as themselves. A "*" at
// the start or end of a value asks for the prefix or suffix. Example for the
// values "12,*5", prefix and suffix "%":
// (((Code='12')) OR ((Code COLLATE "C.utf8" ILIKE '%5' ESCAPE '!'))).
// cutLen > 0 cuts each value to that many characters.
QString SqlMaskListCond(const QString& alias, const QString& field, const QString& values, const QString& sep,
                        const QString& prefix, const QString& suffix, bool usePrefix, bool useSuffix, int cutLen);
// The text with "!", "%" and "_" escaped by "!", so that a pattern built
// from it matches them as themselves.
QString SqlEscapeLike(const QString& text);
// What follows a column or expression to match it against a LIKE pattern
// (its wildcards % and _, escape "!"), case ignored:
// ::text COLLATE "C.utf8" ILIKE 'pattern' ESCAPE '!'
QString SqlLikeTail(const QString& pattern);
// The same match; a pattern without a character that has a case is
// compared byte for byte (::text COLLATE "C" LIKE), which is much cheaper
// over many rows.
QString SqlLikeTailCaseless(const QString& pattern);
// No items: empty; one: ='x'; several:  IN ('a','b'). Follows a field name.
QString SqlInList(const QStringList& list);
// COALESCE(expr,0) for numbers, COALESCE(expr,'') for text,
// COALESCE(expr,'01/01/1900') for dates, expr itself for other types.
QString SqlIsNullExpr(TFieldType fieldType, const QString& expr);

// Expressions and statements.
QString SqlLeftJoin(const QString& table, const QString& cond); // LEFT OUTER JOIN t ON c
// LEFT OUTER JOIN AllRef A ON A.CodeSpr=<ref> AND A.Code=<code>; without an
// alias the columns stand unqualified.
QString SqlJoinAllRef(const QString& alias, const QString& refExpr, const QString& codeExpr);
// RIGHT('<n blanks>'||RTRIM(expr),n): right-aligns a character expression.
QString SqlRightAlign(const QString& expr, int n);
// The person's full name from <p>Family, <p>Name and <p>Patronymic; p is a
// table alias with its point, or empty.
QString SqlFullName(const QString& p);
// name in double quotes, inner double quotes doubled, whatever the style;
// empty for an empty name.
QString SqlQuoteIdent(const QString& name, int style);
// Empty when name is empty or equals current ignoring case; else the quoted
// name followed by ".".
QString SqlQualifier(const QString& name, const QString& current, int style);
// The statement to run sql on the server given by prefix. With an empty
// prefix (the connection's own server) that is sql itself; a linked server
// (a non-empty prefix) throws Exception.
QString SqlExecOnServer(const QString& prefix, const QString& sql);
// A comma-separated list without repeated items (compared ignoring case);
// commas inside parentheses do not split items.
QString DistinctCommaList(const QString& list);

// msg = the exception's message; answers 0 (no error number is taken).
int GetExceptionError(const std::exception& e, QString& msg);
