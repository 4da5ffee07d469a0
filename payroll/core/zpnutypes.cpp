/*
 * Turns code type numbers into display texts and SQL fragments. The four text functions share one
 * table, reached through TextsOf, so a number outside 1..5 gives an empty string in each of them.
 * Nothing here keeps state between calls.
 */
#include "payroll/core/zpnutypes.h"

namespace {

struct TypeTexts {
    const char16_t* name;
    const char16_t* shortName;
    const char16_t* toggle;
    const char16_t* hint;
};

// Row n - 1 holds the texts of type n, so the rows must stay in the order of the NuType values.
constexpr TypeTexts kTypes[NuType::kCount] = {
    {u"Начисление", u"Нач", u"Н", u"Начисления"},     {u"Удержание", u"Уд", u"У", u"Удержания"},
    {u"Перечисление", u"Пер", u"П", u"Перечисления"}, {u"Прочее", u"Проч", u"Пр", u"Прочие"},
    {u"Системный", u"Сист", u"С", u"Системные"},
};

const TypeTexts* TextsOf(int nuType)
{
    return nuType >= 1 && nuType <= NuType::kCount ? &kTypes[nuType - 1] : nullptr;
}

constexpr const char16_t* kFlagChoices[] = {
    u"Долговременное;1",
    u"Запрет ввода заданий;2",
    u"Накопитель;4",
    u"Расчет по всем карточкам работника;8",
    u"Учитывать расчитанное в тек. месяце;16",
    u"Обязательно даты начала и конца в задании;32",
    u"Расчет в задании не обязателен;64",
    u"Формат в р.л. как целое;128",
    u"Печать в р.л.;256",
    u"Обнулять при переходе года;512",
    u"Обнулять отрицательное;1024",
    u"Без формул;2048",
    u"Не удалять нулевые накопители;4096",
};

} // namespace

int NewCodeFlags(int nuType)
{
    return nuType == NuType::Transfer
               ? NuFlag::LongTerm | NuFlag::CalcOptional | NuFlag::PrintInSlip | NuFlag::NegativeToZero
               : 0;
}

QString NuTypeName(int nuType)
{
    const TypeTexts* t = TextsOf(nuType);
    return t ? QString::fromUtf16(t->name) : QString();
}

QString NuTypeShortName(int nuType)
{
    const TypeTexts* t = TextsOf(nuType);
    return t ? QString::fromUtf16(t->shortName) : QString();
}

QString NuTypeToggleCaption(int nuType)
{
    const TypeTexts* t = TextsOf(nuType);
    return t ? QString::fromUtf16(t->toggle) : QString();
}

QString NuTypeToggleHint(int nuType)
{
    const TypeTexts* t = TextsOf(nuType);
    return t ? QString::fromUtf16(t->hint) : QString();
}

// Bits above the five known types are ignored. For example, 0x05 has bits 0 and 2 set and gives "
// IN (1,3)", while 0x04 gives "=3".
QString MakeNuTypeCond(TNuTypeSet types)
{
    // No type at all is no restriction, as an empty preset is.
    if ((types & AllNuTypes) == AllNuTypes || (types & AllNuTypes) == 0)
        return QString();
    QStringList numbers;
    for (int t = 1; t <= NuType::kCount; ++t) {
        if (types & NuTypeBit(t))
            numbers << QString::number(t);
    }
    if (numbers.size() == 1)
        return u'=' + numbers.front();
    return QStringLiteral(" IN (") + numbers.join(u',') + u')';
}

// SQL twin of ZdFmtIndex: 240 is 15 shifted by 4 bits and 3840 is 15 shifted by 8. MakeZdFmt(3, 5,
// 2) is 595; 595 & 240 is 80, and 80 / 16 gives back 5. The mask comes first, so the division
// leaves no remainder. A parNum other than 0 and 1 is taken as 2.
QString ZdFmtIndexSql(const QString& column, int parNum)
{
    switch (parNum) {
    case 0:
        return u'(' + column + QStringLiteral(" & 15)");
    case 1:
        return QStringLiteral("((") + column + QStringLiteral(" & 240) / 16)");
    default:
        return QStringLiteral("((") + column + QStringLiteral(" & 3840) / 256)");
    }
}

// Replaces whatever the caller's list held. The number after each semicolon has to equal its
// NuFlag bit.
void GetNuFlagChoices(QStringList& list)
{
    list.clear();
    for (const char16_t* line : kFlagChoices)
        list << QString::fromUtf16(line);
}
