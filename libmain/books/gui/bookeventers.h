#pragma once

#include "libmain/comp/lwcontroleventer.h"

// Subdivision look-ups: typed text matches from the left and the list shows
// at once.
class TLwFldSbdEventer : public TLwFldRefEventer {
    Q_OBJECT
public:
    explicit TLwFldSbdEventer(QObject* owner = nullptr) : TLwFldRefEventer(owner) {}
    void SetControl(QObject* control) override;
};

// Budget look-ups: as the subdivisions', and their label reads "Бюджет".
class TLwFldBudEventer : public TLwFldSbdEventer {
    Q_OBJECT
public:
    explicit TLwFldBudEventer(QObject* owner = nullptr) : TLwFldSbdEventer(owner) {}
    void SetControl(QObject* control) override;
};

// Registers the two with the subdivision and budget books.
void RegisterBookEventers();
