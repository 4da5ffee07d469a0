/*
 * Shows a data set in a grid window as a report, saves such a report to a pair of files and opens
 * saved ones again. The ShowQueryReport functions go through RunQueryReport, which attaches and
 * opens the data, sets the caption and runs the window. SaveQueryReport writes rows and column
 * labels in one shared field order, and LoadReport relies on that order to match them by position.
 * A window without a caller's data asks for a saved report before it opens and then shows the rows
 * of report_.
 */
#include "libmain/forms/showqueryform.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/print/gui/reportslistform.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/print/savedreports.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/numbers.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace {

// These codes are written into the label file of a saved report, so they must stay the inverse of
// AlignmentOfCode; other numbers would misalign reports already saved. What is neither right nor
// centred is stored as 0.
int AlignmentCode(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return 1;
    if (alignment & Qt::AlignHCenter)
        return 2;
    return 0;
}

// A code other than 1 or 2 gives left alignment, so an unexpected number in a label file does no
// harm to the column.
Qt::Alignment AlignmentOfCode(int code)
{
    return code == 1   ? Qt::AlignRight | Qt::AlignVCenter
           : code == 2 ? Qt::AlignHCenter | Qt::AlignVCenter
                       : Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

TShowQueryForm::TShowQueryForm(QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("ShowQueryForm"));
    // The filter button is only hidden, not removed: ShowQueryReportEx takes it over for the
    // caller's own command.
    if (QAction* filter = Button(QStringLiteral("BtnFilter"))) {
        filter->setVisible(false);
        filter->setToolTip(QString());
    }
    SetOperations(TActionSet());
    SetAutoWidth(true);
    QAction* save = MenuItem(QStringLiteral("nSave"));
    auto* load = new QAction(QStringLiteral("Загрузить отчет"), this);
    load->setObjectName(QStringLiteral("nLoadReport"));
    if (save && !save->associatedObjects().isEmpty()) {
        auto* menu = qobject_cast<QMenu*>(save->associatedObjects().first());
        const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>();
        const qsizetype at = items.indexOf(save);
        // The load command goes right after the save command. When save is the last item, value
        // returns null and insertAction appends.
        if (menu)
            menu->insertAction(items.value(at + 1), load);
    }
    connect(load, &QAction::triggered, this, [this] { LoadReport(); });
    resize(700, 450);
}

// PrintCaption keeps its line breaks for printing, while the window title gets a space for each
// break character, so a "\r\n" becomes two spaces.
void TShowQueryForm::SetReportCaption(const QString& caption)
{
    PrintCaption = caption;
    QString title = GetPrintCaption();
    title.replace(u'\n', u' ').replace(u'\r', u' ');
    setWindowTitle(title);
}

void TShowQueryForm::LoadPrintParms()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    const QString section = QStringLiteral("ShowQuery_") + ReportKey;
    if (!ReportKey.isEmpty() && ini && ini->SectionExists(section)) {
        // Starts from fresh parameters, so that nothing set earlier shows through where the
        // section has no value.
        PrintParms() = TGridPrintParms();
        PrintParms().LoadFromSection(section);
    } else {
        TGridMTable::LoadPrintParms();
    }
}

// Rows count as the caller's unless the data set is missing, is the window's own report_, or is
// the built-in query with blank SQL.
bool TShowQueryForm::HasCallerData() const
{
    const TLwDataSet* data = GetDataSet();
    return data && data != &report_ && !(data == qSelect() && qSelect()->SqlText().trimmed().isEmpty());
}

void TShowQueryForm::ShowSetup()
{
    // Taken before LoadReport switches the data set. The load command below is shown only in a
    // window without a caller's data, so a caller's rows cannot be replaced from the menu.
    const bool own = !HasCallerData();
    // A window without rows of a caller's asks for a saved report before it
    // opens, so that it opens on the report's rows.
    if (own && GetDataSet() != &report_)
        LoadReport();
    TGridMTable::ShowSetup();
    if (QAction* load = findChild<QAction*>(QStringLiteral("nLoadReport")))
        load->setVisible(own);
}

