/*
 * Runs a user's spreadsheet report from a window. The constructor embeds a filter form over the
 * report object's own filter and lists the parameters to ask for in a grid. Grid edits pass
 * through CellEdited straight into the parameter items, not into a copy. Run then checks both,
 * takes over the filter values, builds the workbook and prints or opens it. RunReportModal is the
 * way in: it loads the definition into the shared report object before the window is made, and
 * that object must outlive the window.
 */
#include "libmain/print/xlreports/gui/formxlreport.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreportrun.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The cell text of a parameter, used to fill the grid and to rewrite a cell after an edit. A zero
// date or a zero float gives an empty cell, while a zero integer shows as "0".
QString ValueText(const TXLParamItem& p)
{
    switch (p.ParType) {
    case TXLParamItem::ptDate:
        return p.AsDate().IsZero() ? QString() : p.AsDate().ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
    case TXLParamItem::ptInteger:
        return QString::number(p.AsInteger());
    case TXLParamItem::ptFloat: {
        // Three decimals in the default locale, then trailing zeros and a bare separator are cut.
        // With a decimal point, 12.500 becomes 12.5, and 100.000 becomes "100." and then "100":
        // the loop stops at the separator, so the zeros of the whole part stay.
        QString text = QLocale().toString(p.AsFloat(), 'f', 3);
        while (text.contains(QLocale().decimalPoint()) && (text.endsWith(u'0')))
            text.chop(1);
        if (text.endsWith(QLocale().decimalPoint()))
            text.chop(1);
        return text == QLatin1String("0") ? QString() : text;
    }
    case TXLParamItem::ptBoolean:
        return p.AsBoolean() ? QStringLiteral("Да") : QStringLiteral("Нет");
    default:
        return p.AsString();
    }
}

// "05.12.2020", "5.12.20": day first; two-digit years 51-99 are 1951-1999,
// the others 2000-2050. 0 for a text that is no date.
TDateTime DateFromTyped(const QString& text)
{
    // Empty parts are dropped before the count, so a trailing dot as in "05.12.2020." still leaves
    // three parts, while "05.12" has two and is no date.
    const QStringList parts = text.trimmed().split(u'.', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return TDateTime();
    bool okD = false;
    bool okM = false;
    bool okY = false;
    const int day = parts[0].trimmed().toInt(&okD);
    const int month = parts[1].trimmed().toInt(&okM);
    int year = parts[2].trimmed().toInt(&okY);
    if (!okD || !okM || !okY)
        return TDateTime();
    // The typed length decides, not the number: "5.12.20" gives 2020 and "5.12.75" gives 1975, but
    // "0075" has four characters and stays the year 75.
    if (parts[2].trimmed().size() <= 2)
        year += year >= 51 ? 1900 : 2000;
    return TDateTime::FromQDate(QDate(year, month, day));
}

// Editors of the value column take only what the parameter's type allows.
class TParamDelegate : public QStyledItemDelegate {
public:
    TParamDelegate(const std::vector<TXLParamItem*>& params, QObject* parent)
        : QStyledItemDelegate(parent), params_(params)
    {}
    // Only column 1 gets an editor; nullptr leaves the name column read-only. A boolean gets a
    // list of two words, the other types the standard line edit with a validator where the type
    // limits the characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 1 || index.row() >= int(params_.size()))
            return nullptr;
        const TXLParamItem* p = params_[size_t(index.row())];
        if (p->ParType == TXLParamItem::ptBoolean) {
            auto* combo = new QComboBox(parent);
            // ValueText writes these same two words and CellEdited compares with "Да", so a change
            // of wording has to be made in all three places.
            combo->addItems({QStringLiteral("Нет"), QStringLiteral("Да")});
            return combo;
        }
        auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!edit)
            return nullptr;
        // The patterns limit characters, not meaning: "99.99" passes for a date and is turned down
        // later by DateFromTyped. They also accept an empty text, so a cell can be cleared. Other
        // types keep an empty pattern and take any text.
        QString pattern;
        if (p->ParType == TXLParamItem::ptDate)
            pattern = QStringLiteral("[0-9.]*");
        else if (p->ParType == TXLParamItem::ptInteger)
            pattern = QStringLiteral("[+-]?[0-9]*");
        else if (p->ParType == TXLParamItem::ptFloat)
            pattern = QStringLiteral("[+-]?[0-9]*[.,]?[0-9]*");
        if (!pattern.isEmpty())
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The combo box is handled here by its text, so the cell holds the word itself and not an
        // index; the line edits go the standard way.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentText(index.data().toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // A reference on purpose: the window creates the delegate while its list is still empty and
    // fills the list afterwards. A copy would stay empty and no cell would get an editor.
    const std::vector<TXLParamItem*>& params_;
};

} // namespace

