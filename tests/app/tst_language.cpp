// The language of the program's texts: Japanese whatever the locale says (this program runs under an
// English locale), English only when asked for; the English catalogue complete; the window in English
// without a Japanese character.
#include "TestSupport.h"
#include "platform/Language.h"
#include "platform/Messages.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace
{
bool isJapanese(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x30FF)     // punctuation, hiragana, katakana
           || (u >= 0x3400 && u <= 0x9FFF)  // kanji
           || (u >= 0xFF00 && u <= 0xFFEF); // full-width forms, half-width katakana
}

// Every text the window shows or gives to assistive technology, with where it was found.
QStringList windowTexts(TQWForm* f)
{
    QStringList texts;
    auto add = [&texts](QObject* where, const QString& text) {
        if (!text.isEmpty())
            texts << QStringLiteral("%1 (%2)").arg(text,
                                                   QString::fromLatin1(where->metaObject()->className()));
    };
    QList<QWidget*> widgets = f->findChildren<QWidget*>();
    widgets << f;
    for (QWidget* w : widgets) {
        add(w, w->windowTitle());
        add(w, w->toolTip());
        add(w, w->accessibleName());
        add(w, w->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(w, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(w, button->text());
        if (auto* button = qobject_cast<TSpeedButton*>(w))
            add(w, button->Caption());
        if (auto* group = qobject_cast<QGroupBox*>(w))
            add(w, group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            add(w, edit->text() + edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(w, combo->itemText(i));
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
            for (int i = 0; i < view->model()->rowCount(); ++i)
                add(w, view->model()->index(i, 0).data().toString());
        for (QAction* a : w->actions()) {
            add(a, a->text());
            add(a, a->toolTip());
        }
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w)) {
            add(w, iface->text(QAccessible::Name));
            add(w, iface->text(QAccessible::Description));
        }
    }
    return texts;
}

QStringList japaneseIn(const QStringList& texts)
{
    QStringList found;
    for (const QString& t : texts)
        if (std::any_of(t.begin(), t.end(), isJapanese))
            found << t;
    return found;
}
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qunsetenv("QW_LANG");
        // The program runs under an English locale (set by the test's environment).
        QCOMPARE(qgetenv("LANG"), QByteArray("en_US.UTF-8"));
        initApplication();
        QVERIFY(m_dir.isValid() && m_here.entered());
        writeFile(QStringLiteral("p1.QWC"), packedPicture(8, 4, 0, QByteArray(96, '\x20')));
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    // Asked for on the command line, by QW_LANG, by the remembered choice, in that order; the
    // locale's variables never count.
    void choice_data()
    {
        QTest::addColumn<QString>("asked");      // the command line's: "", "en" or "ja"
        QTest::addColumn<QString>("variable");   // QW_LANG
        QTest::addColumn<QString>("remembered"); // the menu's choice: "", "en" or "ja"
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing asked") << ""
                                       << ""
                                       << "" << false;
        QTest::newRow("QW_LANG=en") << ""
                                    << "en"
                                    << "" << true;
        QTest::newRow("QW_LANG=ja") << ""
                                    << "ja"
                                    << "en" << false;
        QTest::newRow("QW_LANG of another language") << ""
                                                     << "fr"
                                                     << "" << false;
        QTest::newRow("QW_LANG=en_US is not en") << ""
                                                 << "en_US"
                                                 << "" << false;
        QTest::newRow("remembered English") << ""
                                            << ""
                                            << "en" << true;
        QTest::newRow("remembered Japanese") << ""
                                             << ""
                                             << "ja" << false;
        QTest::newRow("--lang en") << "en"
                                   << ""
                                   << "" << true;
        QTest::newRow("--lang ja over QW_LANG") << "ja"
                                                << "en"
                                                << "en" << false;
        QTest::newRow("--lang en over QW_LANG") << "en"
                                                << "ja"
                                                << "ja" << true;
    }
    void choice()
    {
        QFETCH(QString, asked);
        QFETCH(QString, variable);
        QFETCH(QString, remembered);
        QFETCH(bool, english);
        const auto restore = qScopeGuard([] {
            ForgetAskedLanguage();
            qunsetenv("QW_LANG");
            QSettings(QStringLiteral("qwplayer"), QStringLiteral("qwplayer")).clear();
        });
        if (!asked.isEmpty())
            AskForLanguage(asked == u"en" ? UiLanguage::English : UiLanguage::Japanese);
        if (!variable.isEmpty())
            qputenv("QW_LANG", variable.toUtf8());
        if (!remembered.isEmpty())
            RememberLanguage(remembered == u"en" ? UiLanguage::English : UiLanguage::Japanese);
        QCOMPARE(ChosenLanguage() == UiLanguage::English, english);
    }

    // "--lang CODE" and "--lang=CODE" are taken from the front of the arguments, and only there.
    void languageArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("badCode");
        QTest::addColumn<bool>("english");
        auto words = [](const char* line) { return QString::fromLatin1(line).split(u' '); };
        QTest::newRow("--lang en") << words("qwplayer --lang en") << true << words("qwplayer") << "" << true;
        QTest::newRow("--lang=en before a file")
            << words("qwplayer --lang=en x.QWC") << true << words("qwplayer x.QWC") << "" << true;
        QTest::newRow("--lang ja before a command")
            << words("qwplayer --lang ja export a b") << true << words("qwplayer export a b") << "" << false;
        QTest::newRow("after a command it is the command's")
            << words("qwplayer export --lang en") << true << words("qwplayer export --lang en") << ""
            << false;
        QTest::newRow("nothing") << words("qwplayer") << true << words("qwplayer") << "" << false;
        QTest::newRow("unknown code")
            << words("qwplayer --lang fr") << false << words("qwplayer --lang fr") << "fr" << false;
        QTest::newRow("no code") << words("qwplayer --lang") << false << words("qwplayer --lang") << ""
                                 << false;
    }
    void languageArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, taken);
        QFETCH(QStringList, left);
        QFETCH(QString, badCode);
        QFETCH(bool, english);
        const auto restore = qScopeGuard([] { ForgetAskedLanguage(); });
        std::vector<QByteArray> bytes;
        for (const QString& a : arguments)
            bytes.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        int argc = int(arguments.size());
        QString bad = QStringLiteral("unset");
        QCOMPARE(TakeLanguageArgument(argc, argv.data(), &bad), taken);
        QStringList got;
        for (int i = 0; i < argc; ++i)
            got << QString::fromUtf8(argv[size_t(i)]);
        QCOMPARE(got, left);
        QCOMPARE(argv[size_t(argc)], nullptr);
        if (!taken)
            QCOMPARE(bad, badCode);
        QCOMPARE(ChosenLanguage() == UiLanguage::English, english);
    }

    // Under an English locale with nothing asked for, the window, Qt's own texts and the locale are
    // Japanese.
    void japaneseUnderAnEnglishLocale()
    {
        initApplication();
        TQWForm* f = freshWindow();
        QCOMPARE(f->RadioGroup1->title(), QStringLiteral("再生終了時"));
        QCOMPARE(f->CharCB->Text(), QStringLiteral("ＱＷ？ サーチ"));
        QCOMPARE(f->Label1->text(), QStringLiteral("間隔(ms)"));
        QCOMPARE(f->SaveSB->toolTip(),
                 QStringLiteral("選択したファイルを BMP・WAV・MIDI 形式で保存します (Ctrl+S)"));
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
        QVERIFY(!japaneseIn(windowTexts(f)).isEmpty());
        QVERIFY(!f->LanguageAction->isChecked());
    }

    // In English no text of the window holds a Japanese character, and Qt's texts are its own.
    void englishWindow()
    {
        AskForLanguage(UiLanguage::English);
        const auto restore = qScopeGuard([] {
            ForgetAskedLanguage();
            initApplication();
        });
        initApplication();
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("p1.QWC"));
        const QStringList texts = windowTexts(f);
        QVERIFY(texts.size() > 30);
        const QStringList japanese = japaneseIn(texts);
        QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(u'\n')));
        QCOMPARE(f->RadioGroup1->title(), QStringLiteral("At the end"));
        QCOMPARE(f->CharCB->Text(), QStringLiteral("QW? Search"));
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(f->LanguageAction->isChecked());
        // A message box, and an error, in English.
        DialogAnswerer answers;
        Application->Guard([] { throw std::runtime_error(""); });
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("Unknown error"));
    }

    // The menu item keeps the choice for the next start, and says so.
    void menuItemRemembers()
    {
        TQWForm* f = freshWindow();
        DialogAnswerer answers;
        f->LanguageAction->trigger();
        QCOMPARE(RememberedLanguage(), UiLanguage::English);
        QCOMPARE(ChosenLanguage(), UiLanguage::English);
        const QString file =
            QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("qwplayer/qwplayer.conf"));
        QVERIFY2(readFile(file).contains("language=en"), qPrintable(file));
        f->LanguageAction->trigger();
        QCOMPARE(RememberedLanguage(), UiLanguage::Japanese);
        QCOMPARE(answers.boxes.size(), 2);
        QCOMPARE(answers.boxes[1].text, QStringLiteral("次に起動したときから日本語で表示します。"));
        QVERIFY(answers.boxes[0].text.contains(QStringLiteral("English")));
    }

    // Every message of the table has its English text: lupdate finds no new one in the table, and
    // lrelease reports none unfinished.
    void catalogueComplete()
    {
        QTemporaryDir work;
        const QString ts = work.filePath(QStringLiteral("qwplayer_en.ts"));
        QVERIFY(QFile::copy(QStringLiteral(QW_SOURCE_DIR "/translations/qwplayer_en.ts"), ts));
        QProcess update;
        update.start(QStringLiteral(QW_LUPDATE),
                     {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                      QStringLiteral(QW_SOURCE_DIR "/platform/Messages.cpp"), QStringLiteral("-ts"), ts});
        QVERIFY(update.waitForFinished(60000));
        QCOMPARE(update.exitCode(), 0);
        const QString found = QString::fromUtf8(update.readAllStandardOutput());
        QVERIFY2(found.contains(QStringLiteral("(0 new and")), qPrintable(found));
        QProcess release;
        release.start(QStringLiteral(QW_LRELEASE),
                      {ts, QStringLiteral("-qm"), work.filePath(QStringLiteral("en.qm"))});
        QVERIFY(release.waitForFinished(60000));
        QCOMPARE(release.exitCode(), 0);
        const QString statistics = QString::fromUtf8(release.readAllStandardOutput());
        QVERIFY2(statistics.contains(QStringLiteral(" 0 unfinished)")), qPrintable(statistics));
        QVERIFY2(!statistics.contains(QStringLiteral("untranslated")), qPrintable(statistics));
        // Every message of the table, a hundred and more.
        const QRegularExpressionMatch generated =
            QRegularExpression(QStringLiteral("Generated (\\d+) translation")).match(statistics);
        QVERIFY2(generated.hasMatch() && generated.captured(1).toInt() >= 100, qPrintable(statistics));
    }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_dir;
    ScopedCurrentFolder m_here{m_dir.path()};
};

QW_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
