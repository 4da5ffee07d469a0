/*
 * Edits the lines of an order template in two grids, one for characteristics and one for tasks.
 * Both keep their rows in ZpDocsTemplateLst, told apart by a Kind of 0 or 1, and take the
 * template's id from the master record. Before an add, BeforeOperation writes the id, the Kind and
 * the presets into the new record; the card then reads it to choose which inputs to show or
 * enable. The task grid also has a filter by calculation, which is passed on to new tasks.
 */
#include "payroll/work/gui/gridtempllines.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/ordertemplates.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>

namespace {

const char* const kFmtNames[] = {"Числовой", "Дата", "Логический", "Строковый", "Выслуга", "Справочник"};

// The card of the window's nearest enclosing record card; nullptr when none.
TChildFormAvto* OwnerCard(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* card = qobject_cast<TChildFormAvto*>(p))
            return card;
    return nullptr;
}

void BuildSql(TLwQuery* query, const QStringList& head, const QString& where, const QString& order)
{
    QStringList lines = head;
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order;
    query->SetSql(lines);
}

} // namespace

TGridTemplLines::TGridTemplLines(const QString& name, const QString& caption, QWidget* parent) : TGridTools(parent)
{
    setObjectName(name);
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpDocsTemplateLst");
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    SetBaseCaption(caption);
}

int TGridTemplLines::TemplateId() const
{
    // The master record comes first; without it the master value is converted, and an empty or
    // non-numeric one gives 0. SetMasterRecord takes 0 to mean that there is no template to fill
    // yet.
    TTableRec* master = MasterRec();
    return master ? master->FieldByName(QStringLiteral("ID"))->GetAsInteger() : GetMasterValue().toInt();
}

std::unique_ptr<TTableRec> TGridTemplLines::CreateDataRecord()
{
    return std::make_unique<TZpDocsTemplLstRec>(qSelect()->DatabaseName());
}

bool TGridTemplLines::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

TGridDocsTemplPrz::TGridDocsTemplPrz(QWidget* parent)
    : TGridTemplLines(QStringLiteral("GridDocsTemplPrz"), QStringLiteral("Признаки по шаблону"), parent)
{
    // Hdr is ZpDefPrz in this grid's query, not the template header, so the lines sort by the name
    // of the characteristic and then by its format.
    DefaultOrderBy = QStringLiteral("Hdr.Name,Hdr.Fmt");
}

int TGridDocsTemplPrz::TemplateKind() const
{
    TTableRec* master = MasterRec();
    const TFldRec* kind = master ? master->FindField(QStringLiteral("Kind")) : nullptr;
    return kind ? kind->GetAsInteger() : 0;
}

