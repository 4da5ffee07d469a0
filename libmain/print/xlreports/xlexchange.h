#pragma once

#include "libmain/rights/actionset.h"

#include <QString>
#include <QStringList>

class TUsrRights;
class TXLObject;

// Spreadsheet reports travel between databases as a folder of rowset files
// (recordsetfile.h), one per definition table, each holding the report's
// rows: XLReportHdr.xml (its header row), XLReportQry.xml, XLReportFlt.xml,
// XLReportPar.xml (its data sources, filter fields and parameters) and
// XLReportPoint.xml (its entry point bindings of every workstation). A
// table without rows of the report has no file.

// The operations on report definitions a user may do (listoperations.h
// codes: 4 view, 1 add, 2 change, 3 delete, 8 add as a copy, 15 import,
// 14 export) from the right "Excel отчеты" of the rights group: a set of
// named actions ("Просмотр", "Добавление", "Изменение", "Удаление",
// "Импорт", "Экспорт") gives theirs, a level gives 1 → {4}, 2 → +{1},
// 3 → +{2}, 4 → +{3}, 5 → +{15}, 6 → +{14}; adding brings adding as a copy,
// and a set of actions older than import and export brings both with
// adding. Without the right: ReportDefinitionActions(), or nothing when the
// right "Редакция шаблонов отчетов" of "Справочники" is there and not "Да".
TActionSet GetXLRights(const QString& rightsGroup);
TActionSet GetXLRights(const TUsrRights* rights, const QString& rightsGroup);

// The definition tables in the order of their files.
const QStringList& XLExchangeTables();

// The sub-folder a report of that name is exported into: letters, digits,
// "_", the blank, "@" and ! # $ % & ( ) * + , - . < = > ? [ ] { | } stay,
// every other character becomes "_"; blanks at the ends stay. Empty when
// nothing but blanks is left.
QString XLExportFolderName(const QString& reportName);

// The folders under base (base included) that hold an exported report
// (a file XLReportHdr.*), in name order.
QStringList FindXLExportFolders(const QString& base);

// Waits, inside the caller's transaction, until no other session adds or
// imports a report of that workstation and name (case ignored), and keeps
// them waiting till the transaction ends.
void LockXLReportName(const QString& databaseName, const QString& arm, const QString& name);
// The newest report of the workstation and name and the user who wrote it
// last; false (id 0) when there is none.
bool NewestXLReport(const QString& databaseName, const QString& arm, const QString& name, int& id, QString& user);
