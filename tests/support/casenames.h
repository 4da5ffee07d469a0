#pragma once

// Readable names and printouts of the cases of parameterised tests: CTest
// lists every case under its printed parameter, and GoogleTest names it by
// its index unless told otherwise.
#include "tests/support/qtprinters.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

// A part of a test name made of text: Latin letters and digits stay,
// Cyrillic letters are written in Latin ones, every other run of characters
// becomes one "_"; cut to maxLength.
inline std::string CaseNamePart(const QString& text, int maxLength = 48)
{
    static const char* const kCyrillic[] = {"a", "b",  "v",  "g",   "d", "e", "zh", "z", "i",  "j", "k",
                                            "l", "m",  "n",  "o",   "p", "r", "s",  "t", "u",  "f", "h",
                                            "c", "ch", "sh", "sch", "",  "y", "",   "e", "yu", "ya"};
    std::string out;
    bool gap = false;
    for (QChar c : text) {
        std::string piece;
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            piece = char(u);
        else if (u >= 0x0410 && u <= 0x042F)
            piece = kCyrillic[u - 0x0410];
        else if (u >= 0x0430 && u <= 0x044F)
            piece = kCyrillic[u - 0x0430];
        else if (u == 0x0401 || u == 0x0451)
            piece = "yo";
        if (piece.empty()) {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += '_';
        gap = false;
        out += piece;
        if (int(out.size()) >= maxLength)
            break;
    }
    return out.substr(0, size_t(maxLength));
}

// A text of a case as it prints on one line: quoted, line breaks and tabs
// escaped (CTest reads the list of cases line by line).
inline std::string CaseText(const char* text)
{
    std::string out = "\"";
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '\t')
            out += "\\t";
        else
            out += *c;
    }
    return out + "\"";
}

// A case named by its printed parameter (its PrintTo), after its position,
// which keeps two cases that print alike apart: "c03_select_a_from_UsrList".
struct PrintedCaseName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        const std::string printed = ::testing::PrintToString(info.param);
        const std::string part = CaseNamePart(QString::fromStdString(printed));
        std::string index = std::to_string(info.index);
        if (index.size() < 2)
            index.insert(0, "0");
        return "c" + index + (part.empty() ? std::string() : "_" + part);
    }
};
