#include "export/SaveListWindow.h"

#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/discs/Medium.h"

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace
{
using namespace SaveListText;
using namespace ExportText;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

// A group of choices, one of them checked; the checked one's number is read back from the group.
QButtonGroup* addChoices(QWidget* owner, QVBoxLayout* layout, const QString& title, const QStringList& texts,
                         int checked)
{
    auto* box = new QGroupBox(title, owner);
    auto* inner = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        inner->addWidget(radio);
        group->addButton(radio, i);
        radio->setChecked(i == checked);
    }
    layout->addWidget(box);
    return group;
}
} // namespace

SaveListWindow::SaveListWindow(TQWForm* form) : QObject(form), m_form(form), m_menu(new QMenu(form))
{
    setObjectName(QStringLiteral("SaveListUi"));
    // Queued, so that the menu has closed before the dialogs open.
    m_menu->addAction(MenuText, this, &SaveListWindow::saveAll, Qt::QueuedConnection);
    // The list's right button does nothing else: it neither selects nor raises a click. The menu opens
    // on its release, and from the keyboard's menu key.
    m_form->FileListBox->viewport()->installEventFilter(this);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), form);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &SaveListWindow::saveAll);
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &SaveListWindow::poll);
}

SaveListWindow::~SaveListWindow() = default;

