/*
 * Shows the calculator settings dialog, which edits global variables, the elements of three task
 * parameters and the number of server sessions, and stores them on OK. Variables are edited in a
 * copy, vars_, kept in step with the rows of eListVar_, whereas parameter elements are changed
 * straight in the shared NuParamList, so Cancel has to reload that list. Row changes in the lists
 * drive the display: they fill the text fields and set the buttons. A second dialog adds or
 * changes one parameter element. The functions at the end open both dialogs modally.
 */
#include "payroll/calc/gui/calcsetform.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpinisettings.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zprights.h"
#include "platform/dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// An element index takes four bits of ZdFmt (see UsesParamCond), which leaves room for the 16
// values 0 to 15.
constexpr int kMaxParamEntries = 16;

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

QGroupBox* Group(QWidget* parent, const QString& title, QWidget* content)
{
    auto* g = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(g);
    // Adding content to the layout makes it a child of the group box, which then deletes it.
    l->addWidget(content);
    return g;
}

// The condition that a code's task format uses the element of the parameter.
QString UsesParamCond(int parNum, int parIndex)
{
    // ZdFmt packs three element indexes of four bits each. For ZdFmt = 801 the expressions give
    // 801 & 15 = 1, (801 & 240) / 16 = 2 and (801 & 3840) / 256 = 3. A parNum other than 0 or 1 is
    // taken as the third parameter.
    switch (parNum) {
    case 0:
        return QStringLiteral("(ZdFmt & 15)=%1").arg(parIndex);
    case 1:
        return QStringLiteral("((ZdFmt & 240) / 16)=%1").arg(parIndex);
    default:
        return QStringLiteral("((ZdFmt & 3840) / 256)=%1").arg(parIndex);
    }
}

} // namespace

