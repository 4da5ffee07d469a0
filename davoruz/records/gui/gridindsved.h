#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QList>

class QGridLayout;
class QMenu;
class QTabWidget;
class QVBoxLayout;
class TDateEdit;
class TDBFlt;
class TFldComboBox;
class TFltBoolean;
class TFltCou;
class TFltIntSimple;
class TLwEditCustom;
class TLwDataSet;
class TLwFldSqlLookup;

namespace davoruz {

// What the lists of individual records share: the year (required, preset to
// the income program's year), the name, pack and pack kind filters, the
// branch of a head-branch user, the caption "<base> за <year> год", money as
// accountants read it, the pack kind by its name, and the menu "Утилиты" with
// "Удалить выделенные", "Изменить выделенные" and "Настройка экспорта для
// ПФР". Records are made by their generation only: no adding here.
class TGridIndSvedBase : public TGridTools {
    Q_OBJECT

public:
    TGridIndSvedBase(const QString& table, const QString& caption, QWidget* parent);

    TFltIntSimple* FltYear() const { return fltYear_; }
    TFltIntSimple* FltQuarter() const { return fltQuarter_; }
    TFltIntSimple* FltPackNum() const { return fltPackNum_; }
    QMenu* UtilsMenu() const { return utils_; }

    // The marked rows' keys, the current row's first; the current row alone
    // when nothing is marked.
    QList<int> SelectedKeys() const;
    void DeleteSelected();
    // "Изменение выделенных": one pack kind for every selected record.
    void ChangeSelected();
    // "Проверка страховых взносов": the funded parts of the records the
    // list's filter selects, from the percentages the clerk gives.
    void CheckContributions();
    // "Расчет страховой части": their insurance parts from their bases.
    void CalcStrSums();

    void UpdateCaption() override;
    QString GetWhere() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // The names of the pack kinds by their number, as the form has them.
    virtual QStringList PackKindNames() const;

protected:
    // The year, the period (when the table has one), name, pack and kind.
    void AddHeadFilter(bool withQuarter);
    void AddCouFilter();
    // "Записи о стаже": conditions on the record's periods, joined as "s".
    void AddStagFilter();
    // "Отрицательные суммы": records with a negative month line (cond on the
    // lines "Lst").
    void AddNegativeFilter(const QString& lines, const QString& cond);
    QAction* AddUtility(const char* name, const QString& caption, const std::function<void()>& run);
    // Asks the percentages (only the insurance part's may be 0) and corrects
    // the funded parts, or the insurance parts, of the selected records.
    void CorrectContributions(bool insurance);
    // The branch reference joined as "Reg", for the list's query.
    static QString RegJoin();
    // The list's query: the records with their branch's name, and joins.
    void PrepareRecordQuery(const QString& joins);
    // The columns both lists begin with, up to the period of work.
    static QStringList HeadColumns();

    QString table_;
    QString periods_; // the periods table, joined as "s" (empty: none)
    QString negative_;
    TFltBoolean* fltNegative_ = nullptr;
    TFltIntSimple* fltYear_ = nullptr;
    TFltIntSimple* fltQuarter_ = nullptr;
    TFltIntSimple* fltPackNum_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    QMenu* utils_ = nullptr;
};

// "Индивидуальные сведения для ПФР": the quarterly records of a year with
// their insurance periods on the card, and the check of the funded parts
// ("Проверка страховых взносов").
class TGridIndSved : public TGridIndSvedBase {
    Q_OBJECT

public:
    explicit TGridIndSved(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;

protected:
    // The later form's records (late: with their payments and bases).
    TGridIndSved(QWidget* parent, const QString& table, const QString& caption, const QString& periods, bool late);

private:
    bool late_ = false;
};

// What the record cards share: editors bound by field name, the period of
// work (required, like the key fields, where the form asks it), money as
// accountants read it, and pages of the record's lines, bound through the
// record's key.
class TFormIndSvedCard : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIndSvedCard(QWidget* parent = nullptr);

