#include "platform/Application.h"

#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/Signals.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <utility>

TApplication* Application = nullptr;

namespace
{
// What Qt says while its application object is being made, held back: when the window system cannot
// be reached, Qt ends the program with a fatal message (an abort, and English words); the program then
// says why in its own words and ends as a command-line error does. Otherwise what was held is written.
QStringList heldMessages;

void holdWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        PrintError(CommandLineText::NoDisplay());
        std::fflush(stderr);
        std::_Exit(ExitFailed);
    }
    heldMessages.append(qFormatLogMessage(type, context, message));
}

// Makes Qt's application object, with the messages of its start held back.
std::unique_ptr<QApplication> startQt(int& argc, char** argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileStarting);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& line : std::exchange(heldMessages, {}))
        PrintError(line);
    return app;
}
} // namespace

TApplication::TApplication()
{
    Application = this;
}

TApplication::~TApplication()
{
    Terminate();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Terminate()
{
    if (m_fontsAhead.joinable())
        m_fontsAhead.join();
    m_mainForm.reset();
    for (const auto& translator : m_translators)
        QApplication::removeTranslator(translator.get());
    m_translators.clear();
    m_ownedApp.reset();
}

void TApplication::Initialize(int& argc, char** argv)
{
    if (!QApplication::instance())
        m_ownedApp = startQt(argc, argv);
    // A style the user chose on the command line wins over the program's.
    if (!m_styleChosen)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The font database reads fontconfig's files, some ten milliseconds, while the window is being
    // made: it may be used from any thread, and the first text measured waits for it.
    if (!m_fontsAhead.joinable())
        m_fontsAhead = std::thread([] { QFontDatabase::families(); });

    // Every text the user sees is Japanese, Qt's own texts included, whatever the user's locale;
    // English only when asked for.
    m_translators = InstallLanguage(ChosenLanguage());

    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

void TApplication::Run()
{
    if (!m_mainForm)
        return;
    // TERM and INT end the program as closing the window does: every event loop ends, a dialog's too,
    // and Run() goes on as after the window closed; in the middle of a handler, at once.
    OnTerminationSignalOrAtOnce(QCoreApplication::instance(), [](int) { QCoreApplication::exit(0); });
    m_mainForm->show();
    QApplication::exec();
    Terminate();
}

void TApplication::DestroyMainForm()
{
    m_mainForm.reset();
}

QString ErrorMessage(const std::exception& error)
{
    if (const auto* e = dynamic_cast<const EError*>(&error))
        return e->Message();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return ErrorText::MemoryStreamGrow();
    const QString what = QString::fromUtf8(error.what());
    return what.isEmpty() ? ErrorText::UnknownError() : what;
}

void TApplication::ShowException(const std::exception& error)
{
    ShowException(ErrorMessage(error));
}

void TApplication::ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, Title, message, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TApplication::Guard(const std::function<void()>& work) noexcept
{
    const BusyOutsideEventLoop busy;
    try {
        try {
            work();
        } catch (const std::exception& e) {
            ShowException(e);
        } catch (...) {
            ShowException(ErrorText::UnknownError());
        }
    } catch (...) {
        // Showing the box itself failed (out of memory); the loop must still go on.
    }
}
