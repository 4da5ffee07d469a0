/*
 * Names the characters that Cp1251Losses reports for a text and lets Confirm decide, asking
 * nothing when there are none.
 */
#include "libmain/util/gui/codepagecheck.h"

#include "platform/codepage.h"
#include "platform/dialogs.h"

#include <QStringList>

bool ConfirmCp1251Losses(const QString& text)
{
    const QString lost = Cp1251Losses(text);
    if (lost.isEmpty())
        return true;
    QStringList named;
    for (qsizetype i = 0; i < lost.size(); ++i) {
        // A surrogate pair is one character in two units; split by the joining spaces, it would
        // show as two unreadable halves.
        const bool pair = lost.at(i).isHighSurrogate() && i + 1 < lost.size();
        named << lost.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
    }
    return Confirm(QStringLiteral("Символы ") + named.join(QStringLiteral(" "))
                   + QStringLiteral(" нельзя записать в файл в кодировке Windows-1251: в файле они будут заменены "
                                    "знаком \"?\".\nЗаписать файл?"));
}