void TGridDocsTemplPrz::SetMasterRecord(TTableRec* rec)
{
    // TemplateId() and TemplateKind() read the master record, so the base has to store it first.
    TGridTools::SetMasterRecord(rec);
    const int key = TemplateId();
    TChildFormAvto* card = OwnerCard(this);
    // A new template starts with the characteristics an order of its kind
    // usually gives; the clerk removes what does not apply.
    if (key != 0 && key != filledFor_ && card && card->Mode() == kOpAdd) {
        // Set before the insert, so a later call for the same template does not add the lines
        // again, neither after the clerk has removed some nor after the insert failed.
        filledFor_ = key;
        TLwQuery query(qSelect()->DatabaseName());
        try {
            AddTemplateCharacteristics(query, key, TemplateKind(), CurrentPrzRoles().Set());
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
}

// Each line holds its value in NumVal, DateVal, IntVal or StrVal, and the format of the
// characteristic decides which one becomes the text column Val. A null format counts as 0, a
// number, and format 4 gives an empty text. RefWithC is joined only for format 5, because IntVal
// also holds the yes/no value of format 2, and a 1 there would otherwise be looked up as a
// reference code.
void TGridDocsTemplPrz::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // In Val the number 12.50 becomes '12.5'; 12 first becomes '12.' and rtrim removes the point,
    // while 0 and null give ''. Dates up to and including 1900-01-01 are shown as empty. A
    // reference entry with a user code is shown with the code in brackets, such as 'Цех (15)', and
    // one without as the name alone.
    BuildSql(qSelect(),
             {QStringLiteral("SELECT Lst.ID, Lst.PrzCode DefCode, Hdr.Name, Hdr.Fmt,"),
              QStringLiteral(
                  "  CASE COALESCE(Hdr.Fmt,0) WHEN 0 THEN 'Числовой' WHEN 1 THEN 'Дата' WHEN 2 THEN 'Логический'"),
              QStringLiteral("    WHEN 3 THEN 'Строковый' WHEN 4 THEN 'Выслуга' WHEN 5 THEN 'Справочник' END FmtName,"),
              QStringLiteral("  CASE COALESCE(Hdr.Fmt,0)"),
              QStringLiteral("    WHEN 0 THEN CASE WHEN COALESCE(Lst.NumVal,0)=0 THEN ''"),
              QStringLiteral("      ELSE rtrim(to_char(Lst.NumVal,'FM999999999990.99'),'.') END"),
              QStringLiteral(
                  "    WHEN 1 THEN CASE WHEN Lst.DateVal>DATE '1900-01-01' THEN to_char(Lst.DateVal,'DD.MM.YYYY')"),
              QStringLiteral("      ELSE '' END"),
              QStringLiteral("    WHEN 2 THEN CASE WHEN COALESCE(Lst.IntVal,0)<>0 THEN 'Да' ELSE 'Нет' END"),
              QStringLiteral("    WHEN 3 THEN Lst.StrVal"),
              QStringLiteral("    WHEN 5 THEN CASE WHEN Ref.Code IS NULL THEN ''"),
              QStringLiteral(
                  "      WHEN COALESCE(Ref.UsrCode,0)<>0 THEN Ref.Name||' ('||Ref.UsrCode||')' ELSE Ref.Name END"),
              QStringLiteral("    ELSE '' END Val"), QStringLiteral("FROM ZpDocsTemplateLst Lst"),
              QStringLiteral("LEFT OUTER JOIN ZpDefPrz Hdr ON Hdr.ID=Lst.PrzCode"),
              QStringLiteral("LEFT OUTER JOIN RefWithC Ref ON COALESCE(Hdr.Fmt,0)=5 AND Ref.Code=Lst.IntVal")},
             GetWhere(), GetOrderBy());
}

QString TGridDocsTemplPrz::GetWhere()
{
    // Hdr.Spr is null where PrzCode finds no row in ZpDefPrz, so the test for 3 drops such lines
    // in spite of the outer join. The same value limits the choice offered in BeforeOperation.
    QStringList parts{QStringLiteral("Lst.Kind=0 AND Lst.HdrCode=") + SqlInt(TemplateId())
                      + QStringLiteral(" AND Hdr.Spr=3")};
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    return parts.join(QStringLiteral(" AND "));
}

void TGridDocsTemplPrz::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Название;Name;30"), QStringLiteral("Тип;FmtName;20"),
                        QStringLiteral("Значение;Val;20")};
}

QDialog* TGridDocsTemplPrz::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormDocsTemplPrz();
}

