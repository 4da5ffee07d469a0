/*
 * Asks for a DBF file name and a Windows-format flag, and hands both back through accessors
 * without touching the file's contents itself. The load/save mode steers everything else: the
 * caption of OK, the file dialog Browse() opens, and the checks accept() makes. A name may be
 * typed, set by the caller or browsed for, and accept() examines whatever stands in the field at
 * that moment.
 */
#include "libmain/print/gui/dbfexportform.h"

#include "platform/dbftable.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kFilter = QStringLiteral("DBase (*.dbf);;Все (*.*)");
}

TFormDbfExport::TFormDbfExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDbfExport"));
    setWindowTitle(QStringLiteral("Экспорт в DBF"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Файл"), this));
    eFileName_ = new QLineEdit(this);
    eFileName_->setObjectName(QStringLiteral("EFileName"));
    eFileName_->setMinimumWidth(320);
    row->addWidget(eFileName_, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    browse->setText(QStringLiteral("..."));
    row->addWidget(browse);
    layout->addLayout(row);
    cbWinFormat_ = new QCheckBox(QStringLiteral("Windows формат"), this);
    cbWinFormat_->setObjectName(QStringLiteral("CbWinFormat"));
    layout->addWidget(cbWinFormat_);
    auto* buttons = new QHBoxLayout();
    btnOk_ = new QPushButton(this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint: the user cannot resize it, and it follows when
    // the OK caption changes length.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOk_, &QPushButton::clicked, this, &TFormDbfExport::accept);
    connect(cancel, &QPushButton::clicked, this, &TFormDbfExport::reject);
    connect(browse, &QToolButton::clicked, this, &TFormDbfExport::Browse);
    // Needs btnOk_ to exist, since it sets that button's caption; without this call the button
    // would stay blank until a caller chose a mode.
    SetLoadMode(false);
}

void TFormDbfExport::SetLoadMode(bool load)
{
    loadMode_ = load;
    btnOk_->setText(load ? QStringLiteral("Загрузить") : QStringLiteral("Сохранить"));
}

QString TFormDbfExport::FileName() const
{
    return eFileName_->text();
}

void TFormDbfExport::SetFileName(const QString& name)
{
    eFileName_->setText(name);
}

bool TFormDbfExport::WinFormat() const
{
    return cbWinFormat_->isChecked();
}

void TFormDbfExport::SetWinFormat(bool on)
{
    cbWinFormat_->setChecked(on);
}

void TFormDbfExport::Browse()
{
    QString name = loadMode_ ? Dialogs().OpenFileName(windowTitle(), FileName(), kFilter)
                             : Dialogs().SaveFileName(windowTitle(), FileName(), kFilter);
    // An empty name ends the call with the field and the check box as they were.
    if (name.isEmpty())
        return;
    // In save mode "stock" becomes "stock.dbf", while "stock.old" already has a suffix and stays.
    // This precedes SetFileName() so that accept() tests the completed name for an existing file.
    if (!loadMode_ && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".dbf");
    SetFileName(name);
    // A file to load offers the code page its header declares; the user
    // may still turn the switch.
    if (loadMode_)
        if (const auto declared = TDbfTable::DeclaredEncoding(name))
            SetWinFormat(*declared == TDbfTable::Encoding::Windows1251);
}

// Each refusal returns before QDialog::accept(), so the dialog stays open with the user's input
// intact.
void TFormDbfExport::accept()
{
    const QString name = FileName();
    // A name made only of spaces counts as missing.
    if (name.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Не задано имя файла"));
        eFileName_->setFocus();
        return;
    }
    // An existing file passes at once in load mode, but in save mode anything except mrYes returns
    // to the dialog. A missing file is an error only in load mode.
    if (QFileInfo::exists(name)) {
        if (!loadMode_
            && Dialogs().MessageDlg(QStringLiteral("Файл :") + name + QStringLiteral(" существует! Переписать?"),
                                    TMsgDlgType::Confirmation, mbYes | mbNo, windowTitle())
                   != mrYes)
            return;
    } else if (loadMode_) {
        ShowError(QStringLiteral("Файл :") + name + QStringLiteral(" не существует!"));
        eFileName_->setFocus();
        return;
    }
    QDialog::accept();
}
