/*
 * Spreads a text over numbered one-character parameters, adding one entry per box even when the
 * text is empty.
 */
#include "davoruz/core/formboxes.h"

void AddCharParams(TFormBoxParams& params, const QString& name, const QString& text, int cells, bool right)
{
    const int length = int(text.size());
    for (int i = 0; i < cells; ++i) {
        QString value;
        if (length > 0) {
            if (!right)
                value = i < length ? QString(text.at(i)) : QString();
            else {
                // "123" in 5 cells: i = 0 gives -2, so "0"; i = 2 gives 0, so "1".
                const int position = i + length - cells; // from 0
                value = position >= 0 ? QString(text.at(position)) : QStringLiteral("0");
            }
        }
        params.append({name + QString::number(i), value});
    }
}
