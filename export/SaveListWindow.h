#pragma once
// Saving every entry of the list from the window: the list's right-click menu and Ctrl+Shift+S ask for
// a folder and the choices, then the work runs off the window's thread behind a progress dialog that
// does not block the window, and ends with a summary.
#include "export/Batch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QMenu;
class TQWForm;

class SaveListWindow : public QObject
{
    Q_OBJECT
public:
    explicit SaveListWindow(TQWForm* form);
    ~SaveListWindow() override;

    // Starts a batch of the whole list, or brings the running one's progress dialog forward.
    void saveAll();
    bool isRunning() const { return m_runner != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(const QPoint& at);
    bool askChoices(Batch::Options& options);
    void poll();
    void finish();

    TQWForm* m_form;
    QMenu* m_menu;
    std::unique_ptr<Batch::Runner> m_runner;
    QPointer<QDialog> m_progress;
    QLabel* m_files = nullptr;
    QLabel* m_bytes = nullptr;
    QLabel* m_current = nullptr;
    QLabel* m_left = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer m_poll;
    qint64 m_startedMs = 0;
    QString m_folder;               // the folder last saved into, offered again
    QList<Batch::Failure> m_damage; // what the search that made the list could not read
};