// The order matters: drop-down handlers are set before the filter form receives the filter, and
// the parameter list is filled before the grid and the choice of pages that depend on it.
TFormXLReport::TFormXLReport(TXLObject& object, const TXLPointParamData* pointParams, QWidget* parent)
    : QDialog(parent), object_(object), pointParams_(pointParams)
{
    setObjectName(QStringLiteral("FormXLReport"));
    const QString name = object_.HdrText(QStringLiteral("Name")).trimmed();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Отчет") : name);

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* pgFlt = new QWidget(pages_);
    pgFlt->setObjectName(QStringLiteral("PgFlt"));
    auto* pgParam = new QWidget(pages_);
    pgParam->setObjectName(QStringLiteral("pgParam"));

    fltForm_ = new TFltForm(pgFlt);
    fltForm_->Embed(pgFlt);
    SetupDropDowns();
    fltForm_->SetFilter(&object_.Filters.Filter());

    gridParam_ = new QTableWidget(pgParam);
    gridParam_->setObjectName(QStringLiteral("GridParam"));
    gridParam_->setColumnCount(2);
    gridParam_->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    gridParam_->horizontalHeader()->setStretchLastSection(true);
    gridParam_->verticalHeader()->hide();
    gridParam_->setItemDelegate(new TParamDelegate(asked_, gridParam_));
    auto* paramLayout = new QVBoxLayout(pgParam);
    paramLayout->setContentsMargins(0, 0, 0, 0);
    paramLayout->addWidget(gridParam_);

    // A run object made only to ask which parameters the user must fill in. The pointers stay in
    // asked_ after it is gone, so they must refer to items that outlive it.
    TXLReportRun probe(object_, pointParams_);
    asked_ = probe.AskedParams();
    FillGrid();
    // Connected after the first fill, so that building the rows is not taken for editing.
    connect(gridParam_, &QTableWidget::cellChanged, this, &TFormXLReport::CellEdited);

    // A page that gets no tab is still a child of the tab widget and would be shown along with it,
    // so it is hidden explicitly.
    const bool hasFilter = object_.Filters.Filter().Count() > 0;
    if (hasFilter)
        pages_->addTab(pgFlt, QStringLiteral("Фильтр"));
    else
        pgFlt->hide();
    if (!asked_.empty())
        pages_->addTab(pgParam, QStringLiteral("Параметры"));
    else
        pgParam->hide();
    pages_->setVisible(hasFilter || !asked_.empty());
    layout->addWidget(pages_, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    progress_->hide();
    layout->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    auto* copiesLabel = new QLabel(QStringLiteral("Копий"), this);
    eCopyCount_ = new QLineEdit(this);
    eCopyCount_->setObjectName(QStringLiteral("eCopyCount"));
    eCopyCount_->setMaximumWidth(50);
    // Up to three digits, and the line may also be empty; Run turns the text into a number through
    // CopiesFromText and writes the result back.
    eCopyCount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    copiesLabel->setBuddy(eCopyCount_);
    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // Push buttons in a QDialog are auto-default, so without this Enter in an editor could
        // start a report.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* btnOk = button("BtnOk", QStringLiteral("Показать"), QStringLiteral("Построить и показать отчет"));
    QPushButton* btnPrint = button("BtnPrint", QStringLiteral("Печать"), QStringLiteral("Печать отчета"));
    QPushButton* btnDialog = button("BtnDialog", QStringLiteral("Печать..."), QStringLiteral("Расширенная печать"));
    QPushButton* btnCancel = button("BtnCancel", QStringLiteral("Выход"), QString());
    buttons->addWidget(copiesLabel);
    buttons->addWidget(eCopyCount_);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnDialog);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    if (!pages_->isVisible())
        layout->addStretch();
    // The result of Run is not used and none of these three buttons closes the window, so the user
    // can change values and run the report again.
    connect(btnOk, &QPushButton::clicked, this, [this] { Run(false, false); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { Run(true, false); });
    connect(btnDialog, &QPushButton::clicked, this, [this] { Run(true, true); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetCopies(object_.Copies);
    resize(pages_->isVisible() ? QSize(520, 420) : QSize(460, 90));
}

TFormXLReport::~TFormXLReport()
{
    // The filter belongs to the report object and lives on after the window, so the form lets go
    // of it here, before the child widgets are destroyed.
    fltForm_->SetFilter(nullptr);
}

void TFormXLReport::SetCopies(int copies)
{
    // Zero or a negative count from the report becomes 1.
    copies_ = std::max(1, copies);
    eCopyCount_->setText(QString::number(copies_));
}

void TFormXLReport::FillGrid()
{
    // Setting items emits cellChanged; the flag makes CellEdited ignore these signals, which would
    // otherwise parse the shown text back into the parameters.
    filling_ = true;
    gridParam_->setRowCount(int(asked_.size()));
    for (int row = 0; row < int(asked_.size()); ++row) {
        const TXLParamItem* p = asked_[size_t(row)];
        auto* nameItem = new QTableWidgetItem(p->Name);
        // Without Qt::ItemIsEditable the name cannot be changed.
        nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        gridParam_->setItem(row, 0, nameItem);
        gridParam_->setItem(row, 1, new QTableWidgetItem(ValueText(*p)));
    }
    filling_ = false;
}

// Takes a typed cell into its parameter and then rewrites the cell from the stored value, so the
// user sees what was understood: "5.12.20" turns into "05.12.2020", and a text that is no date
// turns into an empty cell.
void TFormXLReport::CellEdited(int row, int column)
{
    if (filling_ || column != 1 || row < 0 || row >= int(asked_.size()))
        return;
    TXLParamItem* p = asked_[size_t(row)];
    const QString text = gridParam_->item(row, 1)->text();
    switch (p->ParType) {
    case TXLParamItem::ptDate:
        p->SetAsDate(DateFromTyped(text));
        break;
    case TXLParamItem::ptInteger:
        // toInt gives 0 for an empty text, a lone sign or a number out of range, and the cell then
        // shows 0.
        p->SetAsInteger(text.trimmed().toInt());
        break;
    case TXLParamItem::ptFloat: {
        QString t = text.trimmed();
        t.replace(u',', u'.');
        p->SetAsFloat(t.toDouble());
        break;
    }
    case TXLParamItem::ptBoolean:
        p->SetAsBoolean(text.compare(QStringLiteral("Да"), Qt::CaseInsensitive) == 0);
        break;
    default:
        // An emptied cell is an empty text, which a required check catches.
        p->SetAsString(text);
        break;
    }
    // setText emits cellChanged again; the flag stops this method from calling itself through the
    // signal.
    filling_ = true;
    gridParam_->item(row, 1)->setText(ValueText(*p));
    filling_ = false;
}

// Gives filter fields with a list query their choices. The handler runs each time before a list
// drops down, so the query is expanded and read anew. Fields without a query, or of a class that
// takes no list of strings, are skipped.
void TFormXLReport::SetupDropDowns()
{
    for (int i = 0; i < object_.Filters.Count(); ++i) {
        TXLFltItem* item = object_.Filters.Item(i);
        if (!item->Field || item->DropDownSQL.join(u'\n').trimmed().isEmpty())
            continue;
        auto* text = dynamic_cast<TFltString*>(item->Field);
        auto* values = dynamic_cast<TFltSelectValue*>(item->Field);
        if (!text && !values)
            continue;
        item->Field->ButtonAlways = true;
        item->Field->OnBeforeDropDown = [this, item, text, values](TFltField*) {
            TXLTagResolver resolver(object_, pointParams_);
            const QString sql = resolver.Expand(item->DropDownSQL.join(u'\n'));
            QStringList lines;
            TLwQuery q(object_.Hdr().DatabaseName());
            try {
                // A list query only reads: the transaction forbids writing.
                PgTransaction transaction(q.Database()->Connection());
                // SET TRANSACTION acts only on the current transaction, so one must be open before
                // it and the list query must run inside the same one.
                RunQueryLines(&q, false, {QStringLiteral("SET TRANSACTION READ ONLY")});
                RunQueryLines(&q, true, {sql});
                // The first text column supplies the lines: for a result of an integer and a
                // string column that is column 1. Without a text column it stays -1, the loop
                // below does not run and the list is empty.
                int column = -1;
                for (int c = 0; c < q.FieldCount() && column < 0; ++c) {
                    const TFieldType type = q.FieldDataType(c);
                    if (type == ftString || type == ftWideString || type == ftMemo || type == ftFixedChar
                        || type == ftFmtMemo)
                        column = c;
                }
                for (q.First(); column >= 0 && !q.Eof(); q.Next())
                    lines << q.Field(column).AsString();
                q.Close();
            } catch (const std::exception& e) {
                ShowQueryError(e);
            }
            // Reached after an error too: the field then gets the lines read before it, often
            // none. Exactly one of the two casts is used, text first.
            if (text)
                text->SetChoiceList(lines);
            else
                values->SetStrings(lines);
        };
    }
}

// A failed step ends the run before the next one starts. The filter form is checked only when the
// filter has fields, since otherwise its page is not shown.
bool TFormXLReport::Run(bool print, bool dialog)
{
    if (object_.Filters.Filter().Count() > 0 && !fltForm_->CheckFields())
        return false;
    TXLReportRun run(object_, pointParams_);
    const QString message = run.CheckParams();
    if (!message.isEmpty()) {
        ShowError(message);
        return false;
    }
    if (print) {
        // The typed count is read only for printing. Writing it back shows the user the number
        // that will be used.
        copies_ = TXLReportRun::CopiesFromText(eCopyCount_->text());
        eCopyCount_->setText(QString::number(copies_));
    }
    try {
        // A refusal here ends the run without a message from this method; an error is shown.
        if (!run.ConfirmDefinition())
            return false;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Saved only once the checks and the confirmation have passed, so a refused run does not
    // replace the last saved filter.
    fltForm_->SaveLastConfig();
    run.TakeFilterValues();
    const QString name = object_.HdrText(QStringLiteral("Name"));
    QString path;
    // Qt stacks override cursors, so both the error path and the normal path must restore it once,
    // and do so before a message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty range makes a busy bar, as the length of the build is not known.
    progress_->setRange(0, 0);
    progress_->show();
    try {
        path = run.Build(print ? run.OutputPath() : OfficeTempFile(name, QStringLiteral("xlsx")));
    } catch (const std::exception& e) {
        progress_->hide();
        QApplication::restoreOverrideCursor();
        ShowQueryError(e);
        return false;
    }
    progress_->hide();
    QApplication::restoreOverrideCursor();
    if (!run.Notes.isEmpty())
        ShowMessage(run.Notes.join(u'\n'));
    // The result is that of printing or opening; dialog has no effect when the report is only
    // shown.
    return print ? PrintWorkbook(path, copies_, dialog) : OpenDocument(path);
}

void RunReportModal(int reportId, const TXLPointParamData* pointParams)
{
    // The program's single report object is reused, so its former definition gives way to this
    // one. A report that cannot be read or loaded ends the call without a window.
    TXLObject& object = GetXLObject();
    if (!object.Hdr().ReadByKey(reportId))
        return;
    object.SetHdrCode(reportId);
    if (!object.LoadDefinition())
        return;
    TFormXLReport form(object, pointParams);
    form.SetCopies(object.Copies);
    RunModal(form);
}
