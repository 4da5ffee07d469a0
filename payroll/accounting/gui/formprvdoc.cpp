/*
 * Shows the source document of a posting in a read-only window. ShowPostingDoc finds the document
 * kind by its table id, has it build the query, and runs it. ShowRow then copies the row into the
 * window as plain text, so the window needs neither the query nor a record afterwards. Each step
 * that finds nothing ends with a message instead of a window.
 */
#include "payroll/accounting/gui/formprvdoc.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QLineEdit* AddField(QFormLayout* form, QWidget* parent, const QString& caption, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

TFormPrvDoc::TFormPrvDoc(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormPrvDoc"));
    setWindowTitle(QStringLiteral("Документ проводки"));
    // The editors are filled by ShowRow and not from a record.
    DbBound = false;
    FixedCaptions = true;
    auto* form = new QFormLayout(Body());
    eNumDoc_ = AddField(form, Body(), QStringLiteral("№ док-та"), "ENumDoc");
    eDateDoc_ = AddField(form, Body(), QStringLiteral("от"), "EDateDoc");
    eSumDoc_ = AddField(form, Body(), QStringLiteral("Сумма"), "ESumDoc");
    eSumDoc_->setAlignment(Qt::AlignRight);
    eComm_ = new QPlainTextEdit(Body());
    eComm_->setObjectName(QStringLiteral("EComm"));
    eComm_->setReadOnly(true);
    form->addRow(eComm_);
    lId_ = new QLabel(Body());
    lId_->setObjectName(QStringLiteral("LId"));
    form->addRow(lId_);
    SetMode(kOpView);
    // Only viewing: the window closes, it saves nothing.
    BtnOk()->hide();
    resize(420, 260);
}

void TFormPrvDoc::ShowRow(const TLwQuery& query)
{
    // FindField gives a negative number for a column the query lacks. Its editor then stays empty,
    // so document kinds with fewer columns can share this window.
    const auto has = [&query](const char* column) { return query.FindField(QString::fromLatin1(column)) >= 0; };
    if (has("NumDoc"))
        eNumDoc_->setText(query.FieldByName(QStringLiteral("NumDoc")).AsString());
    if (has("DateDoc")) {
        const TDateTime date = query.FieldByName(QStringLiteral("DateDoc")).AsDateTime();
        // A zero date stands for no date and is shown blank, not as the calendar's day zero.
        eDateDoc_->setText(date.Value() == 0 ? QString() : date.ToQDate().toString(QStringLiteral("dd.MM.yyyy")));
    }
    if (has("SumDoc"))
        eSumDoc_->setText(
            FormatDisplayNumber(QStringLiteral("#,##0.00"), query.FieldByName(QStringLiteral("SumDoc")).AsFloat()));
    if (has("Comm"))
        eComm_->setPlainText(query.FieldByName(QStringLiteral("Comm")).AsString());
    lId_->setText(has("Id") ? QStringLiteral("Код: ") + query.FieldByName(QStringLiteral("Id")).AsString() : QString());
}

void ShowPostingDoc(int key, const QString& tableId)
{
    if (tableId.isEmpty()) {
        ShowMessage(QStringLiteral("Без документа"));
        return;
    }
    const TTableIdItem* item = BuhTableIds().Find(tableId);
    QStringList lines;
    if (item)
        item->BuildDocSql(lines, key);
    // An unknown kind leaves the lines empty, and the first test then stops the second from using
    // a null item. Keep this order.
    if (lines.isEmpty() || !TableExists(item->TableName, BuhDatabaseName())) {
        ShowMessage(QStringLiteral("Документ не реализован в системе"));
        return;
    }
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true, lines);
    if (query->IsEmpty()) {
        ShowMessage(QStringLiteral("Документ не найден"));
        return;
    }
    TFormPrvDoc window;
    window.setWindowTitle(item->Caption);
    window.ShowRow(*query);
    // The row is already copied into the editors, so the query need not stay open while the window
    // is up.
    query->Close();
    RunModal(window);
}
