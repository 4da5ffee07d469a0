#pragma once

#include "libmain/forms/childformavto.h"

class TLwEditCustom;

// "Импорт КЛАДРа": the classifier's main, streets and houses files; OK runs
// the import (TKladrImport) and says "Загрузка закончена", or why nothing
// was loaded (the window then stays open).
class TFormKlImp : public TChildFormAvto {
    Q_OBJECT
public:
    explicit TFormKlImp(QWidget* parent = nullptr);

    TLwEditCustom* EKladr() const { return eKladr_; }
    TLwEditCustom* EStreet() const { return eStreet_; }
    TLwEditCustom* EHome() const { return eHome_; }

    bool CheckAll() override;

    // The buttons of the three editors: the main file fills the other two
    // with "Street.dbf" and "doma.dbf" of its folder.
    void EKladrButtonClick();
    void EStreetButtonClick();
    void EHomeButtonClick();

private:
    QString Folder() const;

    TLwEditCustom* eKladr_;
    TLwEditCustom* eStreet_;
    TLwEditCustom* eHome_;
};

// The main window's "Импорт КЛАДРа ": the card in change mode, modal.
void RunKladrImport(QWidget* parent);
