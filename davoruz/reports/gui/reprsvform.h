#pragma once

#include "davoruz/reports/rsvform.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include <functional>

class QObject;
class QWidget;
class TRepMenuItem;

// The printed quarterly calculation of contributions in one edition: the
// template of the edition's report definition filled for a quarter, year
// and branch (see rsvform.h), the certificates in the range "inv_range" of
// the source "Inv".
class TRepRsvForm : public TXLObjectSimple {
public:
    explicit TRepRsvForm(TRsvFormEdition edition);

    int Quarter = 0;
    int Year = 0;
    int Reg = 0;

    // Reads the branch's enterprise parameters and the report setting
    // "Отч_РазделРазряд", fills the engine and prints or shows.
    bool Print(bool toPrinter, bool showDialog) override;

private:
    TRsvFormEdition edition_;
};

// "Форма РСВ-1 ПФР 2014": from the quarterly calculation's lines.
class TReppcb1rsv : public TRepRsvForm {
public:
    TReppcb1rsv() : TRepRsvForm(TRsvFormEdition::Rsv2014) {}
};

// "Форма РСВ-1 ПФР 2010": from the pension-fund report's lines.
class TReppcb1pfr : public TRepRsvForm {
public:
    TReppcb1pfr() : TRepRsvForm(TRsvFormEdition::Pfr2010) {}
};

// The edition's report item ("Печать", "Просмотр", "Настройка", "Редакция
// шаблона"), or nullptr when the database keeps no spreadsheet templates.
TRepMenuItem* AddRsvFormItem(QObject* owner, TRsvFormEdition edition, const std::function<void(int kind)>& onKind);
// What an item's kind does: print (1) and preview (2) say "Нет шаблона"
// without a template, else ask the quarter, year and branch in the quarter
// filter (preset with the current branch) and build; 6 the print settings,
// 7 the template.
void RunRsvFormReport(TRsvFormEdition edition, int kind, QWidget* parent);
// Puts both editions' items into the main window's menu "Отчеты", each
// right after its report's monthly list.
void RegisterRsvFormMenuEntries();
