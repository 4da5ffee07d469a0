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

    void UpdateCaption() override;
    QString GetWhere() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    // The year, the period (when the table has one), name, pack and kind.
    void AddHeadFilter(bool withQuarter);
    void AddCouFilter();
    QAction* AddUtility(const char* name, const QString& caption, const std::function<void()>& run);
    // The branch reference joined as "Reg", for the list's query.
    static QString RegJoin();
    // The list's query: the records with their branch's name, and joins.
    void PrepareRecordQuery(const QString& joins);
    // The columns both lists begin with, up to the period of work.
    static QStringList HeadColumns();

    QString table_;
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

    void CheckContributions();

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
};

// What the record cards share: editors bound by field name, the period of
// work (required, like the key fields), money as accountants read it, and
// one page of the record's lines, bound through the record's key.
class TFormIndSvedCard : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIndSvedCard(QWidget* parent = nullptr);

    TLwEditCustom* Edit(const QString& field) const;
    TDateEdit* EBegDate() const { return eBegDate_; }
    TDateEdit* EEndDate() const { return eEndDate_; }
    QTabWidget* Pages() const { return pages_; }

    int PageCount() const override { return 1; }
    QString PageKeyField(int index) const override;
    bool CheckAll() override;
    void BindControls() override;

protected:
    TLwEditCustom* AddEdit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                           const QString& caption, const char* field, int maxLength = 0);
    // "Период работы с" … "по" in the row.
    void AddPeriod(QWidget* parent, QGridLayout* grid, int row);
    // The tax card shown by its number, never editable.
    TLwFldSqlLookup* AddCard(QWidget* parent, QGridLayout* grid, int row);
    void AddPage(QVBoxLayout* body, const QString& caption);

    QStringList moneyFields_;
    QList<TLwEditCustom*> edits_;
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

    TFldComboBox* EPackType() const { return ePackType_; }
    TLwFldSqlLookup* ECard() const { return eCard_; }

    TPageFormClass PageFormClass(int index) const override;

private:
    TFldComboBox* ePackType_;
    TLwFldSqlLookup* eCard_;
};

// "Изменение выделенных": the one field "Тип пачки" and "Выполнить".
class TFormISChg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormISChg(QWidget* parent = nullptr);
    TFldComboBox* EPackType() const { return ePackType_; }
    int PackType() const;
    void SetPackType(int type);
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

private:
    TFldComboBox* ePackType_;
};

// "Записи о стаже": the insurance periods of the record the page belongs to.
class TGridISStag : public TGridTools {
    Q_OBJECT

public:
    explicit TGridISStag(QWidget* parent = nullptr);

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
// front.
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
TLwEditCustom* AddRecordEdit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                             const QString& caption, const QString& field, int maxLength = 0);
TFldComboBox* AddPackTypeCombo(QWidget* parent, const char* name);

} // namespace davoruz