void TGridDocsTemplPrz::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (code != kOpAdd || !rec)
        return;
    // Only what the template lacks; an admittance template never takes the
    // characteristics the hiring writes itself.
    const int templateId = TemplateId();
    // Each entry is a SELECT of codes to leave out, joined by UNION inside NOT IN. For template 7
    // with roles 3 and 5 to skip, the list is the PrzCode values of template 7 UNION SELECT 3
    // UNION SELECT 5. PrzCode must not be null in these rows, because NOT IN over a list with a
    // null matches nothing.
    QStringList except{QStringLiteral("SELECT PrzCode FROM ZpDocsTemplateLst WHERE Kind=0 AND HdrCode=")
                       + SqlInt(templateId)};
    if (TemplateSkipsRoles(TemplateKind()))
        for (int role : CurrentPrzRoles().Set())
            except << QStringLiteral("SELECT ") + SqlInt(role);
    TLwQuery query(qSelect()->DatabaseName());
    query.SetSql({QStringLiteral("SELECT ID, Name FROM ZpDefPrz"),
                  QStringLiteral("WHERE Spr=3 AND COALESCE(Del,0)=0 AND ID NOT IN (")
                      + except.join(QStringLiteral(" UNION ")) + u')',
                  QStringLiteral("ORDER BY Name")});
    // Filled side by side, so the position of the chosen name is also the position of its id.
    QStringList names;
    QList<int> ids;
    if (TryRunQuery(&query, true)) {
        for (query.First(); !query.Eof(); query.Next()) {
            ids << query.ValueAt(0).toInt();
            names << query.ValueAt(1).toString();
        }
        query.Close();
    }
    QString chosen;
    const int index =
        Dialogs().InputChoice(QStringLiteral("Характеристика"), QStringLiteral("Наименование"), names, chosen)
            ? int(names.indexOf(chosen))
            : -1;
    if (index < 0) {
        // The choice is made before the card opens; without one the add is called off through
        // code, which the caller gets back by reference.
        code = kOpNone;
        return;
    }
    // PrzCode has to be in the record before the card gets it, since TFormDocsTemplPrz::SetRec
    // looks up the format and the name by it.
    rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(templateId);
    rec->FieldByName(QStringLiteral("Kind"))->SetAsInteger(0);
    rec->FieldByName(QStringLiteral("PrzCode"))->SetAsInteger(ids.at(index));
}

TGridDocsTemplZdn::TGridDocsTemplZdn(QWidget* parent)
    : TGridTemplLines(QStringLiteral("GridDocsTemplZdn"), QStringLiteral("Шаблоны заданий"), parent)
{
    DefaultOrderBy = QStringLiteral("CalcName,NuCode,ZDName");
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pClc"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    eClc_ = new QComboBox(panel);
    eClc_->setObjectName(QStringLiteral("eClc"));
    row->addWidget(eClc_, 1);
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        box->insertWidget(0, panel);
    connect(eClc_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // FillCalcChoice changes the index while it rebuilds the box. Without this test, and with
        // a calculation chosen, the first item added would set the filter to -1 and reopen the
        // list, which starts the rebuild again.
        if (filling_ || index < 0)
            return;
        const int chosen = eClc_->itemData(index).toInt();
        if (chosen == clcFilter_)
            return;
        clcFilter_ = chosen;
        Reopen();
    });
}

