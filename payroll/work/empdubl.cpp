/*
 * Builds a correlated subquery over ZpEmp as text, to stand in a WHERE clause whose query names
 * its own rows Emp and Plc. The four restrictions only narrow which other card counts, and the
 * negation wraps the finished test.
 */
#include "payroll/work/empdubl.h"

QString EmpDublCondition(bool hasOther, const TEmpDublScope& scope)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("EXISTS (SELECT ttt.KeyEmp FROM ZpEmp ttt") + crlf
                   + QStringLiteral("LEFT OUTER JOIN ZpPlace Pl ON Pl.KeyPlc=ttt.Place") + crlf
                   + QStringLiteral("WHERE ttt.MainSpr=Emp.MainSpr AND ttt.MainCode=Emp.MainCode") + crlf
                   + QStringLiteral("AND ttt.KeyEmp<>Emp.KeyEmp ") + crlf;
    // An absent restriction leaves its line empty, so the text keeps its shape.
    text += (scope.OnlyWorking ? QStringLiteral("AND ttt.EndDate IS NULL") : QString()) + crlf;
    text += (scope.NoEmpty ? QStringLiteral("AND COALESCE(ttt.IsEmpty,0)=0") : QString()) + crlf;
    text += (scope.SamePlace ? QStringLiteral("AND ttt.Place=Emp.Place") : QString()) + crlf;
    // Only this line needs Pl; a NULL region on either side never matches.
    text += (scope.SameCou ? QStringLiteral("AND Pl.Reg=Plc.Reg") : QString()) + crlf;
    text += u')';
    return hasOther ? text : QStringLiteral("NOT ") + text;
}
