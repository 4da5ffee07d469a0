#pragma once

#include <QMainWindow>
#include <QString>

class QActionGroup;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QTreeWidget;
class TFormPopupMessage;
struct TMessageItem;

// The message monitor ("Монитор сообщений"): the messages of this program
// run in a list, the chosen one in the pane below, saving to text files, the
// choice of how popups appear, and the icon that says unread messages wait
// (in the desktop's tray where it has one, else the monitor itself shows).
class TFormMessageMon : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMessageMon(QWidget* parent = nullptr);
    ~TFormMessageMon() override;

    void AddListItem(TMessageItem* item);
    void AddAndShow(TMessageItem* item);
    void ShowInPane(TMessageItem* item);
    // The unread indicator on while an unread message exists, off otherwise.
    void UpdateTrayIcon();
    void LoadSettings();
    // The indicator's state after the last update.
    bool TrayIconOn() const { return trayOn_; }
    TMessageItem* CurrentMessage() const { return current_; }
    // Shows the newest unread message (tray click, "Последнее непрочтенное
    // сообщение").
    void ShowLastUnread();

    // The file texts of one message and of a list of them.
    static QStringList MessageLines(const TMessageItem& item);
    static QStringList AllLines(const QList<TMessageItem*>& items);
    void SaveOne();
    void SaveAll();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Rebuild();
    void RowChosen();
    // Asks for a file name (".txt" added when it has none) and writes the
    // lines; a file that cannot be written is reported.
    void SaveLines(const QString& caption, const QStringList& lines);

    QTreeWidget* list_;
    TFormPopupMessage* pane_;
    QActionGroup* kinds_;
    QSystemTrayIcon* tray_ = nullptr;
    QTimer* blink_;
    int blinkStep_ = 0;
    bool trayOn_ = false;
    TMessageItem* current_ = nullptr;
    QString lastFolder_;
};

// MonitorMode: the monitor is shown through ToggleMessageMonitor and new
// messages go into it instead of popups.
bool& MessageMonitorMode();
// The one monitor of the program, made on first use.
TFormMessageMon* GetMessageMonitor();
// Frees the monitor (it is made anew on next use).
void FreeMessageMonitor();
void ToggleMessageMonitor();
// Routes a listed message: into the monitor in monitor mode, to the unread
// indicator with display kind 2, else into a popup.
void NewMessageArrived(TMessageItem& item);
// Installs NewMessageArrived as the message section's routing (program start).
void InstallMessageWindows();
