#include "libmain/forms/programstart.h"

#include "libmain/db/schema.h"
#include "libmain/forms/formsqlcall.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

int RunOnDefaultDatabase(int argc, char** argv, const QString& programName, const QString& caption)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(programName);
    InstallSqlErrorWindow();
    PgConnection db;
    try {
        db.Open(EnsureDefaultDatabase());
    } catch (const Exception& e) {
        QMessageBox::critical(nullptr, caption, e.Message());
        return 1;
    }
    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(caption);
    window.resize(900, 600);
    window.statusBar()->addWidget(
        new QLabel(QStringLiteral("База данных: %1 (локальный сервер)").arg(db.Database()), &window));
    window.show();
    return app.exec();
}
