#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

// Days and amounts as tests write them.

inline TDateTime D(int year, int month, int day)
{
    return TDateTime::FromDate(year, month, day);
}

// The first day of a month.
inline TDateTime Month(int year, int month)
{
    return TDateTime::FromDate(year, month, 1);
}

// An amount written in decimal, e.g. C("1234.56").
inline Currency C(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}
