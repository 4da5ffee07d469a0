#pragma once

#include "davoruz/records/indsvedops.h"
#include "libmain/print/engine/prform.h"

#include <QDate>

class TprLabel;

namespace davoruz {

// "Протокол формирования пачки ПФР": one page on one pack of quarterly
// records: its sums, the youngest and the oldest person (true ages; people
// without a birth date are named apart, never counted), the records lacking
// an insurance number, an identity document or an address, and how many
// records are corrective.
class TPrProtIndSved : public TPrTitleForm {
public:
    TPrProtIndSved();

    // Reads the pack's figures (today's date for the ages and the heading).
    virtual void FillIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today);
    // The printed lines, as label text pairs (fixed text, values joined by
    // "|" where a line has several).
    QList<QPair<QString, QString>> Lines() const;

protected:
    // A line's fixed text and the number of its value labels side by side.
    struct TProtLineDef {
        QString Fixed;
        int Values = 1;
    };
    explicit TPrProtIndSved(const QList<TProtLineDef>& lines);
    // The lines of the quarterly protocol; the later form's adds its
    // payments, base, the suspicious sums and the months.
    static QList<TProtLineDef> LineDefs(bool late);
    // The figures both protocols begin with, in their line order (heading,
    // branch, pack, the sums of the quarterly record).
    QStringList HeadValues(const TIndSvedProtocol& p, int year, int quarter, int reg, int pack,
                           const QDate& today) const;
    QStringList MissingValues(const TIndSvedProtocol& p) const;
    // Gives the lines their values in order and lays them out.
    void SetValues(const QList<QStringList>& values);

private:
    struct TProtLine {
        TprLabel* Fixed = nullptr;
        QList<TprLabel*> Values;
    };
    QList<TProtLine> lines_;
};

// "Протокол формирования пачки ПФР" of the later form: besides the common
// figures the pack's payments and base, the people with negative month sums
// or with payments below the base, and by month of the quarter the people
// insured and the sums of the month lines (each under its own month).
class TPrProtIndSved4 : public TPrProtIndSved {
public:
    TPrProtIndSved4();
    void FillIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today) override;
};

// Fills and shows the protocol in the print preview; a failure is shown.
bool ShowIndSvedProtocol(int year, int quarter, int reg, int pack);
bool PrintProtIndSved4(int year, int quarter, int reg, int pack);

} // namespace davoruz