// With showParams false the parameter page is built but not shown or loaded. With canChange false
// the dialog is a viewer: the editing controls are disabled and accept stores nothing.
TCalcSetForm::TCalcSetForm(TZpCalculator& calculator, bool showParams, bool canChange, QWidget* parent)
    : QDialog(parent), calculator_(calculator), canChange_(canChange)
{
    setObjectName(QStringLiteral("CalcSetForm"));
    setWindowTitle(QStringLiteral("Настройка калькулятора"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);

    auto* varPage = new QWidget;
    auto* varLayout = new QHBoxLayout(varPage);
    eListVar_ = new QListWidget(varPage);
    eListVar_->setObjectName(QStringLiteral("eListVar"));
    varLayout->addWidget(Group(varPage, QStringLiteral(" Название "), eListVar_));
    eInfoVar_ = new QPlainTextEdit(varPage);
    eInfoVar_->setObjectName(QStringLiteral("eInfoVar"));
    eInfoVar_->setToolTip(QStringLiteral("Изменение описания переменных"));
    varLayout->addWidget(Group(varPage, QStringLiteral(" Описание "), eInfoVar_));
    auto* varButtons = new QVBoxLayout;
    btnAddVar_ = Button(varPage, "BtnAddVar", QStringLiteral("Добавить"), QStringLiteral("Добавить переменную"));
    btnDelVar_ = Button(varPage, "BtnDelVar", QStringLiteral("Удалить"), QStringLiteral("Удалить переменную"));
    btnChangeVar_ = Button(varPage, "BtnChangeVar", QStringLiteral("Изменить"), QStringLiteral("Изменить название"));
    for (QPushButton* b : {btnAddVar_, btnDelVar_, btnChangeVar_})
        varButtons->addWidget(b);
    varButtons->addStretch();
    varLayout->addLayout(varButtons);
    pages_->addTab(varPage, QStringLiteral("Глобальные переменные"));

    auto* parPage = new QWidget;
    auto* parLayout = new QVBoxLayout(parPage);
    auto* lists = new QHBoxLayout;
    const QString titles[3] = {QStringLiteral(" Первый "), QStringLiteral(" Второй "), QStringLiteral(" Третий ")};
    for (int i = 0; i < 3; ++i) {
        eListP_[i] = new QListWidget(parPage);
        eListP_[i]->setObjectName(QStringLiteral("eListP%1").arg(i + 1));
        lists->addWidget(Group(parPage, titles[i], eListP_[i]));
        // List i has to become the current one first, because ShowParam reads the current list.
        connect(eListP_[i], &QListWidget::currentRowChanged, this, [this, i] {
            EnterParamList(i);
            ShowParam();
        });
        connect(eListP_[i], &QListWidget::itemDoubleClicked, this, [this] { ChangeParam(); });
    }
    auto* parButtons = new QVBoxLayout;
    btnAddPar_ = Button(parPage, "BtnAddPar", QStringLiteral("Добавить"));
    btnDelPar_ = Button(parPage, "BtnDelPar", QStringLiteral("Удалить"));
    btnChangePar_ = Button(parPage, "BtnChangePar", QStringLiteral("Изменить"));
    for (QPushButton* b : {btnAddPar_, btnDelPar_, btnChangePar_})
        parButtons->addWidget(b);
    parButtons->addStretch();
    lists->addLayout(parButtons);
    parLayout->addLayout(lists);
    eInfoPar_ = new QPlainTextEdit(parPage);
    eInfoPar_->setObjectName(QStringLiteral("eInfoPar"));
    eInfoPar_->setReadOnly(true);
    parLayout->addWidget(Group(parPage, QStringLiteral(" Комментарий "), eInfoPar_));
    parStatus_ = new QStatusBar(parPage);
    parStatus_->setObjectName(QStringLiteral("ParStatus"));
    for (int i = 0; i < 3; ++i) {
        parPanels_[i] = new QLabel(parStatus_);
        parStatus_->addWidget(parPanels_[i], 1);
    }
    parLayout->addWidget(parStatus_);
    // Without its tab the page still gets the dialog as parent, so it is deleted with the dialog
    // and the pointers to its controls stay valid until then.
    if (showParams)
        pages_->addTab(parPage, QStringLiteral("Параметры заданий кодов Н/У"));
    else
        parPage->setParent(this), parPage->hide();

    auto* sessions = new QHBoxLayout;
    auto* sessionsLabel = new QLabel(QStringLiteral("Сеансов сервера для расчета:"), this);
    eSessions_ = new QSpinBox(this);
    eSessions_->setObjectName(QStringLiteral("eSessions"));
    // The range has to be set before LoadSessions puts in a value, since a spin box limits values
    // to its range.
    eSessions_->setRange(1, kMaxCalcSessions);
    eSessions_->setEnabled(canChange_);
    eSessions_->setToolTip(QStringLiteral("Сколько сеансов сервера открывает расчет одной программы"));
    sessionsLabel->setBuddy(eSessions_);
    auto* cpus = new QLabel(QStringLiteral("(процессоров у программы: %1)").arg(UsableCpus()), this);
    cpus->setObjectName(QStringLiteral("lCpus"));
    sessions->addWidget(sessionsLabel);
    sessions->addWidget(eSessions_);
    sessions->addWidget(cpus);
    sessions->addStretch();
    layout->addLayout(sessions);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    box->button(QDialogButtonBox::Ok)->setEnabled(canChange_);
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    connect(eListVar_, &QListWidget::currentRowChanged, this, [this](int row) { SelectVariable(row); });
    connect(eListVar_, &QListWidget::itemDoubleClicked, this, [this] { ChangeVariable(); });
    connect(btnAddVar_, &QPushButton::clicked, this, [this] { AddVariable(); });
    connect(btnDelVar_, &QPushButton::clicked, this, [this] { DeleteVariable(); });
    connect(btnChangeVar_, &QPushButton::clicked, this, [this] { ChangeVariable(); });
    connect(btnAddPar_, &QPushButton::clicked, this, [this] { AddParam(); });
    connect(btnDelPar_, &QPushButton::clicked, this, [this] { DeleteParam(); });
    connect(btnChangePar_, &QPushButton::clicked, this, [this] { ChangeParam(); });

    // Loading comes after the connections: LoadVariables selects the first row and relies on the
    // signal to fill the description and set the buttons.
    LoadVariables();
    LoadSessions();
    if (showParams)
        LoadParams();
}

void TCalcSetForm::LoadSessions()
{
    TLwQuery query;
    // The value read is kept so that Save can tell whether the user changed it and can pass the
    // old value along with the new one.
    sessionsRead_ = ReadCalcSessionLimit(query);
    eSessions_->setValue(sessionsRead_);
}

void TCalcSetForm::LoadVariables()
{
    TGlbVarList& globals = calculator_.Parser()->Globals();
    // The variables are loaded afresh into the parser before they are copied. changeId_ notes
    // which state the copy was taken from, and Save hands it over with the edited list.
    globals.Load(calculator_.GlobalVariableSource());
    changeId_ = globals.ChangeId();
    // vars_ is emptied before the widget: clearing the widget can emit a row change, and
    // StoreDescription then finds no entry to write to.
    vars_.clear();
    eListVar_->clear();
    for (int i = 0; i < globals.Count(); ++i) {
        const TGlbVariable& v = globals.Items(i);
        vars_.append({v.Name, v.Description, v.IsSystem});
        eListVar_->addItem(v.Name);
    }
    // -1 means that the text field belongs to no variable, so selecting the first row below does
    // not write old text into it.
    currentVar_ = -1;
    btnAddVar_->setEnabled(canChange_);
    btnDelVar_->setEnabled(canChange_ && !vars_.isEmpty());
    // Selecting a row reaches SelectVariable through the signal. An empty list has no row to
    // select, so the call is made directly to clear the field and disable the buttons.
    if (!vars_.isEmpty())
        eListVar_->setCurrentRow(0);
    else
        SelectVariable(-1);
}

void TCalcSetForm::StoreDescription()
{
    // currentVar_ is the variable whose description is in the text field. The range check covers
    // the states with no selection, and system variables keep their description as loaded.
    if (currentVar_ >= 0 && currentVar_ < vars_.size() && !vars_[currentVar_].IsSystem)
        vars_[currentVar_].Description = eInfoVar_->toPlainText();
}

void TCalcSetForm::SelectVariable(int row)
{
    // The text must be stored before currentVar_ moves on, or it would land in the newly selected
    // variable.
    StoreDescription();
    currentVar_ = row;
    const bool valid = row >= 0 && row < vars_.size();
    // A system variable can be viewed, but its description, name and existence are fixed, whatever
    // the user's rights.
    const bool own = valid && !vars_[row].IsSystem && canChange_;
    eInfoVar_->setPlainText(valid ? vars_[row].Description : QString());
    eInfoVar_->setReadOnly(!own);
    btnDelVar_->setEnabled(own);
    btnChangeVar_->setEnabled(own);
}

bool TCalcSetForm::NameExists(const QString& name, int except) const
{
    // Case is ignored, so Rate and RATE count as the same name. except is the row being renamed,
    // which may match itself; -1 checks all rows.
    for (int i = 0; i < vars_.size(); ++i)
        if (i != except && vars_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TCalcSetForm::AddVariable()
{
    QString name;
    if (!Dialogs().InputQuery(QStringLiteral("Новая переменная"), QStringLiteral("Название"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    if (NameExists(name, -1)) {
        ShowMessage(QStringLiteral("Данная переменная уже есть"));
        return;
    }
    // The description being edited is stored before currentVar_ is reset. The entry goes into
    // vars_ before the row goes into the list, because selecting that row calls SelectVariable,
    // which reads vars_ by the row number.
    StoreDescription();
    vars_.append({name, QString(), false});
    currentVar_ = -1;
    eListVar_->addItem(name);
    eListVar_->setCurrentRow(eListVar_->count() - 1);
}

void TCalcSetForm::ChangeVariable()
{
    const int row = eListVar_->currentRow();
    // A double click comes here whatever the state of the button, so the conditions behind that
    // state are checked again.
    if (row < 0 || row >= vars_.size() || vars_[row].IsSystem || !canChange_)
        return;
    QString name = vars_[row].Name;
    if (!Dialogs().InputQuery(QStringLiteral("Изменение"), QStringLiteral("Название"), name))
        return;
    name = name.trimmed();
    // A name that differs from the old one in case alone counts as unchanged and is dropped.
    if (name.isEmpty() || name.compare(vars_[row].Name, Qt::CaseInsensitive) == 0)
        return;
    if (NameExists(name, row)) {
        ShowMessage(QStringLiteral("Данная переменная уже есть"));
        return;
    }
    vars_[row].Name = name;
    eListVar_->item(row)->setText(name);
}

void TCalcSetForm::DeleteVariable()
{
    const int row = eListVar_->currentRow();
    if (row < 0 || row >= vars_.size() || vars_[row].IsSystem || !canChange_)
        return;
    // Reset first, because removing the list item can emit a row change. StoreDescription would
    // then write the deleted variable's text into the entry that moved into its place.
    currentVar_ = -1;
    vars_.removeAt(row);
    delete eListVar_->takeItem(row);
    if (vars_.isEmpty()) {
        eInfoVar_->clear();
        SelectVariable(-1);
        btnDelVar_->setEnabled(false);
        return;
    }
    // Selects the row above the deleted one, or the new first row. After row 0 is deleted the
    // current row may already be 0, and setCurrentRow then sends no signal; the direct call below
    // refreshes the field in that case.
    eListVar_->setCurrentRow(std::max(0, row - 1));
    SelectVariable(eListVar_->currentRow());
}

void TCalcSetForm::LoadParams()
{
    TNuParamList& params = NuParamList();
    params.Refresh();
    for (QListWidget* list : eListP_)
        list->clear();
    for (int i = 0; i < params.Count(); ++i) {
        const TNuFmtRec& r = params.Items(i);
        // There is a list for parameters 0 to 2 alone, and ParNum is used as the index into
        // eListP_ below.
        if (r.ParNum < 0 || r.ParNum > 2)
            continue;
        auto* item = new QListWidgetItem(r.Title, eListP_[r.ParNum]);
        // The element's index goes into the item because lookups, changes and deletions use it as
        // the key; the row number need not be equal to it.
        item->setData(Qt::UserRole, r.ParIndex);
    }
    // The first list becomes current before its row is selected. ShowParam is called once more at
    // the end, since setCurrentRow sends no signal if the row does not change.
    EnterParamList(0);
    eListP_[0]->setCurrentRow(0);
    ShowParam();
}

void TCalcSetForm::EnterParamList(int parNum)
{
    // The three lists act as one selection, so the list being left loses its highlight. It keeps
    // its current row, which clearSelection does not touch.
    if (currentParList_ != parNum)
        eListP_[currentParList_]->clearSelection();
    currentParList_ = parNum;
}

QListWidget* TCalcSetForm::CurrentParamList() const
{
    return eListP_[currentParList_];
}

void TCalcSetForm::ShowParam()
{
    QListWidget* list = CurrentParamList();
    const QListWidgetItem* item = list->currentItem();
    // With no current item, or an index that is not found, r is null and the fields below show
    // their captions with no value.
    const TNuFmtRec* r = item ? NuParamList().Find(currentParList_, item->data(Qt::UserRole).toInt()) : nullptr;
    eInfoPar_->setPlainText(r ? r->Comm : QString());
    parPanels_[0]->setText(QStringLiteral("Полное имя: ") + (r ? r->Title : QString()));
    parPanels_[1]->setText(QStringLiteral("Короткое имя: ") + (r ? r->Suff : QString()));
    parPanels_[2]->setText(QStringLiteral("Имя в формулах: ") + (r ? r->NameInFrml : QString()));
    // Row 0 of a list is protected: it can be neither changed nor deleted. Adding stops at 16
    // entries, the number that four bits can tell apart.
    const bool editable = canChange_ && list->count() >= 2 && list->currentRow() > 0;
    btnChangePar_->setEnabled(editable);
    btnDelPar_->setEnabled(editable);
    btnAddPar_->setEnabled(canChange_ && list->count() < kMaxParamEntries);
}

void TCalcSetForm::AddParam()
{
    const int parNum = currentParList_;
    if (!EditParamElement(parNum, -1, false))
        return;
    // The element dialog has already put the new entry into the shared list. The flag makes Save
    // store that list, or reject reload it.
    paramsChanged_ = true;
    TNuParamList& params = NuParamList();
    // The new entry is the one of the parameter the list does not hold yet.
    for (int i = 0; i < params.Count(); ++i) {
        const TNuFmtRec& r = params.Items(i);
        if (r.ParNum != parNum)
            continue;
        bool listed = false;
        for (int row = 0; row < eListP_[parNum]->count(); ++row)
            listed = listed || eListP_[parNum]->item(row)->data(Qt::UserRole).toInt() == r.ParIndex;
        if (!listed) {
            auto* item = new QListWidgetItem(r.Title, eListP_[parNum]);
            item->setData(Qt::UserRole, r.ParIndex);
            eListP_[parNum]->setCurrentItem(item);
        }
    }
    ShowParam();
}

void TCalcSetForm::ChangeParam()
{
    QListWidget* list = CurrentParamList();
    QListWidgetItem* item = list->currentItem();
    // As with variables, a double click gets here even while the button is disabled, so row 0 and
    // missing rights are refused again.
    if (!item || list->currentRow() == 0 || !canChange_)
        return;
    const int parIndex = item->data(Qt::UserRole).toInt();
    if (!EditParamElement(currentParList_, parIndex, true))
        return;
    paramsChanged_ = true;
    // The title is the one part of the element that the list displays; the index in the item stays
    // the same.
    if (const TNuFmtRec* r = NuParamList().Find(currentParList_, parIndex))
        item->setText(r->Title);
    ShowParam();
}

void TCalcSetForm::DeleteParam()
{
    QListWidget* list = CurrentParamList();
    QListWidgetItem* item = list->currentItem();
    if (!item || list->count() < 2 || list->currentRow() == 0 || !canChange_)
        return;
    const int parIndex = item->data(Qt::UserRole).toInt();
    const QString title = item->text();
    if (Dialogs().MessageDlg(QStringLiteral("Удалить параметр ") + title, TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Удалание параметра из списка"))
        != mrYes)
        return;
    TLwQuery query;
    // An element that a code still uses in its task format must stay, or ZdFmt would refer to an
    // index that is gone. The codes found are listed for the user and nothing is removed.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Code FROM ZpNu WHERE ") + UsesParamCond(currentParList_, parIndex),
                   QStringLiteral("ORDER BY Code")});
    QStringList codes;
    for (query.First(); !query.Eof(); query.Next())
        codes << query.Field(0).AsString();
    query.Close();
    if (!codes.isEmpty()) {
        ShowMessage(QStringLiteral("Параметр '") + title + QStringLiteral("' задействован в кодах:\r\n")
                    + codes.join(u','));
        return;
    }
    TNuParamList& params = NuParamList();
    // This changes the shared list in memory; the list is stored later by Save, and until then
    // Cancel can bring the element back.
    params.RemoveValue(currentParList_, parIndex);
    paramsChanged_ = true;
    delete list->takeItem(list->currentRow());
    // Row 0 can't be deleted, so with one such entry left per parameter the total is 3 and no
    // other element remains.
    if (params.Count() == 3)
        ShowMessage(QStringLiteral("При сохранении настройки будет восстановлен список по умолчанию."));
    ShowParam();
}

bool TCalcSetForm::Save()
{
    // The parts are stored one after another, and the first failure ends Save with false. Parts
    // stored before it stay stored: paramsChanged_ and sessionsRead_ are updated at once, so a
    // second attempt skips them.
    if (paramsChanged_ && !NuParamList().Save())
        return false;
    paramsChanged_ = false;
    if (eSessions_->value() != sessionsRead_) {
        if (!SaveCalcSessionLimit(eSessions_->value(), sessionsRead_))
            return false;
        sessionsRead_ = eSessions_->value();
    }
    // The latest text of the selected variable may exist in the text field alone, since it is
    // otherwise copied to vars_ when the selection moves or a variable is added.
    StoreDescription();
    QList<TGlbVarDef> defs;
    // System variables are shown in the dialog but are not part of the list to be stored.
    for (const Var& v : vars_)
        if (!v.IsSystem)
            defs.append({v.Name, v.Description});
    if (!SaveGlobalVariables(defs, changeId_))
        return false;
    // Loading again gives the parser the new set of variables, and changeId_ must follow it so
    // that it matches the state now loaded.
    calculator_.Parser()->Globals().Load(calculator_.GlobalVariableSource());
    changeId_ = calculator_.Parser()->Globals().ChangeId();
    return true;
}

void TCalcSetForm::accept()
{
    // A failed Save keeps the dialog open with the edits still in it.
    if (!canChange_ || Save())
        QDialog::accept();
}

void TCalcSetForm::reject()
{
    // Parameter edits were made in the shared list, which outlives the dialog, so they are undone
    // by loading it again. Edits of variables and sessions are held in the dialog and go away with
    // it.
    if (paramsChanged_)
        NuParamList().Load();
    paramsChanged_ = false;
    QDialog::reject();
}

// For a change, parIndex names the element whose values fill the fields. For a new element it
// finds nothing to load, and AddParam passes -1.
TSetParNUForm::TSetParNUForm(int parNum, int parIndex, bool change, QWidget* parent)
    : QDialog(parent), parNum_(parNum), parIndex_(parIndex), change_(change)
{
    setObjectName(QStringLiteral("SetParNUForm"));
    setWindowTitle(QStringLiteral("Параметр задания кодов Н/У"));
    auto* layout = new QVBoxLayout(this);
    auto* names = new QGroupBox(QStringLiteral(" Названия "), this);
    auto* form = new QFormLayout(names);
    eTitle_ = new QLineEdit(names);
    eTitle_->setObjectName(QStringLiteral("eTitle"));
    eSuff_ = new QLineEdit(names);
    eSuff_->setObjectName(QStringLiteral("eSuff"));
    eFrml_ = new QLineEdit(names);
    eFrml_->setObjectName(QStringLiteral("eFrml"));
    form->addRow(QStringLiteral("Полное имя"), eTitle_);
    form->addRow(QStringLiteral("Короткое имя"), eSuff_);
    form->addRow(QStringLiteral("Имя в формулах"), eFrml_);
    layout->addWidget(names);
    eInfo_ = new QPlainTextEdit(this);
    eInfo_->setObjectName(QStringLiteral("eInfo"));
    layout->addWidget(Group(this, QStringLiteral(" Комментарий "), eInfo_));
    lExc_ = new QLabel(QStringLiteral("( Кроме: ПБ,ПО,ПУ,ПТ,ПЦ,ПВ,ПР,ПФ )"), this);
    lExc_->setObjectName(QStringLiteral("lExc"));
    layout->addWidget(lExc_);
    btnOk_ = Button(this, "BtnOk", QStringLiteral("Сохранить"));
    layout->addWidget(btnOk_, 0, Qt::AlignRight);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    if (change_) {
        const TNuFmtRec* r = NuParamList().Find(parNum_, parIndex_);
        if (r) {
            eTitle_->setText(r->Title);
            eSuff_->setText(r->Suff);
            eFrml_->setText(r->NameInFrml);
            eInfo_->setPlainText(r->Comm);
        } else {
            // The element is not in the list, so there is nothing to update and saving is not
            // offered.
            btnOk_->hide();
        }
    }
}

void TSetParNUForm::accept()
{
    const QString title = eTitle_->text();
    const QString suff = eSuff_->text();
    const QString frml = eFrml_->text().trimmed();
    // A missing full or short name puts the cursor in its field and keeps the dialog open. The
    // name for formulas may be left empty.
    if (title.trimmed().isEmpty()) {
        eTitle_->setFocus();
        return;
    }
    if (suff.trimmed().isEmpty()) {
        eSuff_->setFocus();
        return;
    }
    TNuParamList& params = NuParamList();
    int reason = 0;
    // The checks come before the list is touched, so a refused entry leaves it unchanged. reason
    // tells which name is a duplicate: 1 is the full name, other values are treated as the name in
    // formulas.
    if (!params.CheckValue(parNum_, parIndex_, title, frml, reason)) {
        const QString q = QStringLiteral("\"");
        if (reason == 1) {
            ShowMessage(QStringLiteral("Дублирется ") + q + QStringLiteral("Полное имя") + q);
            eTitle_->setFocus();
        } else {
            ShowMessage(QStringLiteral("Дублирется ") + q + QStringLiteral("Имя в формулах") + q);
            eFrml_->setFocus();
        }
        return;
    }
    // The name is checked when one is given; on refusal the dialog stays open at that field.
    if (!frml.isEmpty() && !EnsureZpSysData().CheckName(0, frml, 3)) {
        eFrml_->setFocus();
        return;
    }
    // A change writes to the existing index. Adding can fail when the parameter has no room left,
    // and the dialog then stays open with the entered text.
    if (change_) {
        params.UpdateValue(parNum_, parIndex_, title, suff, eInfo_->toPlainText(), frml);
    } else if (!params.AddValue(parNum_, title, suff, eInfo_->toPlainText(), frml)) {
        ShowMessage(QStringLiteral("Достигнуто максимальное количество элементов для параметра №%1").arg(parNum_ + 1));
        return;
    }
    QDialog::accept();
}

bool OpenCalcSettings(TZpCalculator& calculator, bool showParams)
{
    // The user's right decides here, when the dialog opens, whether it can change settings or just
    // show them.
    TCalcSetForm form(calculator, showParams, ZpRights().GetCalcSettings());
    return RunModal(form) == QDialog::Accepted;
}

bool EditParamElement(int parNum, int parIndex, bool change)
{
    TSetParNUForm form(parNum, parIndex, change);
    return RunModal(form) == QDialog::Accepted;
}

bool ShowCalcSettings()
{
    return OpenCalcSettings(GetCalculator(), true);
}
