#include "platform/controls/Dialogs.h"

#include "platform/Application.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace
{
void centreOnScreen(QWidget& box)
{
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
}
} // namespace

void ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Application->Title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    centreOnScreen(box);
    box.exec();
}

void ShowWarningBox(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating, false);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
}

QString ChooseFileToOpen(const QString& title, const QString& filter, const QString& start)
{
    QFileDialog dialog(QApplication::activeWindow(), title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    const QFileInfo at(start);
    if (at.isFile()) {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    } else if (at.isDir()) {
        dialog.setDirectory(at.absoluteFilePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void MessageBeep()
{
    Platform().beep();
}
