#pragma once

#include "davoruz/certs/docpacs.h"
#include "davoruz/certs/gui/docpacprints.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QLineEdit;
class QMenu;
class QSpinBox;
class TFltIntSimple;
class TFltZpPlaces;

namespace davoruz {

// "Список пакетов" asks the packet number a packet is renumbered to. A text
// that is not a whole number is refused on "Выполнить" and the dialog
// stays open.
class TFormGetPackNum : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormGetPackNum(QWidget* parent = nullptr);

    QLineEdit* EPackNum() const { return ePackNum_; }
    int Number() const { return number_; }
    void SetLabel(const QString& text);

    bool CheckAll() override;
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

private:
    QLineEdit* ePackNum_;
    int number_ = 0;
};

// The dialog with the number; true with the typed number on "Выполнить".
bool AskPacketNumber(int& number, const QString& caption = QString(), const QString& label = QString());

// "Сводная справка о доходах физических лиц": the date, the number and the
// two names of the summary certificate. One dialog serves the program run,
// so what the clerk typed stays for the next summary.
class TForm2_NDFL_Svod : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TForm2_NDFL_Svod(QWidget* parent = nullptr);

    QLineEdit* EDate() const { return eDate_; }
    QLineEdit* ENum() const { return eNum_; }
    QLineEdit* EBoss() const { return eBoss_; }
    QLineEdit* EBuh() const { return eBuh_; }
    TSummaryHeading Heading() const;

    bool CheckAll() override;
    QString GetOkCaption() const override { return QStringLiteral("Напечатать"); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* eDate_;
    QLineEdit* eNum_;
    QLineEdit* eBoss_;
    QLineEdit* eBuh_;
};
// The program run's dialog (made on first use).
TForm2_NDFL_Svod& SummaryDialog();
void FreeSummaryDialog();

// "Список пакетов": one row per packet of the year's outgoing certificates
// of the current place (per error mark and branch where IncDocs has them)
// with their count and totals. Adds a packet from the tax cards, opens a
// packet's certificates, writes its XML file, imports a packet, renumbers
// it, and prints its register and the summary certificate.
class TGridDocPac : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDocPac(QWidget* parent = nullptr);

    QSpinBox* YearEdit() const { return yearEdit_; }
    int Year() const;
    // "Расчетное место" of the list's filter (FltPlace).
    TFltZpPlaces* FltPlace() const { return fltPlace_; }
    // The place whose packets the list shows; 0 for every place open to the
    // user (the filter off).
    int Place() const;
    QMenu* UtilsMenu() const { return utils_; }
    QAction* SaveButton() const { return save_; }

    // The current row; false when the list has none.
    bool CurrentPacket(TPacketRow& row) const;
    // The certificates of a row, by number.
    QList<int> RowKeys(const TPacketRow& row);

    void SaveXmlClick();
    void PrintRegisterClick();
    void RenumberClick();
    void ImportClick();
    void SummaryClick(int kind);

    // Opens on the current income place, whatever the filter held before.
    int Execute() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    bool DoOperation(int code, QVariant& key) override;

private:
    static QString PlaceColumn();
    QString From() const;
    void ReopenOn(int packet);
    TPacketRow RowAt(int index) const;
    void OpenPacket(const TPacketRow& row);

    TPacketColumns columns_;
    QSpinBox* yearEdit_ = nullptr;
    TFltZpPlaces* fltPlace_ = nullptr;
    TFltIntSimple* fltBad_ = nullptr;
    QMenu* utils_ = nullptr;
    QAction* renumber_ = nullptr;
    QAction* save_ = nullptr;
};

// Opens the main window's packet list, or brings the open one to the front.
void ShowPacketList(QWidget* mainForm);

} // namespace davoruz