void TGridDocsTemplZdn::PrepareQuery()
{
    TGridTools::PrepareQuery();
    BuildSql(
        qSelect(),
        {QStringLiteral("SELECT Zdn.ID, Zdn.NUCode, Zdn.ClcID, Zdn.pPrc, Zdn.pDays, Zdn.pSum, Zdn.cSum, Zdn.Calced,"),
         QStringLiteral("  Zdn.PrcPost, CASE WHEN Zdn.Calced=1 THEN '*' ELSE ' ' END ClcName,"),
         QStringLiteral("  NU.NUType, NU.ZdFmt, NU.Prz, NU.Name ZdName, Clc.Name CalcName"),
         QStringLiteral("FROM ZpDocsTemplateLst Zdn"),
         QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code = Zdn.NUCode"),
         QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID = Zdn.ClcID")},
        GetWhere(), GetOrderBy());
}

QString TGridDocsTemplZdn::GetWhere()
{
    QStringList parts{QStringLiteral("Zdn.HdrCode=") + SqlInt(TemplateId()) + QStringLiteral(" AND Zdn.Kind=1")};
    // A filter of -1 adds no condition. 0 selects tasks whose ClcID is 0 or null, and 5, for
    // example, adds COALESCE(Zdn.ClcID,0)=5.
    if (clcFilter_ >= 0)
        parts << QStringLiteral("COALESCE(Zdn.ClcID,0)=") + SqlInt(clcFilter_);
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    return parts.join(QStringLiteral(" AND "));
}

void TGridDocsTemplZdn::GetColumnDefs(QStringList& lines)
{
    QString titles[3] = {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    // The titles of the three parameters depend on the type and format of the task code, and one
    // set serves the whole list, taken from the current row. An empty list keeps the dashes.
    if (HasRows())
        TaskParamTitles(GetDataSet()->FieldValue(QStringLiteral("NUType")).toInt(),
                        GetDataSet()->FieldValue(QStringLiteral("ZdFmt")).toInt(), false, titles);
    lines.clear();
    if (clcFilter_ < 0)
        lines << QStringLiteral("Расчет;CalcName;10");
    lines << QStringLiteral("Код Н/У;nucode;8") << QStringLiteral("Наименование;zdname;14")
          << titles[0] + QStringLiteral(";pprc;12") << titles[1] + QStringLiteral(";pdays;12")
          << titles[2] + QStringLiteral(";psum;12") << QStringLiteral("Выч.вруч.;ClcName;8")
          << QStringLiteral("Сумма ручн.;csum;12");
}

void TGridDocsTemplZdn::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    FillCalcChoice();
}

void TGridDocsTemplZdn::FillCalcChoice()
{
    filling_ = true;
    // The guard clears the flag on every way out, including an exception; a flag left set would
    // make the box ignore the clerk's choice.
    const auto done = qScopeGuard([this] { filling_ = false; });
    eClc_->clear();
    eClc_->addItem(QStringLiteral("[Все расчеты]"), -1);
    eClc_->addItem(QStringLiteral("(Вычисляется всегда)"), 0);
    TLwQuery query(qSelect()->DatabaseName());
    query.SetSql({QStringLiteral("SELECT DISTINCT Clc.ID, Clc.Name FROM ZpCalcs Clc ORDER BY Clc.Name")});
    if (TryRunQuery(&query, true)) {
        for (query.First(); !query.Eof(); query.Next())
            eClc_->addItem(query.ValueAt(1).toString(), query.ValueAt(0).toInt());
        query.Close();
    }
    // The value -1 sits at position 0, so findData returns -1 only when the chosen calculation is
    // missing. A filter of 5 with no such entry, or after a failed query, goes back to -1 and the
    // box to its first entry.
    const int index = eClc_->findData(clcFilter_);
    if (index < 0)
        clcFilter_ = -1;
    eClc_->setCurrentIndex(index < 0 ? 0 : index);
}

QDialog* TGridDocsTemplZdn::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormDocsTemplZdn();
}

void TGridDocsTemplZdn::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (code != kOpAdd || !rec)
        return;
    rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(TemplateId());
    rec->FieldByName(QStringLiteral("Kind"))->SetAsInteger(1);
    // A new task belongs to the calculation being filtered: filter 5 gives ClcID 5, while -1
    // becomes 0, the value listed as always calculated.
    rec->FieldByName(QStringLiteral("ClcID"))->SetAsInteger(clcFilter_ < 0 ? 0 : clcFilter_);
    rec->FieldByName(QStringLiteral("Calced"))->SetAsInteger(0);
}

TFormDocsTemplPrz::TFormDocsTemplPrz(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDocsTemplPrz"));
    SetBaseCaption(QStringLiteral("Характеристика"));
    auto* form = new QFormLayout(Body());
    lName_ = new QLabel(Body());
    lName_->setObjectName(QStringLiteral("ePrzCode"));
    form->addRow(QStringLiteral("Наименование"), lName_);
    // Builds the row of one format and stores it under the format number, which SetRec uses to
    // show at most one of them. Format 4 gets no row, so its place in panels_ is tested for null
    // there.
    const auto panel = [this, form](int fmt, const QString& caption, QWidget* editor) {
        auto* p = new QWidget(Body());
        p->setObjectName(QStringLiteral("pFmt%1").arg(fmt));
        auto* row = new QHBoxLayout(p);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(caption, p);
        label->setObjectName(QStringLiteral("lFmt%1").arg(fmt));
        row->addWidget(label);
        editor->setParent(p);
        row->addWidget(editor, 1);
        form->addRow(p);
        panels_[fmt] = p;
    };
    panel(0, QStringLiteral("Число"), NewBookField(Body(), "eNumVal", "NumVal", 0));
    auto* date = new TDateEdit(Body());
    date->setObjectName(QStringLiteral("eDateVal"));
    date->SetFieldName(QStringLiteral("DateVal"));
    panel(1, QStringLiteral("Дата"), date);
    auto* yesNo = new TFldComboBox(Body());
    yesNo->setObjectName(QStringLiteral("eBoolVal"));
    // IntVal serves the yes/no box here and the reference lookup below; the format decides which
    // of the two is visible.
    yesNo->SetFieldName(QStringLiteral("IntVal"));
    yesNo->SetIsNumeric(true);
    yesNo->SetChoiceList({QStringLiteral("Нет;0"), QStringLiteral("Да;1")});
    panel(2, QStringLiteral("Значение"), yesNo);
    panel(3, QStringLiteral("Строка"), NewBookField(Body(), "eStrVal", "StrVal", 0));
    eRef_ = NewBookField(Body(), "eRefVal", "IntVal", 0);
    panel(5, QStringLiteral("Справочник"), eRef_);
}

