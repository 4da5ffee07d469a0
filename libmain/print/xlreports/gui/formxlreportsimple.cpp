/*
 * Edits the stored template of a report: its version text and its workbook. Open takes the texts,
 * the template bytes and the row's change stamp; choosing or editing a template changes only the
 * copy in memory or an external file. CanSave first collects that file and then lets Save write
 * row and template in one transaction. Mode 1 adds a new row, other modes update the existing one,
 * and the stamp seen at opening tells whether somebody else changed it meanwhile.
 */
#include "libmain/print/xlreports/gui/formxlreportsimple.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "libmain/print/xlreports/xlexchange.h"
#include "libmain/print/xlreports/xlreportrun.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A missing field and a null one both give an empty text, so callers need not tell them apart.
QString FieldText(const TTableRec& rec, const char* name)
{
    const TFldRec* f = rec.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->GetValue().toString() : QString();
}

// The change stamp and the user of the row as the server holds them; the
// row locked till the transaction ends when lock is given. False when the
// row is gone.
bool RowStamp(const QString& databaseName, int id, bool lock, QString& stamp, QString& user)
{
    TLwQuery q(databaseName);
    // The stamp is compared as text, exactly as the server writes it, so no fraction of a second
    // is lost in a conversion; a null date becomes an empty text.
    q.SetSql({QStringLiteral("SELECT coalesce(ChgDate::text, '') AS Stamp, coalesce(UserName, '') AS Usr"),
              QStringLiteral("FROM XLReportHdr WHERE ID=:ID") + (lock ? QStringLiteral(" FOR UPDATE") : QString())});
    q.SetParam(QStringLiteral("ID"), id);
    RunQuery(&q, true);
    const bool found = !q.IsEmpty();
    // When the row is gone, stamp and user keep what the caller had in them.
    if (found) {
        stamp = q.FieldByName(QStringLiteral("Stamp")).AsString();
        user = q.FieldByName(QStringLiteral("Usr")).AsString();
    }
    q.Close();
    return found;
}

} // namespace

QString& TFormXLReportSimple::LastTemplateDir()
{
    // One directory for all windows of this class, starting at the home directory and kept until
    // the program ends.
    static QString dir = QDir::homePath();
    return dir;
}

TFormXLReportSimple::TFormXLReportSimple(TXLObjectSimple& report, QWidget* parent)
    : TChildFormAvto(parent), report_(report)
{
    setObjectName(QStringLiteral("FormXLReportSimple"));
    DbBound = false;
    SetBaseCaption(QStringLiteral("Отчет"));
    auto* form = new QFormLayout(Body());
    form->setContentsMargins(8, 8, 8, 4);
    eName_ = new QLineEdit(Body());
    eName_->setObjectName(QStringLiteral("EName"));
    eName_->setEnabled(false);
    eComm_ = new QLineEdit(Body());
    eComm_->setObjectName(QStringLiteral("EComm"));
    eComm_->setEnabled(false);
    eVersion_ = new QLineEdit(Body());
    eVersion_->setObjectName(QStringLiteral("EVersion"));
    eVersion_->setMaxLength(30);
    form->addRow(QStringLiteral("Наименование"), eName_);
    form->addRow(QStringLiteral("Комментарий"), eComm_);
    form->addRow(QStringLiteral("Версия"), eVersion_);

    btnSelect_ = new QPushButton(QStringLiteral("Выбрать шаблон"), PanelBtn());
    btnSelect_->setObjectName(QStringLiteral("BtnSelectTemplate"));
    btnEdit_ = new QPushButton(QStringLiteral("Редактировать шаблон"), PanelBtn());
    btnEdit_->setObjectName(QStringLiteral("BtnEditTemplate"));
    // The cast relies on the button panel having a horizontal layout. Positions 0 and 1 put the
    // two buttons ahead of those already there.
    auto* buttons = static_cast<QHBoxLayout*>(PanelBtn()->layout());
    buttons->insertWidget(0, btnSelect_);
    buttons->insertWidget(1, btnEdit_);
    for (QPushButton* b : {btnSelect_, btnEdit_})
        b->setAutoDefault(false);
    setTabOrder(btnSelect_, btnEdit_);
    setTabOrder(btnEdit_, eVersion_);
    connect(btnSelect_, &QPushButton::clicked, this, &TFormXLReportSimple::SelectTemplate);
    connect(btnEdit_, &QPushButton::clicked, this, &TFormXLReportSimple::EditTemplate);
    resize(560, 150);
}

