#pragma once

#include <QString>

// A packet of certificates held by one clerk while an import or a
// renumbering works on it: a second clerk is refused with the holder's name
// rather than writing into the same packet unseen. Released on destruction.
class TPacketLock {
public:
    explicit TPacketLock(int packet);
    ~TPacketLock();
    TPacketLock(const TPacketLock&) = delete;
    TPacketLock& operator=(const TPacketLock&) = delete;

    bool Held() const { return held_; }
    // Why the lock was refused ("Пакет №5 обрабатывает ..."); empty when held.
    const QString& Refusal() const { return refusal_; }

private:
    QString id_;
    bool held_ = false;
    QString refusal_;
};