void TFormDocsTemplPrz::SetRec(TTableRec* rec)
{
    TChildFormAvto::SetRec(rec);
    // Reset first, so nothing of an earlier record remains. When the lookup finds no row or fails,
    // the number row is shown with an empty name.
    fmt_ = 0;
    QString name;
    int sysNo = 0;
    if (rec) {
        TLwQuery query(rec->DatabaseName());
        query.SetSql({QStringLiteral("SELECT Name, COALESCE(Fmt,0), COALESCE(SysNo,0) FROM ZpDefPrz WHERE ID=")
                      + SqlInt(rec->FieldByName(QStringLiteral("PrzCode"))->GetAsInteger())});
        if (TryRunQuery(&query, true)) {
            if (!query.IsEmpty()) {
                name = query.ValueAt(0).toString();
                fmt_ = query.ValueAt(1).toInt();
                sysNo = query.ValueAt(2).toInt();
            }
            query.Close();
        }
    }
    lName_->setText(name);
    if (auto* lookup = qobject_cast<TLwFldRefLookup*>(eRef_); lookup && sysNo != 0)
        lookup->SetSysNo(sysNo);
    if (QLabel* caption = panels_[5]->findChild<QLabel*>(QStringLiteral("lFmt5")); caption && !name.isEmpty())
        caption->setText(name.left(1).toUpper() + name.mid(1).toLower());
    // A length of service has no value in a template.
    for (int fmt = 0; fmt < 6; ++fmt)
        if (panels_[fmt])
            panels_[fmt]->setVisible(fmt == fmt_);
}

bool TFormDocsTemplPrz::CanSave()
{
    TTableRec* rec = GetRec();
    if (!rec || fmt_ != 1)
        return true;
    const TDateTime date = rec->FieldByName(QStringLiteral("DateVal"))->GetAsDateTime();
    // An empty date passes. 1899-12-30 is the earliest one accepted, and the day before it is
    // refused.
    if (!date.IsZero() && date.ToQDate() < QDate(1899, 12, 30)) {
        ShowMessage(QStringLiteral("Недопустимая дата!"));
        panels_[1]->findChild<TDateEdit*>()->setFocus();
        return false;
    }
    return true;
}

TFormDocsTemplZdn::TFormDocsTemplZdn(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDocsTemplZdn"));
    SetBaseCaption(QStringLiteral("Задание"));
    auto* form = new QFormLayout(Body());
    form->addRow(QStringLiteral("№ Расчета"), NewBookField(Body(), "eClcID", "ClcID", 256));
    eCode_ = NewBookField(Body(), "eNUCode", "NUCode", 210);
    eCode_->Required = true;
    form->addRow(QStringLiteral("Код Н/У"), eCode_);
    const char* names[] = {"ePPrc", "ePDays", "ePSum"};
    const char* fields[] = {"pPrc", "pDays", "pSum"};
    for (int i = 0; i < 3; ++i) {
        eParams_[i] = NewBookField(Body(), names[i], fields[i], 0);
        lParams_[i] = new QLabel(QStringLiteral("Пар.%1").arg(i + 1), Body());
        lParams_[i]->setObjectName(QStringLiteral("lPar%1").arg(i + 1));
        form->addRow(lParams_[i], eParams_[i]);
    }
    eCSum_ = NewBookField(Body(), "eCSum", "cSum", 0);
    form->addRow(QStringLiteral("Сумма вручную"), eCSum_);
    auto* calced = new TFldCheckBox(Body());
    calced->setObjectName(QStringLiteral("eCalced"));
    calced->SetFieldName(QStringLiteral("Calced"));
    calced->setText(QStringLiteral("Вручную"));
    eCalced_ = calced;
    form->addRow(calced);
    // The call is queued so that it runs after the other handlers of editingFinished. CodeChanged
    // reads NUCode from the record and not from the editor, so the new code has to be written
    // there first.
    connect(eCode_, &QLineEdit::editingFinished, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { CodeChanged(); }, Qt::QueuedConnection);
    });
    connect(calced, &QCheckBox::toggled, this, [this] { ManualChanged(); });
}

