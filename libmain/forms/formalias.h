#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// The alias card: name, connection parameters as "keyword=value;…" text
// (libpq keywords, or "Server=local" for the private local server) and the
// two time-outs. Opened in an operation mode of the list (1 add, 2 change,
// 3 delete, 4 view, 8 add as a copy); delete and view show the values read
// only. A password in the parameters makes the card warn that the alias file
// keeps it in plain text.
class TFormAlias : public QDialog {
    Q_OBJECT

public:
    explicit TFormAlias(int mode, QWidget* parent = nullptr);

    int Mode() const { return mode_; }
    // The name the card was opened with; on OK the name entered.
    const QString& AliasName() const { return aliasName_; }
    void SetAliasName(const QString& name);
    // The alias's entries (copied); on OK the entries built from the card.
    const QStringList& Params() const { return params_; }
    void SetParams(const QStringList& params);
    const QString& ConnectionString() const { return connectionString_; }
    int CommandTimeout() const { return commandTimeout_; }
    int ConnectionTimeout() const { return connectionTimeout_; }

    // The checks of OK; each failure shows its message, focuses the field and
    // answers false.
    bool CheckAll();
    // Takes the card's values into AliasName, ConnectionString, the
    // time-outs and Params.
    void ApplyRec();

public slots:
    // OK: checks (not for delete and view), takes the values and closes with Accepted.
    void OkClick();
    void EConnectionStringChanged();

private:
    int mode_;
    QString aliasName_;
    QStringList params_;
    QString connectionString_;
    int commandTimeout_ = 300;
    int connectionTimeout_ = 60;

    QLineEdit* eName_;
    QPlainTextEdit* eConnectionString_;
    QSpinBox* eCommandTimeout_;
    QSpinBox* eConnectionTimeout_;
    QLabel* passwordWarning_;
    QDialogButtonBox* buttons_;
};

int RunAliasCard(TFormAlias& card);
