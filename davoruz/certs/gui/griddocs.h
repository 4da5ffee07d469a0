#pragma once

#include "libmain/forms/gridtools.h"

#include <QList>

class QMenu;
class TFltIntSimple;
class TFltZpPlaces;

namespace davoruz {

// "Справки о доходах": the income certificates of one direction (0
// outgoing, 1 incoming) of the place its place filter names (the current
// place when the list is made; only places open to the user), or of one tax
// card when the list is a page of the card (its master value is then the
// card's key, and only there can certificates be added). The menu "Утилиты" deletes,
// writes to the 2-NDFL file and renumbers all or the marked certificates,
// checks the marked ones, equalises the withheld tax with the calculated
// one (outgoing certificates only) and lists negative income sums.
class TGridDocs : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDocs(QWidget* parent = nullptr);

    int Direction() const { return direction_; }
    void SetDirection(int direction);
    // The place whose certificates are listed, into the place filter (0:
    // every place open to the user).
    void SetPlace(int place);
    // Makes the list a page of the tax card: the card's certificates,
    // whatever place the filter names.
    void SetCard(int cardKey);
    // The packet given to new certificates; -1 none.
    void SetPacket(int packet) { packet_ = packet; }

    // "Расчетное место" of the list's filter (FltPlace).
    TFltZpPlaces* FltPlace() const { return fltPlace_; }
    TFltIntSimple* FltIYear() const { return fltIYear_; }
    TFltIntSimple* FltPacket() const { return fltPacket_; }
    QMenu* UtilsMenu() const { return utils_; }

    // DocKey of every row, in the list's order; of the marked rows (the
    // current one when none is marked and currentWhenNone).
    QList<int> AllKeys() const;
    QList<int> MarkedKeys(bool currentWhenNone) const;
    // The joins and the condition the list's own query has.
    QString Joins() const;

    void DeleteCertificates(bool marked);
    void ExportCertificates(bool marked);
    void RenumberCertificates(bool marked);
    void CheckMarked();
    void EqualiseTax();
    void ListNegativeSums();

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void BeforeOperation(int& code, QVariant& key) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    void AddFilterFields();
    void AddUtilities();
    // The Excel forms of the certificates, one item per edition in "Печать".
    void AddNdfl2Prints();
    QList<int> CurrentKeys() const;
    bool HostedByCard() const { return cardKey_ != 0; }
    int ExportYear() const;
    void ReopenOn(const QVariant& key);

    int direction_ = -1;
    int cardKey_ = 0;
    int packet_ = -1;
    TFltZpPlaces* fltPlace_ = nullptr;
    TFltIntSimple* fltIYear_ = nullptr;
    TFltIntSimple* fltPacket_ = nullptr;
    QMenu* utils_ = nullptr;
    QAction* taxEqual_ = nullptr;
};

// Opens the main window's list of the direction (for the current income
// place), or brings the open one to the front.
void ShowDocsList(QWidget* mainForm, int direction);

} // namespace davoruz