void TFormDocsTemplZdn::BindControls()
{
    TChildFormAvto::BindControls();
    CodeChanged();
}

void TFormDocsTemplZdn::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // Runs after the base so that its enabled states, which also depend on the task code, have the
    // last word.
    CodeChanged();
}

// Looks up the type and format of the current task code and sets up the three parameter inputs by
// the titles that TaskParamTitles gives for them. A code of 0, an unknown one or a failed query
// leaves type and format at 0.
void TFormDocsTemplZdn::CodeChanged()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    int nuType = 0;
    QString name;
    const int code = rec->FieldByName(QStringLiteral("NUCode"))->GetAsInteger();
    int zdFmt = 0;
    if (code != 0) {
        TLwQuery query(rec->DatabaseName());
        query.SetSql({QStringLiteral("SELECT NuType, COALESCE(ZdFmt,0) FROM ZpNu WHERE Code=") + SqlInt(code)});
        if (TryRunQuery(&query, true)) {
            if (!query.IsEmpty()) {
                nuType = query.ValueAt(0).toInt();
                zdFmt = query.ValueAt(1).toInt();
            }
            query.Close();
        }
    }
    QString titles[3];
    TaskParamTitles(nuType, zdFmt, true, titles);
    const bool writes = InModeSet(Mode(), TModeSet::Edit);
    bool focused = false;
    for (int i = 0; i < 3; ++i) {
        lParams_[i]->setText(titles[i]);
        // A dash for a title means that the code does not take this parameter. With the titles
        // '%', '-' and 'Сумма', pDays is set to 0 in both the record and its editor, so a value
        // typed for an earlier code does not remain.
        const bool takes = titles[i] != QStringLiteral("-");
        if (!takes) {
            rec->FieldByName(eParams_[i]->FieldName())->SetAsInteger(0);
            eParams_[i]->setText(QStringLiteral("0"));
        }
        eParams_[i]->setEnabled(takes && writes);
        // Only the first usable input gets the focus, and not before the card is visible, so
        // binding a card that is still hidden does not move it.
        if (takes && writes && !focused && isVisible()) {
            eParams_[i]->setFocus();
            focused = true;
        }
    }
    ManualChanged();
}

void TFormDocsTemplZdn::ManualChanged()
{
    // The state comes from the box and not from the record, so the sum input follows a click at
    // once.
    const auto* box = static_cast<QCheckBox*>(eCalced_);
    eCSum_->setEnabled(box->isChecked() && InModeSet(Mode(), TModeSet::Edit));
}

bool TFormDocsTemplZdn::CanSave()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return true;
    if (rec->FieldByName(QStringLiteral("NUCode"))->GetAsInteger() == 0) {
        ShowMessage(QStringLiteral("Обязательный ввод!\r\nКод Н/У"));
        eCode_->setFocus();
        return false;
    }
    // The sum is kept only for a task marked as manual: with 500 typed and the box then cleared,
    // cSum becomes null and not 500.
    if (InModeSet(Mode(), TModeSet::Edit) && rec->FieldByName(QStringLiteral("Calced"))->GetAsInteger() != 1)
        rec->FieldByName(QStringLiteral("cSum"))->SetNull();
    return true;
}
