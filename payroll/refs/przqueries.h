#pragma once

#include "platform/datetime.h"

#include <QString>

class TLwQuery;

// Reading additional characteristic values in SQL: the value in force on a
// date, the values of a period collected into a session table, the calls of
// the server functions, and the texts that show types, holders and lengths
// of service.

// "Числовой", "Дата", "Логический", "Строковый", "Выслуга", "Справочник" for
// types 0..5; empty for any other.
QString GetPrzTypeCaption(int fmt);
// 1 "Общая" (singular) or "Общие", 2 "Подразделений", 3 "Работников".
QString GetPrzScopeCaption(int scope, bool singular);

// Opens the query on the value of the definition for the record in force on
// the date: the newest value begun by then, or, for a definition that holds
// for whole months, the newest value of the date's month; among values of
// one date the highest ID; a definition that ends with its year takes no
// value of an earlier year. The condition and the join are added when given;
// columns defaults to "Val.*". The query stays open (empty when none holds).
void ReadPrzValue(TLwQuery& query, int defCode, int recCode, const QString& condition, const QString& join,
                  const QString& columns, TDateTime date);

// Creates the session table of period values: NN (2 the value in force when
// the period starts, 0 a value begun inside it), ID, BegDate, RecCode,
// DefCode, Prz.
void CreatePrzTempTable(TLwQuery& query, const QString& table);
// Fills the table for the months of periodStart..periodEnd with the values
// the base condition (on ZpValPrz Val and ZpDefPrz Def) selects: per record
// and definition the value in force at the start (the highest ID of its
// date; dropped when a value begins on the first day, when it is a length of
// service taken off, or when its definition ends with the year and it began
// in an earlier year), and every value begun in the period.
void FillPrzTempTable(TLwQuery& query, const QString& table, const QString& baseCondition, TDateTime periodStart,
                      TDateTime periodEnd);
// The SQL text of that fill: batches separated by lines "GO".
QString PrzTempTableSql(const QString& table, const QString& baseCondition, TDateTime periodStart, TDateTime periodEnd);

// "ZpGetValPrz(def,rec,date)": the ID of the value in force.
QString MakeGetValPrzSql(const QString& defExpr, const QString& recExpr, const QString& dateExpr);
// "ZpValPrzStr(ZpGetValPrz(rank,rec,date))": the rank characteristic (named
// by the workstation option Prz/Rank) as text.
QString MakeValPrzStrSql(const QString& recExpr, const QString& dateExpr);
// The definition that holds the employee's rank: the option Prz/Rank of the
// workstation settings; 0 when unset.
int RankPrzDefCode();

// The length of service "99л 99м 99д" with the numbers in two digits.
QString FormatServiceMask(int years, int months, int days);
// The years, months and days between the dates (either order), then " на "
// and the second date: "05л 03м 00д на 15.03.2007".
QString FormatServiceLength(TDateTime first, TDateTime second);
// The date a length of service typed as "99л 99м 99д" starts, counted back
// from asOf. An all-empty text gives 0 when allowEmpty. Throws Exception
// "Неправильное значение выслуги!" for months above 12 or days of 32 and
// more, "Не задана дата выслуги!" without asOf.
TDateTime ServiceStartDate(const QString& text, bool allowEmpty, TDateTime asOf);
