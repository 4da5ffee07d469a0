/*
 * Gathers the names in use below an owner and counts upward until a candidate is not among them.
 */
#include "libmain/util/componentname.h"

#include <QObject>
#include <QSet>

QString UniqueComponentName(const QObject* owner, const QString& className)
{
    if (!owner)
        return QString();
    QSet<QString> taken;
    for (const QObject* child : owner->findChildren<QObject*>())
        taken.insert(child->objectName().toCaseFolded());
    const QString base = className.startsWith(u'T', Qt::CaseInsensitive) ? className.mid(1) : className;
    QString name = base;
    // With Edit and edit1 taken, TEdit tries Edit, then Edit1, and returns Edit2.
    for (int n = 1; taken.contains(name.toCaseFolded()); ++n)
        name = base + QString::number(n);
    return name;
}
