#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text as a user would, key by key; QTest::keyClicks knows only ASCII.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}
