#pragma once

#include <QList>
#include <QString>

#include <utility>

// The benefit application ("Заявление на выдачу пособия") of a registry
// record (ZpReeFss): a boxed form, so most values go one character per cell.
// A value split over N cells gives the parameters <base>0 … <base>(N−1).

using TCellParams = QList<std::pair<QString, QString>>;

// Character k+1 of the value into cell k; cells past the value's end empty; a
// longer value keeps its first cells characters.
void AddCellParams(TCellParams& params, const QString& base, const QString& value, int cells);
// The value's last character into the last cell, the cells before its start
// empty; a longer value keeps its last cells characters.
void AddRightCellParams(TCellParams& params, const QString& base, const QString& value, int cells);

// The enterprise parameters the form names.
struct TFssApplicationOrg {
    QString FssOrgan; // "Наименование территориального органа страховщика"
    QString FirmName; // "Название организации"

    // The values of the organisation's settings list of the running program.
    static TFssApplicationOrg Current();
};

// What the form is filled with.
struct TFssApplication {
    bool Found = false;   // the record exists
    bool HasCard = false; // the person has a tax card of the record's year
    int Year = 0;         // the year of the record's calculation month
    TCellParams Params;
};

// Reads the record, the person's tax card of the record's year and the
// region's name, and gives every parameter of the form. Without a tax card
// only the fund's lines are given (HasCard false: nothing is to be printed).
TFssApplication BuildFssApplication(int recordId, const TFssApplicationOrg& org);

// "Нет налоговой карточки работника за <year> год", said instead of printing.
QString FssApplicationNoCardMessage(int year);
