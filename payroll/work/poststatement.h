#pragma once

#include "platform/datetime.h"

#include <QString>

class PgConnection;

// Who posts, as the documents record it.
struct TPostingContext {
    QString PlanId; // the chart of accounts
    QString Place;  // the workstation's place
    QString Shuser; // the login name
};

// Posts the payment sheet: the results of its month and calculation of the
// employees on its lines (each result once, however many lines an employee
// has) become accounting documents, one per budget, accounts, operation and
// code, each result under the most specific posting row. The sheet's earlier
// documents are replaced in the same transaction.
void PostStatement(PgConnection& connection, int vedKey, const QString& vedNum, TDateTime vedDate, TDateTime vedPer,
                   const TPostingContext& context);
