#pragma once

#include <QString>

// Replaces an executable by its master copy. A running executable cannot be
// overwritten but can be moved: the copy goes to "<target>.new", the target
// moves to a free "<target>.old[N]", and the new file takes the target's name.
// Every failure is reported through Error or Warning and answers false.
class TCopyExe {
public:
    TCopyExe() = default;
    virtual ~TCopyExe() = default;

    QString Source;
    QString Target;
    bool CheckVersion = true; // copy only when the source is newer
    bool MoveSource = false;  // delete the source after copying

    virtual bool Execute();

    // The first of "<target>.old", ".old1" … ".old100" that is free or can be
    // freed; empty when none can.
    QString FreeOldName() const;

protected:
    virtual void Error(const QString& text) { (void)text; }
    virtual void Warning(const QString& text) { (void)text; }
    virtual void Done(const QString& text) { (void)text; }
};

// The copier of the start-up self-update: shows its errors and warnings only
// when the program was started with the switch "DebugUpdateVersion", and
// starts the program again after a successful copy.
class TCopyExe_ : public TCopyExe {
public:
    TCopyExe_();
    bool Execute() override;

    // The restart; replaceable for tests. The default starts the running
    // program's executable with its command line, detached.
    static void SetRestarter(bool (*restart)());

protected:
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
};

// Copies the master copy over the executable and restarts; true when the
// executable was replaced and the program started again.
bool UpdateExeFromFile(const QString& master, const QString& exe);
