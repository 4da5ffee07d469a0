#pragma once

// A clerk's login on the real server with a payment sheet of each of three
// places: what the server lets him do to sheets and bank registries.
#include "payroll/sheets/sheetclosing.h"
#include "tests/payroll/clerkonserver.h"

inline const QString kSheetRight = QStringLiteral("Платежные ведомости");
inline const QString kRegistryRight = QStringLiteral("Перевод на пласт. карточки");

// Besides the clerk's world: a sheet of each place (key = place) with a line
// of the place's employee, a payment order of each, and the clerk's context
// as the programs give it (his code, change); the role "GetByLS" is 7900,
// the code the settings give when never set.
class SheetClerk : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        super.Exec(QStringLiteral(
            "INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, Bud, SalSum, PaySum, DepSum) VALUES"
            " (1, '1', '2024-03-25', '2024-03-01', 1, 1, 5, 100, 0, 0),"
            " (5, '1', '2024-03-25', '2024-03-01', 1, 5, 5, 700, 0, 0),"
            " (101, '1', '2024-03-25', '2024-03-01', 1, 101, 5, 900, 0, 0);"
            "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum, DepSum) VALUES (1, 1, 100, 0), (5, 5, 700, 0),"
            " (101, 101, 900, 0);"
            "INSERT INTO LSLPlp (VedCode, Plp) VALUES (1, 'п1'), (5, 'п5'), (101, 'п101')"));
        // Taking a sheet into a bank registry closes it: the clerk here may
        // only view the registries.
        SetRightValue(kRegistryRight, QStringLiteral("Просмотр"));
        context.UserCode = kClerk;
        context.SheetActions = ActionSetOf({2, 4});
        context.CardActions = ActionSetOf({4});
    }
    QString Super(const QString& sql) { return super.Exec(sql).ValueAt(0, 0).toString(); }
    // The sheet's closing date, paid and deponent totals; the paid results
    // of the sheets, as they stand on the server.
    QString SheetState(int key)
    {
        return Super(QStringLiteral("SELECT concat_ws('/', COALESCE(ClsDate::text, 'open'), PaySum::numeric(19,2),"
                                    " DepSum::numeric(19,2)) FROM LSHPVed WHERE VedKey = %1")
                         .arg(key));
    }
    QString PaidResults()
    {
        return Super(QStringLiteral("SELECT string_agg(concat_ws('/', EmpCode, Place, Rez::numeric(19,2), UsrCode), ' '"
                                    " ORDER BY EmpCode) FROM ZpRez WHERE NuCode = 7900"));
    }
    TSheetResult Close(int key) { return CloseSheet(*clerk, key, TDateTime::FromDate(2024, 4, 2)); }
    // The refusal of an operation, the program's or the server's; empty
    // when it was done.
    template <class Operation>
    QString Refusal(Operation operation)
    {
        try {
            const TSheetResult result = operation();
            if (!result.Done)
                return QStringLiteral("program: ") + result.Message;
        } catch (const EPgError& e) {
            return e.SqlState() + QStringLiteral(": ") + e.Primary();
        }
        return QString();
    }

    TSheetContext context;
};
