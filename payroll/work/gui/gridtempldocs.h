#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <memory>

class QLabel;
class TFldsRec;
class TLwEditCustom;

// "Шаблоны" of one order kind: which characteristics and tasks an order of
// that kind gives an employee of a subdivision, category, group and
// payment system ("все" where a template holds for any).
class TGridTemplDocs : public TGridTools {
    Q_OBJECT

public:
    explicit TGridTemplDocs(QWidget* parent = nullptr);

    int Kind() const { return kind_; }
    // Sets the kind, its caption and the settings of the list; nothing
    // when the kind is the same.
    void SetKind(int kind);

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    int kind_ = -1;
};

// "Шаблон по приказам ...": the name and the selectors of a template, its
// characteristic lines and its tasks. A set of selectors already used by
// another template of the kind is refused; a save is stamped only when
// the template changed.
class TFormTemplDocsHdr : public TChildFormAvto {
    Q_OBJECT

public:
    enum Page { PagePrz, PageZdn };

    explicit TFormTemplDocsHdr(QWidget* parent = nullptr);
    ~TFormTemplDocsHdr() override;

    TLwEditCustom* EPodr() const { return ePodr_; }

    QString GetBaseCaption() const override;
    void SetRec(TTableRec* rec) override;
    void BindControls() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    TPageFormClass PageFormClass(int index) const override;

private:
    int Kind() const;

    std::unique_ptr<TFldsRec> saved_;
    TLwEditCustom* ePodr_ = nullptr;
    QLabel* lChange_ = nullptr;
    QTabWidget* pages_ = nullptr;
};

// Opens the templates of the kind as a free window of the main window, or
// brings the one already open to the front.
void ShowTemplDocList(QWidget* mainForm, int kind);
// Hooks the template lists into the main window's menu.
void RegisterTemplDocCommands();
