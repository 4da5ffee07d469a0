#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

class TLwQuery;
class TTableRec;

// The characteristics that the workstation binds to the roles "Rank" (the
// rank), "YMD" (the length of service), "OKL" (the salary) and "Razr" (the
// grade); 0 where a role is not set.
struct TPrzRoles {
    int Rank = 0;
    int YMD = 0;
    int OKL = 0;
    int Razr = 0;

    // The characteristics set, in the order above.
    QList<int> Set() const;
};
// The roles of the running workstation; none without one.
TPrzRoles CurrentPrzRoles();

// The condition on ZpDocsTemplateHdr (columns prefixed by prefix, "Hdr."
// or none) that keeps to the templates their card has saved: the row a
// card writes in advance, so that its lines can refer to it, has no name
// until the clerk saves it, and no other clerk may take a template half
// made.
QString MadeTemplates(const QString& prefix);

// The template of the order kind that fits the employee best, 0 when none;
// only a template its card has saved.
// A template fits when each of its subdivision, category, group and payment
// system is "any" (0) or the employee's own; a subdivision or category
// template also fits everything below it. Among fitting templates the one
// nearest to the employee's subdivision wins, then the nearest category,
// then a specific group over "any", then a specific payment system.
int FindOrderTemplate(TLwQuery& query, int kind, int podr, int kat, int vidOpl, int grpCode);

// The session's table of tasks an order gathers before it is saved, with
// keys of its own; made when the connection has none.
void PrepareTmpZdnTable(TLwQuery& query);
// Empties it: a wizard starts with no task of an earlier one.
void ClearTmpZdnTable(TLwQuery& query);

// The statements that copy the tasks gathered in the session's table for
// the employee into ZpZdn with the order's key and take them out of the
// session's table, so that a later order does not copy them again.
QStringList SessionTaskCopySql(const QString& databaseName, int empKey, int orderCode);

// The reference months the template's tasks are made for: the calculation
// month alone when the order starts in it or later, else every month from
// the order's to the calculation month.
QList<TDateTime> TemplateTaskMonths(TDateTime orderBegin, TDateTime calcMonth);

// Replaces the session's tasks with the template's task lines for the
// employee: one set per month of TemplateTaskMonths, all calculated in
// calcMonth at place, with the employee's accounting attributes, the order's
// key (ID) and user (UsrCode), and each task starting on the order's
// BegDate when withDate is set. Nothing happens for template 0. Query
// errors pass on.
void FillTemplateTasks(TLwQuery& query, int templateId, const TTableRec& emp, bool withDate, const TTableRec& order,
                       TDateTime calcMonth, int place);

// True when no gathered task belongs to a calculation closed for the
// employee in the month; otherwise says "Имеются задания по закрытым
// расчетам!" and answers false.
bool CheckClosedTemplateTasks(TLwQuery& query, int empKey, TDateTime month);

// Gives a new template every employee characteristic as a line (dates
// empty, lengths of service at the zero date); an admittance template leaves
// out the role characteristics, which the hiring writes from its own fields.
void AddTemplateCharacteristics(TLwQuery& query, int templateId, int kind, const QList<int>& special);
// Whether a template of the kind leaves the role characteristics out.
bool TemplateSkipsRoles(int kind);
