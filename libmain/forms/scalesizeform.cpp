/*
 * Edits the old and new scale values of the common style as two whole numbers. The constructor
 * fills the fields from the style, ApplyRec parses them and writes them back, and FormCloseQuery
 * checks the texts again before an accepted window may close.
 */
#include "libmain/forms/scalesizeform.h"

#include "libmain/comp/lwstyle.h"
#include "libmain/containers/intconv.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TScaleSizeForm::TScaleSizeForm(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("ScaleSizeForm"));
    setWindowTitle(QStringLiteral("Пропорциональное изменение"));
    DbBound = false;
    FixedCaptions = true;
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("Задайте значения для пропорционального изменения "), Body()));
    layout->addWidget(new QLabel(QStringLiteral("размеров, положения и шрифтов визуальных элементов"), Body()));
    auto* form = new QFormLayout();
    eOld_ = new QLineEdit(QString::number(CommonStyle().OldScaleSize), Body());
    eOld_->setObjectName(QStringLiteral("eOld"));
    eNew_ = new QLineEdit(QString::number(CommonStyle().NewScaleSize), Body());
    eNew_->setObjectName(QStringLiteral("eNew"));
    form->addRow(QStringLiteral("Старое значение"), eOld_);
    form->addRow(QStringLiteral("Новое значение"), eNew_);
    layout->addLayout(form);
    SetMode(kOpChange);
}

bool TScaleSizeForm::ApplyRec(int state, TTableRec* rec)
{
    int oldSize = 0;
    int newSize = 0;
    try {
        // Both texts are converted before either value is stored, so a bad second field leaves the
        // style as it was.
        oldSize = StrToIntStrict(eOld_->text().trimmed());
        newSize = StrToIntStrict(eNew_->text().trimmed());
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    CommonStyle().OldScaleSize = oldSize;
    CommonStyle().NewScaleSize = newSize;
    CommonStyle().SaveScale();
    return TChildFormAvto::ApplyRec(state, rec);
}

bool TScaleSizeForm::FormCloseQuery()
{
    if (!TChildFormAvto::FormCloseQuery())
        return false;
    // The fields matter only for an accepted window; a cancelled one closes whatever they hold.
    if (result() != QDialog::Accepted)
        return true;
    bool okOld = false;
    bool okNew = false;
    const int oldSize = eOld_->text().trimmed().toInt(&okOld);
    const int newSize = eNew_->text().trimmed().toInt(&okNew);
    // toInt reports text that is no whole number through its flag, so 100 and 120 pass, while 0 or
    // "12a" in either field keeps the window open.
    if (okOld && okNew && oldSize != 0 && newSize != 0)
        return true;
    ShowMessage(QStringLiteral("Нельзя задавать нулевые значения!"));
    return false;
}
