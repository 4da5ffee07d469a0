#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QGroupBox;

// "Перерасчеты" of the tax card: the recalculations of earlier years' tax
// entered on the card, each as two lines (the figures as the card of the
// recalculated year showed them, then the results); either line opens the
// one recalculation. A new one is entered for the year before the card's.
class TGridReTax : public TGridTools {
    Q_OBJECT

public:
    explicit TGridReTax(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool RunCard(int code, QDialog* card) override;
};

// "Перерасчет": the year and the eight figures twice, as reflected in the
// card of that year and as recalculated. Enter moves on to the next field.
class TFormReTax : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormReTax(QWidget* parent = nullptr);

    QGroupBox* Reflected() const { return reflected_; }
    QGroupBox* Results() const { return results_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* reflected_;
    QGroupBox* results_;
};
