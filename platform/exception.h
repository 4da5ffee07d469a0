#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The general exception of the system: a message in the user's language.
// Every error kind of the framework derives from it, so one handler can show
// any of them.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    ~Exception() override = default;

    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

protected:
    void SetMessage(const QString& message)
    {
        message_ = message;
        utf8_ = message_.toUtf8();
    }

private:
    QString message_;
    QByteArray utf8_;
};

// A silent stop: the operation ends without a message (the user has already
// decided, e.g. declined to reconnect). Handlers that show errors skip it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Операция прервана")) {}
};
