#pragma once

#include "libmain/books/gui/empwindows.h"

// Grade-table look-ups: the code is typed and shown, the name beside it,
// and the list drops down by itself.
class TLwFldTabEventer : public TLwFldRefEventer {
    Q_OBJECT
public:
    explicit TLwFldTabEventer(QObject* owner = nullptr) : TLwFldRefEventer(owner) {}
    void SetControl(QObject* control) override;
};

// Look-ups of current employees by name: the drop-down shows the personnel
// number before the name, so that namesakes can be told apart.
class TSimpleEmpByNameEventer : public TLwFldEmpEventer {
    Q_OBJECT
public:
    explicit TSimpleEmpByNameEventer(QObject* owner = nullptr) : TLwFldEmpEventer(owner) {}
    void SetControl(QObject* control) override;
    void Sql(const QString& part, QString& text) override;
};

// Registers them (and the employee look-up of the employees list) with
// their books.
void RegisterPayrollEventers();
