#pragma once

#include "libmain/print/engine/prform.h"
#include "platform/datetime.h"

#include <QVariant>

#include <vector>

class TZpAllClndr;

// The two layouts of the pay slip, banded form reports over the title and
// detail queries that TPaySlipBuilder opens: one title band per employee,
// one detail band per slip line, in the same employee order.
//
// A slip follows the previous one on the page while it fits whole (its
// line count × the line height + the title height below the current
// position); otherwise the closing line ends the page and the slip starts
// a new one. The first slip of a page has no top line; each next one's top
// line closes the slip above. Lines are set off by a separator where the
// result lines end, where the reference lines begin and, with the split by
// calculation, where a calculation's block begins.
class TPaySlipForm : public TPrDetailForm {
public:
    ~TPaySlipForm() override;

    // The slip month; 0 takes the current calculation month.
    TDateTime SlipMonth;
    bool SplitByCalculation = true;
    // The switches "PrNumVed" and "PrNumPP".
    bool PrNumVed = false;
    bool PrNumPP = false;
    // The work calendars the norms are read from; the program's registry
    // when not set.
    TZpAllClndr* Calendars = nullptr;

    bool Execute() override;

    // The pay slip caption as the last title band printed it.
    QString PaySlipCaption() const;

protected:
    // One half of a band layout: the single layout has one, the double one
    // two (the personal account and the pay slip).
    struct Half {
        TPrShape* topLine = nullptr;
        TprLabel* caption = nullptr;
        TprLabel* childLabel = nullptr;
        TprLabel* child = nullptr;
        TprLabel* serviceLabel = nullptr;
        TprLabel* service = nullptr;
        TprLabel* rankLabel = nullptr;
        TprLabel* accountLabel = nullptr;
        TprLabel* sheetLabel = nullptr;
        TprLabel* sheets = nullptr;
        TPrShape* separator = nullptr;
    };
    // The captions of a half's column header: the header's top and the
    // left of each of its seven column lines.
    struct HeaderGeometry {
        int lineLeft, lineWidth, top;
        int columns[7];
        // Left / top of "Код", "Вид начислений", "удержаний", "M", "Часы/",
        // "Дни", "Сумма", "начисления", "Сумма", "удержания".
        int captions[10][2];
    };
    // The detail fields of a half: left and width of code, name, month,
    // hours, accrued, deducted; the column lines; the separator.
    struct DetailGeometry {
        int fields[6][2];
        int columns[7];
        int separatorLeft, separatorWidth;
    };

    TPaySlipForm(int orientation, int bandWidth, int titleHeight);
    TprLabel* AddLabel(TPrintPanel* panel, int left, int top, const QString& text, int width = 0);
    // A label showing a column of the title row.
    TprLabel* AddTitleField(int left, int top, int width, const QString& field);
    TPrShape* AddHLine(TPrintPanel* panel, int left, int top, int width);
    TPrShape* AddVLine(TPrintPanel* panel, int left, int top, int height);
    void AddHeader(const HeaderGeometry& g);
    TPrShape* AddDetail(const DetailGeometry& g);
    // The amount format of the sum columns ("#,##0.00;; " prints a zero
    // blank); empty for the plain format.
    QString SumFormat;
    std::vector<Half> halves_;

private:
    void PrepareRun();
    void TitleBeforePrint();
    void DetailBeforePrint(bool separator);
    QString FieldText(const TLwQuery& query, const QString& name) const;
    QVariant DetailValue(const QString& name) const;

    QString monthText_;
    QString hourFormat_ = QStringLiteral("#");
    QString caption_;
    int bottomLimit_ = 0;
    std::unique_ptr<TZpAllClndr> ownCalendars_;
};

// "Один расчетный листок на лист": one slip across a portrait page.
class TprRLOneForm : public TPaySlipForm {
public:
    TprRLOneForm();
};

// The double layout on a landscape page: the personal account ("Лицевой
// счет") on the left, the pay slip on the right, from the same rows.
class TprRasLstForm : public TPaySlipForm {
public:
    TprRasLstForm();
};