void TFormXLReportSimple::Open(int mode)
{
    SetMode(mode);
    const TXLHdrRec& hdr = report_.Hdr();
    // In mode 1 there is no row to read yet, so name and comment come from the report object.
    eName_->setText(mode == 1 ? report_.ReportName() : FieldText(hdr, "Name"));
    eComm_->setText(mode == 1 ? report_.Comm : FieldText(hdr, "Comm"));
    eVersion_->setText(FieldText(hdr, "Version"));
    template_.clear();
    templateChanged_ = false;
    if (mode != 1 && report_.HdrCode() != 0) {
        QBuffer buffer(&template_);
        buffer.open(QIODevice::WriteOnly);
        report_.Hdr().LoadBlob(QStringLiteral("Template"), buffer);
        QString user;
        try {
            // Read without a lock, so an open window does not hold up other users; Save compares
            // the stamp instead.
            RowStamp(report_.Hdr().DatabaseName(), report_.HdrCode(), false, seenStamp_, user);
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
    setWindowTitle(GetBaseCaption() + QStringLiteral(" - ") + GetModeCaption());
    btnSelect_->setFocus();
}

void TFormXLReportSimple::showEvent(QShowEvent* event)
{
    TChildFormAvto::showEvent(event);
    btnSelect_->setFocus();
}

void TFormXLReportSimple::SelectTemplate()
{
    QByteArray workbook;
    if (!ChooseExcelTemplate(LastTemplateDir(), workbook))
        return;
    template_ = workbook;
    templateChanged_ = true;
    // Forgets a file opened earlier for editing; otherwise TakeEditedFile could replace the
    // workbook just chosen with that file when saving.
    editPath_.clear();
}

void TFormXLReportSimple::EditTemplate()
{
    QByteArray workbook = template_;
    if (workbook.isEmpty()) {
        QTemporaryDir dir;
        // The temporary directory is removed at the end of this block; only the bytes of the new
        // workbook are kept.
        workbook = XLTemplateBytes(nullptr, dir.path());
    }
    const QString path = EditExcelTemplate(workbook, eName_->text());
    if (path.isEmpty())
        return;
    editPath_ = path;
    // The file time right after opening is the baseline: TakeEditedFile reads the file only when
    // its time differs from this one.
    editStamp_ = QFileInfo(path).lastModified();
    if (template_.isEmpty()) {
        // A new empty workbook is the template from now on.
        template_ = workbook;
        templateChanged_ = true;
    }
}

void TFormXLReportSimple::TakeEditedFile()
{
    if (editPath_.isEmpty())
        return;
    const QFileInfo info(editPath_);
    // A file that was deleted or not saved since leaves the template as it is.
    if (!info.exists() || info.lastModified() == editStamp_)
        return;
    QFile file(editPath_);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(editPath_));
    const QByteArray bytes = file.readAll();
    // An .xlsx workbook is a ZIP archive and starts with these four bytes. The check comes before
    // template_ is assigned, so a file in another format leaves the earlier template in place.
    if (TXlsxTemplate::IsBinaryWorkbook(bytes) || !bytes.startsWith("PK\x03\x04"))
        throw Exception(QStringLiteral("Шаблон сохранен не как книга .xlsx: сохраните файл ")
                        + QDir::toNativeSeparators(editPath_) + QStringLiteral(" в формате .xlsx"));
    template_ = bytes;
    templateChanged_ = true;
    // The new baseline keeps a repeated save from reading the same file again.
    editStamp_ = info.lastModified();
}

bool TFormXLReportSimple::CanSave()
{
    try {
        // Must come before Save, which writes only template_ and knows nothing of the external
        // file.
        TakeEditedFile();
        Save();
        return true;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

void TFormXLReportSimple::Save()
{
    TXLHdrRec& hdr = report_.Hdr();
    TLwVirtualDatabase* db = hdr.GetDatabase();
    if (!db)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    const QString database = hdr.DatabaseName();
    // The checks, the row and the template share this transaction; a check that fails throws
    // before Commit.
    PgTransaction transaction(db->Connection());
    QString stamp, user;
    if (Mode() == 1) {
        // Two clerks adding the same template: the second waits for the
        // first and is then told who added it.
        LockXLReportName(database, report_.Arm, report_.ReportName());
        int id = 0;
        if (NewestXLReport(database, report_.Arm, report_.ReportName(), id, user))
            throw Exception(QStringLiteral("Шаблон отчета \"") + report_.ReportName()
                            + QStringLiteral("\" уже добавил пользователь ") + user
                            + QStringLiteral(". Закройте окно и откройте шаблон снова."));
        hdr.FieldByName(QStringLiteral("Name"))->SetAsString(report_.ReportName());
        hdr.FieldByName(QStringLiteral("Arm"))->SetAsString(report_.Arm);
        hdr.FieldByName(QStringLiteral("Comm"))->SetAsString(report_.Comm);
    } else {
        // The row is locked while its stamp is compared, so nobody can change it between this
        // check and the update below.
        if (!RowStamp(database, report_.HdrCode(), true, stamp, user))
            throw Exception(QStringLiteral("Шаблон отчета удален другим пользователем"));
        if (stamp != seenStamp_)
            throw Exception(QStringLiteral("Шаблон отчета изменил пользователь ") + user
                            + QStringLiteral(" после того, как окно было открыто. Закройте окно и откройте шаблон "
                                             "снова."));
    }
    // The version is optional: a table without that column is saved without it.
    if (TFldRec* version = hdr.FindField(QStringLiteral("Version")))
        version->SetAsString(eVersion_->text().trimmed());
    hdr.Stamping = true;
    if (!(Mode() == 1 ? hdr.Insert() : hdr.Update()))
        throw EAbort(); // the record has shown why
    const int id = hdr.FieldByName(QStringLiteral("ID"))->GetAsInteger();
    // The workbook is written apart from the other fields, once the row exists, and only when it
    // changed. After a failure the flag stays set, so the next attempt writes it again.
    if (templateChanged_) {
        QBuffer buffer(&template_);
        buffer.open(QIODevice::ReadOnly);
        if (!hdr.SaveBlob(QStringLiteral("Template"), buffer))
            throw EAbort();
    }
    transaction.Commit();
    report_.SetHdrCode(id);
    templateChanged_ = false;
    // This save may have changed the stamp itself; without reading it again, the next save from
    // the same window would be taken for a conflict.
    RowStamp(database, id, false, seenStamp_, user);
    // The row exists now, so a further save has to update it and not insert a second one.
    SetMode(2);
}