    TLwEditCustom* Edit(const QString& field) const;
    TDateEdit* EBegDate() const { return eBegDate_; }
    TDateEdit* EEndDate() const { return eEndDate_; }
    QTabWidget* Pages() const { return pages_; }
    TFldComboBox* EPackType() const { return ePackType_; }
    TLwFldSqlLookup* ECard() const { return eCard_; }

    QString PageKeyField(int index) const override;
    bool CheckAll() override;
    void BindControls() override;

protected:
    TLwEditCustom* AddEdit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                           const QString& caption, const char* field, int maxLength = 0);
    // "Период работы с" … "по" in the row; required unless the form keeps
    // records without dates (a person who left before the period).
    void AddPeriod(QWidget* parent, QGridLayout* grid, int row, bool required = true);
    // The tax card shown by its number, never editable.
    TLwFldSqlLookup* AddCard(QWidget* parent, QGridLayout* grid, int row);
    // A page of the record's lines; the first one is opened with the card.
    void AddPage(QVBoxLayout* body, const QString& caption, const char* name = "PageLines");

    // The quarterly records' head (names, year, period, pack, tax card,
    // address; the later form adds its payments and bases) and their
    // contributions and days of absence.
    void AddQuarterlyRecord(QVBoxLayout* body, bool late);

    QStringList moneyFields_;
    QList<TLwEditCustom*> edits_;
    TFldComboBox* ePackType_ = nullptr;
    TLwFldSqlLookup* eCard_ = nullptr;
    TDateEdit* eBegDate_ = nullptr;
    TDateEdit* eEndDate_ = nullptr;
    QTabWidget* pages_ = nullptr;
};

// The record card "Индивидуальные сведения для ПФР" with its page "Записи о
// трудовом стаже".
class TFormIndSved : public TFormIndSvedCard {
    Q_OBJECT

public:
    explicit TFormIndSved(QWidget* parent = nullptr);

    TPageFormClass PageFormClass(int index) const override;
};

// "Изменение выделенных": the one field "Тип пачки" and "Выполнить".
class TFormISChg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormISChg(QWidget* parent = nullptr);
    TFldComboBox* EPackType() const { return ePackType_; }
    int PackType() const;
    void SetPackType(int type);
    void SetPackKinds(const QStringList& names);
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

private:
    TFldComboBox* ePackType_;
};

// "Записи о стаже": the insurance periods of the record the page belongs to,
// in the form's periods table.
class TGridISStag : public TGridTools {
    Q_OBJECT

public:
    explicit TGridISStag(QWidget* parent = nullptr, const QString& table = QStringLiteral("IncISStag"));

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// "Запись о стаже": one insurance period.
class TFormISStag : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormISStag(QWidget* parent = nullptr);
    TDateEdit* EBegDate() const { return eBegDate_; }
    TDateEdit* EEndDate() const { return eEndDate_; }
    TFldComboBox* ECodUsl() const { return eCodUsl_; }
    bool CheckAll() override;

private:
    TDateEdit* eBegDate_;
    TDateEdit* eEndDate_;
    TFldComboBox* eCodUsl_;
};

// Opens the main window's list of the kind, or brings the open one to the
// front (of that very kind: the list of a form built on another's is not it).
template <class T>
T* ShowRecordList(QWidget* mainForm)
{
    // Of this very kind: a list derived from it is another list.
    for (T* open : mainForm->findChildren<T*>())
        if (open->IsChild && open->metaObject() == &T::staticMetaObject) {
            open->BringToFront();
            return open;
        }
    auto* list = new T(mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    return list;
}

// Helpers the record windows share.
// Money as accountants read it and the pack kind by its name.
void SetPackFieldFormats(TLwDataSet* dataSet);
void SetPackFieldFormats(TLwDataSet* dataSet, const QStringList& kinds);
TLwEditCustom* AddRecordEdit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                             const QString& caption, const QString& field, int maxLength = 0);
TFldComboBox* AddPackTypeCombo(QWidget* parent, const char* name);
TFldComboBox* AddPackTypeCombo(QWidget* parent, const char* name, const QStringList& kinds);
// "name;number" lines of the kinds, for a choice list.
QStringList PackKindLines(const QStringList& kinds);

} // namespace davoruz
