#pragma once

#include "libmain/comp/lwcontroleventer.h"

// Shows an order key in an order field: its number in the editor and
// "от <date> <comment>" beside it.
class TDocsEventer : public TLwFldSqlLookupEventer {
    Q_OBJECT

public:
    explicit TDocsEventer(QObject* owner = nullptr) : TLwFldSqlLookupEventer(owner) {}
    void GetTexts(int code, QString& text, QString& displayText) override;
};
