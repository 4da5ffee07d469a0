#pragma once

#include "libmain/comp/lwcontroleventer.h"

// The tax card field of a record card: the card's key shows as the card's
// number; no key shows nothing.
class TCardsEventer : public TLwFldSqlLookupEventer {
    Q_OBJECT
public:
    explicit TCardsEventer(QObject* owner = nullptr) : TLwFldSqlLookupEventer(owner) {}
    void GetTexts(int code, QString& text, QString& displayText) override;
};
