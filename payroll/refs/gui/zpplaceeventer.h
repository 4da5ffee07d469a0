#pragma once

#include "libmain/comp/lwcontroleventer.h"

// Place look-ups show the branch first and, for a user outside the head
// branches, offer only the places of his branch unless all branches are
// made visible.
class TZpPlaceEventer : public TLwFldRefEventer {
    Q_OBJECT
public:
    explicit TZpPlaceEventer(QObject* owner = nullptr);
    void SetControl(QObject* control) override;
    void Sql(const QString& part, QString& text) override;
    QString AliasPrefix;
};
