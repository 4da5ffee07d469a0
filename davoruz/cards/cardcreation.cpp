/*
 * Makes tax cards by copying earlier ones, with the removal of replaced cards and the insert of
 * their copies in one database transaction. The routines that create cards check or ask first,
 * then hand their steps as a lambda to InTransaction, which commits only when the lambda returns
 * true. Inside it the number lock comes first, then any delete of cards being replaced, then the
 * insert. FillKeyEmp stands apart: it builds its SQL over whatever table and columns the caller
 * names, and here it decides which persons take part in the yearly copy.
 */
#include "davoruz/cards/cardcreation.h"

#include "davoruz/cards/cardsql.h"

#include "davoruz/core/incarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/nextkey.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <optional>

namespace {

// The columns a copy takes from its source: all but the key and what the
// copy sets itself.
QString CopiedColumns(const QString& alias)
{
    // Both the INSERT list and the SELECT list come from this one exclusion, so columns and values
    // stay in step. A further column that copies must set themselves has to be excluded here and
    // added to both INSERT statements below.
    TIncCardsRec card;
    return card.GetFieldListExcept(QStringLiteral("CardKey,CardNum,iYear,Place"), alias);
}

// Runs work inside one transaction of the current database; false when it
// threw (the error shown by the query wrapper, nothing kept).
template <typename Work>
bool InTransaction(Work&& work)
{
    TLwDatabase* database = CurDatabase();
    if (!database)
        return false;
    // The transaction is local to the try block, so it is already destroyed when the handler runs
    // and the error is shown.
    try {
        PgTransaction transaction(database->Connection());
        TLwQuery query;
        // Work that returns false leaves before Commit and without a message; the caller has to
        // keep the reason and show it.
        if (!work(query))
            return false;
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

// Inserts a copy of the card into the year and place under the next number;
// the new key.
int InsertCopy(TLwQuery& query, int cardKey, int place, int year)
{
    const QString columns = CopiedColumns(QString());
    // The number is read here, after any delete the caller made, so the number of a replaced card
    // can come up again if it was the year's highest.
    const int number = NextCardNum(query, year);
    // The year, place and number are written as literals in front of the source row's own columns.
    // A key that matches no card selects nothing and so inserts nothing, which is why callers test
    // the returned key.
    return CardsScalarInt(query, {QStringLiteral("INSERT INTO IncCards (CardNum,iYear,Place,") + columns + u')',
                                  QStringLiteral("SELECT ") + SqlInt(number) + u',' + SqlInt(year) + u','
                                      + SqlInt(place) + u',' + CopiedColumns(QStringLiteral("Src")),
                                  QStringLiteral("FROM IncCards Src WHERE Src.CardKey=") + SqlInt(cardKey),
                                  QStringLiteral("RETURNING CardKey")});
}

// Place is not part of the condition: a card the person has in another place counts too.
bool HasCardInYear(TLwQuery& query, int mainCode, int mainSpr, int year)
{
    return CardsScalarInt(query, {QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE MainCode=") + SqlInt(mainCode)
                                  + QStringLiteral(" AND MainSpr=") + SqlInt(mainSpr) + QStringLiteral(" AND iYear=")
                                  + SqlInt(year)})
           > 0;
}

QString CardExistsText(int year)
{
    return QStringLiteral("Налоговая карточка для этого работника в ") + QString::number(year)
           + QStringLiteral(" г. уже существует!");
}

} // namespace

void LockCardNumbers(TLwQuery& query)
{
    BeginNextCode(&query, QStringLiteral("IncCards"));
}

int NextCardNum(TLwQuery& query, int year)
{
    return int(ReadNextKey(query, QStringLiteral("IncCards"), QStringLiteral("CardNum"),
                           QStringLiteral("iYear=") + SqlInt(year), 1, 1));
}

// Works in two statements: a correlated subquery picks one account for each unbound row, then the
// rows that found none may be deleted. The caller's condition goes into that subquery as written,
// so it must use the same alias that is passed in.
void FillKeyEmp(TLwQuery& query, const QString& table, const QString& keyColumn, bool deleteUnbound,
                const QString& condition, const QString& alias, const QString& codeColumn, const QString& sprColumn)
{
    // One statement with a fixed preference, so that a person with several
    // accounts always gets the same one: open accounts before closed ones
    // (the main one first), then the one closed last.
    QStringList sql{QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET ") + keyColumn + u'=',
                    QStringLiteral("(SELECT ") + alias + QStringLiteral(".KeyEmp FROM ZpEmp ") + alias,
                    QStringLiteral("WHERE ") + alias + QStringLiteral(".MainSpr=Dst.") + sprColumn,
                    QStringLiteral("AND ") + alias + QStringLiteral(".MainCode=Dst.") + codeColumn};
    if (!condition.isEmpty())
        sql << QStringLiteral("AND ") + condition;
    // The sort keys decide the choice, and KeyEmp settles ties. With open accounts 5 (not main)
    // and 7 (main) and a closed account 3, the row gets 7; without 7 it gets 5. An empty FlgMain
    // counts as not main.
    sql << QStringLiteral("ORDER BY (") + alias + QStringLiteral(".EndDate IS NULL) DESC,")
               + QStringLiteral("(COALESCE(") + alias + QStringLiteral(".FlgMain,0)<>0) DESC,") + alias
               + QStringLiteral(".EndDate DESC,") + alias + QStringLiteral(".KeyEmp")
        << QStringLiteral("LIMIT 1)") << QStringLiteral("WHERE Dst.") + keyColumn + QStringLiteral(" IS NULL");
    CardsExec(query, sql);
    if (deleteUnbound)
        CardsExec(query, {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyColumn
                          + QStringLiteral(" IS NULL")});
}

bool CheckNoCardInYear(int mainCode, int mainSpr, int year)
{
    // Runs without the number lock, so the answer can be outdated by the time a card is inserted;
    // CreateCardFromLatest therefore asks again under the lock.
    TLwQuery query;
    if (!HasCardInYear(query, mainCode, mainSpr, year))
        return true;
    ShowMessage(CardExistsText(year));
    return false;
}

bool CopyCardsFromLastYear(int place, int year)
{
    const QString question = QStringLiteral("Данная операция удаляет все карточки за ") + QString::number(year)
                             + QStringLiteral(" год,\r\nкоторые были в прошлом году\r\n"
                                              "и копирует только их описания из прошлого года.\r\nВы согласны?");
    if (Dialogs().MessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Создание карточек по прошлогодним"))
        != mrYes)
        return false;
    const bool ok = InTransaction([&](TLwQuery& query) {
        // The lock must precede the reading of the highest number, otherwise two transactions
        // could read the same one and number their copies alike.
        LockCardNumbers(query);
        // Read before the old cards of the year are deleted, so the copies are numbered above
        // those too. With 57 as the highest number, first is 58, and the update below adds
        // row_number 1, 2, 3 to 57.
        const int first = NextCardNum(query, year);
        // The working set lives in this transaction only: two windows of one
        // connection never meet over its name.
        CardsExec(query,
                  {QStringLiteral("CREATE TEMP TABLE IncCardsCopy (CardNum int NULL, OldNum int NULL, CardKey int NULL,"
                                  " KeyEmp int NULL, MainSpr int NULL, MainCode int NULL) ON COMMIT DROP")});
        // Only the old number, the key and the person are gathered here; the full rows are fetched
        // by CardKey at the final insert.
        CardsExec(query, {QStringLiteral("INSERT INTO IncCardsCopy (OldNum,CardKey,MainSpr,MainCode)"),
                          QStringLiteral("SELECT Card.CardNum,Card.CardKey,Card.MainSpr,Card.MainCode"),
                          QStringLiteral("FROM IncCards Card WHERE Card.Place=") + SqlInt(place)
                              + QStringLiteral(" AND Card.iYear=") + SqlInt(year - 1)});
        // For the year 2024 an account closed on 31.12.2023 fails the condition and one closed on
        // 01.01.2024 meets it. Persons left without an account drop out of the working set here,
        // before the delete below, so their cards of the year stay.
        FillKeyEmp(query, QStringLiteral("IncCardsCopy"), QStringLiteral("KeyEmp"), true,
                   QStringLiteral("(Emp.EndDate IS NULL OR Emp.EndDate>=") + SqlDate(TDateTime::FromDate(year, 1, 1))
                       + u')',
                   QStringLiteral("Emp"), QStringLiteral("MainCode"), QStringLiteral("MainSpr"));
        // The copies are numbered in the order of their old numbers, without gaps.
        CardsExec(query,
                  {QStringLiteral("UPDATE IncCardsCopy t SET CardNum=n.Num FROM (SELECT CardKey,") + SqlInt(first - 1)
                   + QStringLiteral("+row_number() OVER (ORDER BY OldNum NULLS LAST,CardKey) Num"
                                    " FROM IncCardsCopy) n WHERE n.CardKey=t.CardKey")});
        // Only the cards that a copy replaces go.
        CardsExec(query, {QStringLiteral("DELETE FROM IncCards Dst USING IncCardsCopy Src"),
                          QStringLiteral("WHERE Src.MainSpr=Dst.MainSpr AND Src.MainCode=Dst.MainCode"),
                          QStringLiteral("AND Dst.iYear=") + SqlInt(year) + QStringLiteral(" AND Dst.Place=")
                              + SqlInt(place)});
        // Must follow the delete, which goes by person, year and place and would otherwise remove
        // the fresh copies as well. The sources carry the previous year and are not touched by it.
        CardsExec(query,
                  {QStringLiteral("INSERT INTO IncCards (CardNum,iYear,Place,") + CopiedColumns(QString()) + u')',
                   QStringLiteral("SELECT Tmp.CardNum,") + SqlInt(year) + u',' + SqlInt(place) + u','
                       + CopiedColumns(QStringLiteral("Src")),
                   QStringLiteral("FROM IncCardsCopy Tmp JOIN IncCards Src ON Tmp.CardKey=Src.CardKey"),
                   QStringLiteral("ORDER BY Tmp.CardNum")});
        return true;
    });
    if (ok)
        ShowMessage(QStringLiteral("Операция выполнена успешно."));
    return ok;
}

int CopyCardFromEarlierYear(int cardKey, int mainCode, int mainSpr, const QString& name, int place, int year,
                            int cardYear)
{
    // The source has to lie in an earlier year because the delete below clears the person's cards
    // of the target year and would take the source with them.
    if (cardYear >= year) {
        ShowMessage(QStringLiteral("Год карточки должен быть меньше расчетного!"));
        return 0;
    }
    const QString question = QStringLiteral("Данная операция удалит карточку '") + name + QStringLiteral("' за ")
                             + QString::number(year) + QStringLiteral(" год и\r\nскопирует только ее описание из ")
                             + QString::number(cardYear) + QStringLiteral(" года. Вы согласны?");
    if (Dialogs().MessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Создание карточки '") + name + QStringLiteral("' по прошлой"))
        != mrYes)
        return 0;
    int key = 0;
    InTransaction([&](TLwQuery& query) {
        LockCardNumbers(query);
        // Unlike the yearly copy, this delete has no place condition: the person's cards of the
        // year go in all places, and the new one is put in the given place.
        CardsExec(query,
                  {QStringLiteral("DELETE FROM IncCards WHERE iYear=") + SqlInt(year) + QStringLiteral(" AND MainCode=")
                   + SqlInt(mainCode) + QStringLiteral(" AND MainSpr=") + SqlInt(mainSpr)});
        key = InsertCopy(query, cardKey, place, year);
        // Without a new key the work is not committed, so the delete above is undone and the
        // person does not lose the card for nothing.
        return key > 0;
    });
    return key;
}

int CreateCardFromLatest(int mainSpr, int mainCode)
{
    const TIncMainPars& pars = IncMainParams();
    if (!pars.IsZpPlace)
        return 0;
    if (!CheckNoCardInYear(mainCode, mainSpr, pars.Year))
        return 0;
    int key = 0;
    // Filled inside the transaction but shown after it, so that the message does not keep the
    // number lock while the user reads it.
    std::optional<QString> refusal;
    InTransaction([&](TLwQuery& query) {
        LockCardNumbers(query);
        // Asked again under the lock: another user may have made it meanwhile.
        if (HasCardInYear(query, mainCode, mainSpr, pars.Year)) {
            refusal = CardExistsText(pars.Year);
            return false;
        }
        // Latest means the highest CardKey, not the highest iYear. The check just made ensures
        // that it is not a card of the current year.
        const int latest =
            CardsScalarInt(query, {QStringLiteral("SELECT MAX(CardKey) FROM IncCards WHERE MainCode=")
                                   + SqlInt(mainCode) + QStringLiteral(" AND MainSpr=") + SqlInt(mainSpr)});
        // MAX over no rows is NULL, which is read here as 0: the person has no card to copy from.
        if (latest == 0) {
            refusal = QStringLiteral("Не найдено ни одной карточки за прошлые годы.\nДобавьте ее вручную.");
            return false;
        }
        key = InsertCopy(query, latest, pars.Place, pars.Year);
        return key > 0;
    });
    if (refusal)
        ShowMessage(*refusal);
    return key;
}
