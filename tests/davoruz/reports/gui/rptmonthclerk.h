#pragma once

#include "davoruz/cards/gui/formperiod.h"
#include "libmain/forms/childformavto.h"
#include "tests/libmain/forms/modaldriver.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTest>

// The clerk of a month's computation in a monthly report list: takes the
// offered period, saves the month's card (of class Card) and closes any
// other window (the server's refusal), noting the class of every window
// shown.
template <class Card>
ModalDriver::Drive RptMonthClerk(QStringList& shown)
{
    return [&shown](QDialog& dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        if (qobject_cast<TPeriodForm*>(&dialog))
            QTest::keyClick(&dialog, Qt::Key_Return);
        else if (auto* card = qobject_cast<Card*>(&dialog))
            QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        else
            dialog.reject();
    };
}

// A trigger by which the server refuses a line of the report table once the
// month and branch hold lines lines: the last statement of a save that
// writes that many. Dropped with "DROP TRIGGER RefuseRptLine ON <table>".
inline QString RefuseRptLineSql(const QString& table, int lines)
{
    return QStringLiteral("CREATE FUNCTION RefuseRptLine() RETURNS trigger AS $$ BEGIN"
                          " IF (SELECT COUNT(*) FROM %1 WHERE LstMY=NEW.LstMY AND Reg=NEW.Reg) >= %2 THEN"
                          " RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
                          "CREATE TRIGGER RefuseRptLine AFTER INSERT ON %1 FOR EACH ROW"
                          " EXECUTE FUNCTION RefuseRptLine()")
        .arg(table)
        .arg(lines);
}
