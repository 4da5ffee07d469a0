/*
 * Finds a tax card's number by its key, with one query per call. Key 0 skips the query, and a key
 * without a card leaves the text empty.
 */
#include "davoruz/records/gui/cardseventer.h"

#include "davoruz/cards/cardsql.h"
#include "libmain/util/sqltext.h"

void TCardsEventer::GetTexts(int code, QString& text, QString& displayText)
{
    text.clear();
    displayText.clear();
    if (code == 0)
        return;
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT CardNum"), QStringLiteral("FROM IncCards"),
                  QStringLiteral("WHERE CardKey=") + SqlInt(code)});
    RunQuery(&query, true);
    if (!query.Eof())
        text = query.Field(0).AsString();
    query.Close();
}
