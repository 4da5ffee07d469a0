/*
 * Lets the user pick one report from a list, set the number of copies and choose how to run it.
 * Setup() fills the controls and must run before the dialog is shown; the buttons set the print
 * flags and then go through accept(), which freezes the ID and the copies for the accessors. Two
 * flags tell the user's edits of the copy count from the program's own, so that changing the
 * report updates the count only until the user has touched it.
 */
#include "libmain/print/gui/formselreport.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kSelReportSection = QStringLiteral("FormSelReport");

// Setup() reads and accept() writes under this key, so each entry point remembers its own choice:
// "Sales" gives "Sales_Last_Report".
QString LastReportKey(const QString& pointID)
{
    return pointID + QStringLiteral("_Last_Report");
}

} // namespace

TFormSelReport::TFormSelReport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelReport"));
    setWindowTitle(QStringLiteral("Выбор отчета"));
    auto* layout = new QVBoxLayout(this);
    eReport_ = new QComboBox(this);
    eReport_->setObjectName(QStringLiteral("eReport"));
    eReport_->setMinimumWidth(320);
    layout->addWidget(eReport_);
    panelPrint_ = new QWidget(this);
    panelPrint_->setObjectName(QStringLiteral("PanelPrint"));
    auto* print = new QHBoxLayout(panelPrint_);
    print->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Копий"), panelPrint_);
    eCopyCount_ = new QSpinBox(panelPrint_);
    eCopyCount_->setObjectName(QStringLiteral("eCopyCount"));
    eCopyCount_->setRange(1, 1000);
    label->setBuddy(eCopyCount_);
    btnPrint_ = new QPushButton(QStringLiteral("Печать"), panelPrint_);
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    btnPrint_->setToolTip(QStringLiteral("Печать отчета"));
    btnDialog_ = new QPushButton(QStringLiteral("Печать..."), panelPrint_);
    btnDialog_->setObjectName(QStringLiteral("BtnDialog"));
    btnDialog_->setToolTip(QStringLiteral("Расширенная печать"));
    print->addWidget(label);
    print->addWidget(eCopyCount_);
    print->addStretch(1);
    print->addWidget(btnPrint_);
    print->addWidget(btnDialog_);
    layout->addWidget(panelPrint_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = new QPushButton(QStringLiteral("Показать"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnCancel_ = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel_->setObjectName(QStringLiteral("BntCancel"));
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    // Push buttons in a QDialog are auto-default, so Enter in the list or the copies field could
    // press one and even start printing. With this off and no default button set, it presses none.
    for (QPushButton* b : {btnOk_, btnPrint_, btnDialog_, btnCancel_})
        b->setAutoDefault(false);
    // The three run buttons set both flags before accept(), because accept() does not touch them:
    // show is false/false, print is true/false, print with dialog is true/true.
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        print_ = dialog_ = false;
        accept();
    });
    connect(btnPrint_, &QPushButton::clicked, this, [this] {
        print_ = true;
        dialog_ = false;
        accept();
    });
    connect(btnDialog_, &QPushButton::clicked, this, [this] {
        print_ = dialog_ = true;
        accept();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Follows the selected report's own copy count until the user has typed one.
    connect(eReport_, &QComboBox::currentIndexChanged, this, [this] {
        if (!copiesEdited_)
            ShowCopies();
    });
    // Changes made by ShowCopies() arrive here too; filling_ keeps them from counting as the
    // user's edit.
    connect(eCopyCount_, &QSpinBox::valueChanged, this, [this] {
        if (!filling_)
            copiesEdited_ = true;
    });
}

void TFormSelReport::Setup(const QString& pointID, const QList<TXLReportObjectItem>& reports, bool selectOnly)
{
    pointId_ = pointID;
    reports_ = reports;
    filling_ = true;
    eReport_->clear();
    for (const TXLReportObjectItem& r : reports)
        eReport_->addItem(r.Name, r.ID);
    // Index -1 means no selection, which accept() turns into ID 0.
    eReport_->setCurrentIndex(reports.isEmpty() ? -1 : 0);
    eReport_->setEnabled(reports.size() > 1);
    if (reports.size() > 1) {
        const TLwSqlIniFile* settings = ProgramSettings();
        const int last = settings ? settings->ReadInteger(kSelReportSection, LastReportKey(pointID), 0) : 0;
        // The rows carry report IDs, so a remembered report is found even if the order has
        // changed. If it is gone, findData() gives -1 and the first row stays selected.
        const int index = eReport_->findData(last);
        if (index >= 0)
            eReport_->setCurrentIndex(index);
    }
    filling_ = false;
    // Forgets an edit from an earlier Setup(). The explicit ShowCopies() below is needed because
    // the index handler skips the update while that old flag is set.
    copiesEdited_ = false;
    ShowCopies();
    panelPrint_->setVisible(!selectOnly);
    btnOk_->setText(selectOnly ? QStringLiteral("Выбрать") : QStringLiteral("Показать"));
    // Hiding or showing the print panel changes the height the dialog needs.
    adjustSize();
}

void TFormSelReport::ShowCopies()
{
    const int index = eReport_->currentIndex();
    filling_ = true;
    // Combo rows and reports_ share one order, so the row index serves both. A report with 0
    // copies shows 1, and the spin box caps 5000 at 1000.
    eCopyCount_->setValue(index >= 0 ? std::max(1, reports_.value(index).Copies) : 1);
    filling_ = false;
}

void TFormSelReport::accept()
{
    // The results are copied out of the controls here, so ChosenID() and Copies() keep their
    // previous values when the dialog is cancelled.
    chosenId_ = eReport_->currentIndex() >= 0 ? eReport_->currentData().toInt() : 0;
    copies_ = std::max(1, eCopyCount_->value());
    IniWriteIntegerDef(kSelReportSection, LastReportKey(pointId_), chosenId_, 0);
    QDialog::accept();
}