// Returns false on a cancel, on missing rows and on a read error. The data set is switched to
// report_ only after the row file was found, so the first two cases leave the window's data as it
// was.
bool TShowQueryForm::LoadReport()
{
    TReportsListForm dialog(TReportsListForm::Open, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    TWaitCursor wait;
    const QString folder = SavedReportsDir();
    const int number = dialog.Number();
    const QString data = ReportDataFile(folder, number);
    if (!QFileInfo::exists(data)) {
        ShowError(QStringLiteral("Отсутствует файл отчета."));
        // Only the label of the report just looked for goes: without its
        // rows it can never be opened.
        DeleteReportFiles(folder, number);
        return false;
    }
    const TReportLabels labels = ReadReportLabels(ReportLabelFile(folder, number));
    if (GetDataSet() != &report_)
        SetDataSet(&report_);
    try {
        ReadRowsetFile(data, report_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Field i of the row file belongs to label i. Fields beyond the stored labels keep their own
    // names and visibility.
    for (int i = 0; i < report_.FieldCount(); ++i) {
        TMTableField* field = report_.Field(i);
        if (i < labels.Labels.size()) {
            field->SetDisplayLabel(labels.Labels[i]);
            field->SetVisible(labels.Visible.value(i, true));
        }
        // Amounts and numbers read as in every list; columns as wide as
        // their caption and what their kind needs.
        const TFieldType type = field->DataType();
        // The width starts from the caption, at least 4, and grows by type. A currency column with
        // a 5-letter caption gets 14; a text field of size 100 gets 40, one without a size 20, and
        // a 50-letter caption still gets 50.
        int width = std::max<int>(field->DisplayName().size(), 4);
        if (type == ftCurrency) {
            report_.SetDisplayFormat(field->FieldName(), FormatMoneyDisplay());
            width = std::max(width, 14);
        } else if (IsFloatFieldType(type)) {
            report_.SetDisplayFormat(field->FieldName(), FormatFloatDisplay());
            width = std::max(width, 12);
        } else if (IsIntegerFieldType(type)) {
            width = std::max(width, 8);
        } else if (IsDateFieldType(type)) {
            width = std::max(width, type == ftDate ? 10 : 19);
        } else {
            width = std::max(width, std::min(field->Size() > 0 ? field->Size() : 20, 40));
        }
        field->SetDisplayWidth(width);
    }
    // The alignment below is set on grid columns, so these have to be rebuilt from the new fields
    // first.
    RebuildColumns();
    if (ILwDBGrid* grid = GetGrid())
        for (int i = 0; i < grid->GetColumnCount(); ++i) {
            TLwGridColumn* column = grid->GetColumn(i);
            const int field = grid->GetColumnField(column);
            // Columns are matched through their field number and not their place in the grid; a
            // field without a stored alignment keeps the grid's.
            if (field >= 0 && field < labels.Alignment.size())
                grid->SetColumnAlignment(column, AlignmentOfCode(labels.Alignment[field]));
        }
    SetReportCaption(dialog.Name());
    return true;
}

// A key left here is used by the next report only: RunQueryReport takes it and clears it.
QString& QueryReportKey()
{
    static QString key;
    return key;
}

namespace {

// Without a window from the caller it makes one that lives until this function returns. The
// prepare step runs after the data and the caption are set and before the window is executed, so
// it can still change what the user will see.
void RunQueryReport(TLwDataSet* data, const QString& caption, TShowQueryForm* window,
                    const std::function<void(TShowQueryForm&)>& prepare)
{
    std::unique_ptr<TShowQueryForm> own;
    if (!window) {
        own = std::make_unique<TShowQueryForm>();
        window = own.get();
    }
    const QString key = QueryReportKey();
    // Cleared before the window runs, so a report started from within it does not inherit the key.
    QueryReportKey().clear();
    window->ReportKey = key;
    window->SetDataSet(data);
    if (data && !data->Active()) {
        // Queries go through RunQuery; other data sets are simply opened. Data that is already
        // active is shown as it stands.
        if (auto* query = dynamic_cast<TLwQuery*>(data))
            RunQuery(query, true);
        else
            data->Open();
    }
    window->SetReportCaption(caption);
    if (prepare)
        prepare(*window);
    window->Execute();
    // Saved after the window has closed, under the section name LoadPrintParms builds from
    // ReportKey; the two must stay the same.
    if (!key.isEmpty())
        window->PrintParms().SaveToSection(QStringLiteral("ShowQuery_") + key);
}

} // namespace

void ShowQueryReport(TLwDataSet* data, const QString& caption, TShowQueryForm* window)
{
    RunQueryReport(data, caption, window, {});
}

void ShowQueryReportEx(TLwDataSet* data, const QString& caption, const QString& buttonCaption, TShowQueryForm* window,
                       std::function<void()> onClick)
{
    // Capturing by reference works because the lambda is called before RunQueryReport returns.
    RunQueryReport(data, caption, window, [&](TShowQueryForm& form) {
        QAction* button = form.Button(QStringLiteral("BtnFilter"));
        if (!button)
            return;
        if (!buttonCaption.isEmpty()) {
            button->setText(buttonCaption);
            button->setToolTip(buttonCaption);
        }
        // The window's own filter road stays cut; only the caller's handler runs.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        // The connection keeps its own copy of onClick and ends with the form. As earlier
        // connections were just removed, a window used twice runs only the latest handler.
        if (onClick)
            QObject::connect(button, &QAction::triggered, &form, onClick);
        button->setVisible(true);
    });
}

// Returns false without asking when there are no rows, and also on a cancel or a write error. The
// visible layout is gathered first, then the rows and the labels are written under the number from
// the dialog.
bool SaveQueryReport(ILwDBGrid* grid, const QString& nameProposal, const QString& printCaption)
{
    TLwDataSet* data = GridDataSet(grid);
    if (!data || !data->Active() || data->RowCount() == 0)
        return false;
    TReportsListForm dialog(TReportsListForm::Save);
    dialog.NameEdit()->setText(nameProposal);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;

    QList<int> fields;
    QStringList names;
    TReportLabels labels;
    labels.Caption = dialog.Name();
    labels.PrintHeader = printCaption;
    // Keeps the field, its name and its three label lists in step. The name comes from the
    // position: the first field added is f0, the next f1, whatever the source called them.
    auto add = [&](int field, const QString& caption, bool visible, int alignment) {
        names << QStringLiteral("f%1").arg(fields.size());
        fields << field;
        labels.Labels << caption;
        labels.Visible << visible;
        labels.Alignment << alignment;
    };
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        const int field = grid->GetColumnField(column);
        // Columns without a field have no data to save, and a field shown twice is written once,
        // with the caption and alignment of its first column.
        if (field < 0 || fields.contains(field))
            continue;
        QString caption = grid->GetColumnCaption(column);
        if (caption.isEmpty())
            caption = data->FieldLabel(field);
        add(field, caption, grid->GetColumnVisible(column), AlignmentCode(grid->GetColumnAlignment(column)));
    }
    // Fields without a grid column are saved as hidden ones after the others. With fields 0 to 3
    // and columns on 2 and 0, the file order is 2, 0, 1, 3.
    for (int field = 0; field < data->FieldCount(); ++field)
        if (!fields.contains(field))
            add(field, data->FieldLabel(field), false, IsNumericFieldType(data->FieldDataType(field)) ? 1 : 0);

    TWaitCursor wait;
    const QString folder = SavedReportsDir();
    // A number counts as taken when either of its two files exists: with files for 7 and 8
    // present, a new report proposed as 7 becomes 9. A replaced report keeps its number.
    int number = dialog.Number();
    // Another user of a shared folder may have taken the number since the
    // list was read: a new report never lands on another's files.
    if (!dialog.Replace())
        while (QFileInfo::exists(ReportLabelFile(folder, number)) || QFileInfo::exists(ReportDataFile(folder, number)))
            ++number;
    try {
        if (dialog.Replace())
            for (const QString& file : DeleteReportFiles(folder, number))
                ShowError(QStringLiteral("Не могу удалить файл ") + file);
        // The rows go first, so a failure here leaves no new label pointing at a report without
        // rows.
        WriteRowsetFile(ReportDataFile(folder, number), *data, fields, names);
        WriteReportLabels(ReportLabelFile(folder, number), labels);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}