bool SaveListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            showMenu(mouse->position().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() == QContextMenuEvent::Keyboard)
            showMenu(menu->pos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SaveListWindow::showMenu(const QPoint& at)
{
    m_menu->popup(m_form->FileListBox->viewport()->mapToGlobal(at));
}

void SaveListWindow::saveAll()
{
    if (m_runner) {
        if (m_progress) {
            m_progress->show();
            m_progress->raise();
            m_progress->activateWindow();
        }
        return;
    }
    // The list as it stands now: the workers never look at it again, so browsing can go on.
    QStringList entries;
    for (int i = 0; i < m_form->FileListBox->Items()->Count(); ++i)
        entries << m_form->FileListBox->Items()->Strings(i);
    if (entries.isEmpty()) {
        QMessageBox::information(m_form, Application->Title, EmptyListText);
        return;
    }
    QFileDialog dialog(m_form, FolderTitle);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog.setDirectory(m_folder.isEmpty() ? QDir::currentPath() : m_folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString destination = dialog.selectedFiles().first();
    m_folder = destination;
    Batch::Options options;
    if (!askChoices(options))
        return;

    // Bare names are in the folder the folder list shows; full paths come from a disc search, whose
    // folders are kept below the disc's root. The plan asks the drive of each entry: of one reading
    // of the mount table.
    const MountSnapshot drivesNow;
    const QString folder = EntryTextFromBytes(CurrentFolder());
    QString root;
    const QByteArray first = BytesFromEntryText(entries.first());
    if (first.startsWith('/') || IsImagePath(first)) {
        const EntryPlace place = PlaceOfEntry(first);
        if (place.medium != Medium::Folder)
            root = EntryTextFromBytes(place.root);
    }
    m_runner = std::make_unique<Batch::Runner>(Batch::MakePlan(entries, folder, root, destination, options),
                                               options);
    m_damage = m_form->SearchDamage;

    auto* progress = new QDialog(m_form);
    progress->setObjectName(QStringLiteral("SaveListProgress"));
    progress->setWindowTitle(ProgressTitle);
    progress->setModal(false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(progress);
    m_files = new QLabel(progress);
    m_bytes = new QLabel(progress);
    m_current = new QLabel(progress);
    m_left = new QLabel(progress);
    m_bar = new QProgressBar(progress);
    m_current->setMinimumWidth(360);
    for (QWidget* w : std::initializer_list<QWidget*>{m_files, m_bytes, m_current, m_left, m_bar})
        layout->addWidget(w);
    auto* buttons = new QDialogButtonBox(progress);
    QPushButton* cancel = buttons->addButton(CancelButton, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_runner)
            m_runner->cancel();
    });
    // Closing the dialog is a cancel too.
    connect(progress, &QDialog::rejected, this, [this] {
        if (m_runner)
            m_runner->cancel();
    });
    m_progress = progress;
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    m_runner->start();
    poll();
    progress->show();
    m_poll.start();
}

bool SaveListWindow::askChoices(Batch::Options& options)
{
    QDialog dialog(m_form);
    dialog.setObjectName(QStringLiteral("SaveListChoices"));
    dialog.setWindowTitle(ChoicesTitle);
    auto* layout = new QVBoxLayout(&dialog);
    QButtonGroup* pictures = addChoices(&dialog, layout, PicturesText, {PicturesBmp, PicturesPng}, 0);
    QButtonGroup* waves = addChoices(&dialog, layout, WavesText, {WavesWav, WavesFlac}, 0);
    QButtonGroup* music = addChoices(&dialog, layout, MusicText, {MusicMidi, MusicWav, MusicFlac}, 0);
    QButtonGroup* existing =
        addChoices(&dialog, layout, ExistingText, {ExistingSkip, ExistingReplace, ExistingRename}, 0);
    pictures->setObjectName(QStringLiteral("pictures"));
    waves->setObjectName(QStringLiteral("waves"));
    music->setObjectName(QStringLiteral("music"));
    existing->setObjectName(QStringLiteral("existing"));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(SaveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelButton, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The title bar is the desktop's, drawn in its own font, often bold, with an icon and buttons
    // beside the title: the dialog is made wide enough for all of it, however narrow its choices are.
    QFont titleFont = QApplication::font("QTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    dialog.setMinimumWidth(title.horizontalAdvance(ChoicesTitle) + 6 * title.height());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.pictures = Batch::Pictures(pictures->checkedId());
    options.waves = Batch::Waves(waves->checkedId());
    options.render = Batch::Render(music->checkedId());
    options.existing = Batch::Existing(existing->checkedId());
    return true;
}

void SaveListWindow::poll()
{
    if (!m_runner)
        return;
    const Batch::Progress p = m_runner->snapshot();
    if (m_progress) {
        m_files->setText(FilesText(p.done, p.total));
        m_bytes->setText(BytesText.arg(megabytes(p.bytesDone), megabytes(p.bytesTotal)));
        m_current->setText(p.current);
        const qint64 elapsed = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_startedMs);
        const qint64 left = p.bytesDone > 0 ? (p.bytesTotal - p.bytesDone) * elapsed / p.bytesDone / 1000 : 0;
        m_left->setText(LeftText(left));
        m_bar->setRange(0, std::max(1, p.total));
        m_bar->setValue(p.done);
    }
    if (m_runner->isFinished())
        finish();
}

void SaveListWindow::finish()
{
    m_poll.stop();
    Batch::Result r = m_runner->takeResult();
    m_runner.reset();
    // What the search could not read is missing from the list: told first, among the failures.
    r.failed = m_damage + r.failed;
    m_damage.clear();
    if (m_progress)
        m_progress->close();
    QString text = SummaryLine(r.saved, r.skipped, r.renamed.size(), r.failed.size());
    if (r.diskFull)
        text += u'\n' + DiskFullText;
    else if (r.cancelled)
        text += u'\n' + CancelledText;
    QStringList details;
    if (!r.failed.isEmpty()) {
        details << FailedHeading;
        for (const Batch::Failure& f : r.failed)
            details << f.file + QStringLiteral(": ") + f.reason;
        // The failures are the part that must not be missed: the first ones in the text itself.
        text += u'\n' + details.mid(0, 11).join(u'\n');
    }
    if (!r.renamed.isEmpty())
        details << RenamedHeading << r.renamed;
    if (!r.keptAsWave.isEmpty())
        details << KeptHeading << r.keptAsWave;
    auto* box = new QMessageBox(QMessageBox::Information, SummaryTitle, text, QMessageBox::Ok, m_form);
    box->setObjectName(QStringLiteral("SaveListSummary"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!details.isEmpty())
        box->setDetailedText(details.join(u'\n'));
    box->setModal(false);
    box->show();
}
