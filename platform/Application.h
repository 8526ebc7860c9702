#pragma once
// The application object: start-up, the event loop, the application title and the one guard through
// which every event handler and timer tick runs.
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QApplication;
class QWidget;
class QTranslator;

class TApplication
{
public:
    // The one application object, made in main; Application names it while it lives.
    TApplication();
    // Destroys the main form, then Qt's application object if Initialize created it.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates the Qt application (unless one exists), loads the texts of the chosen language (Japanese
    // unless English is asked for, Qt's own texts included) and the window font.
    // The font database is read meanwhile on a thread of its own, while the window is being made.
    // Where the window system cannot be reached (no display), says so on stderr and ends the program
    // with status 1, as a command-line error does, instead of Qt's abort. The program's own style is
    // set unless the command line chose one (Qt's -style).
    void Initialize(int& argc, char** argv);
    // The command line chose the style: Initialize leaves it.
    void KeepStyleOfCommandLine() { m_styleChosen = true; }

    // Creates the main form (destroying one made before); its OnCreate runs through the guard before
    // the form is shown. The reference names the form while it lives and is cleared when it goes.
    template <class T> void CreateForm(T*& reference)
    {
        m_mainForm.reset();
        T* form = new T();
        m_mainForm.reset(form);
        reference = form;
        QObject::connect(form, &QObject::destroyed, [&reference, form] {
            if (reference == form)
                reference = nullptr;
        });
        Guard([form] { form->DoCreate(); });
    }

    // Shows the main form and runs the event loop until it is closed, or until TERM or INT arrives;
    // then destroys the form.
    void Run();

    // The application title: the caption of the standard error box and of the plain message dialog.
    // Kept apart from Qt's application display name, which Qt would append to every window title.
    QString Title;

    // The standard error box: the error's text, the title as caption, the error icon and OK.
    void ShowException(const std::exception& error);
    void ShowException(const QString& message);

    // Runs one event's work; whatever it throws is shown in the standard error box, and the program
    // goes on with what the work had done so far. Nothing escapes into Qt's event loop.
    void Guard(const std::function<void()>& work) noexcept;

    QWidget* MainForm() const { return m_mainForm.get(); }
    // Destroys the main form (as closing the window does).
    void DestroyMainForm();
    // Destroys the main form, then Qt's application object if Initialize created it.
    void Terminate();

private:
    std::unique_ptr<QApplication> m_ownedApp;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::thread m_fontsAhead;
    std::unique_ptr<QWidget> m_mainForm;
    bool m_styleChosen = false;
};

extern TApplication* Application;

// The text of any error, as the standard error box shows it.
QString ErrorMessage(const std::exception& error);
