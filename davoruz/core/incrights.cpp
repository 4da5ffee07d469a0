/*
 * Keeps the user's levels in plain fields and reaches them by the Level enum, so one loop can load
 * them all. RightName turns a level into the right's name in the catalogue, and SetLevel stores
 * what was read.
 */
#include "davoruz/core/incrights.h"

#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"

const QString TIncRights::kGroup = QStringLiteral("Фискарта");

QString TIncRights::RightName(Level level)
{
    switch (level) {
    case Docs:
        return QStringLiteral("Справка о доходах");
    case Cards:
        return QStringLiteral("Налоговая карточка");
    case Config:
        return QStringLiteral("Общая настройка");
    case Links:
        return QStringLiteral("Настройка Ссылок");
    case ZpChange:
        return QStringLiteral("Изменение данных из \"Вагебука\"");
    case EsnRpt:
        return QStringLiteral("Расчет по аван.платежам по ЕСН");
    default:
        return QString();
    }
}

int TIncRights::LevelOf(Level level) const
{
    // The order must match the enum, here and in SetLevel: index 1 is Cards, so CardsLevel comes
    // second. An index outside the enum reads as 0.
    const int* const levels[] = {&DocsLevel, &CardsLevel, &ConfigLevel, &LinksLevel, &ZpChangeLevel, &EsnRptLevel};
    return level >= 0 && level < kCount ? *levels[level] : 0;
}

void TIncRights::SetLevel(Level level, int value)
{
    int* const levels[] = {&DocsLevel, &CardsLevel, &ConfigLevel, &LinksLevel, &ZpChangeLevel, &EsnRptLevel};
    if (level >= 0 && level < kCount)
        *levels[level] = value;
}

void TIncRights::LoadFromRights(TUsrRights& rights)
{
    // An error on one right ends the loop, leaving the levels before it new and the rest as they
    // were.
    for (int i = 0; i < kCount; ++i)
        SetLevel(Level(i), rights.RightByName(kGroup, RightName(Level(i)))->GetOrdValue());
}

TIncRights& IncRights()
{
    static TIncRights rights;
    return rights;
}
