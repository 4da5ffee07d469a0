#pragma once

#include <QString>

class QObject;

// A name that no object owned by owner (at any depth) carries yet, compared
// without regard to case: the class name without a leading "T" (either case),
// then with 1, 2, 3 ... appended until it is free. Empty without an owner.
QString UniqueComponentName(const QObject* owner, const QString& className);
