#pragma once
// The save dialog: Qt's own file dialog (so that its texts are Japanese), no filter, no default suffix,
// no question before an existing file is replaced. It leaves the process's current folder alone and
// opens in the folder it was last used in.
#include <QObject>
#include <QString>

class TSaveDialog : public QObject
{
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* parent);

    // Preset before Execute; after a confirmed dialog, the full path the user chose.
    QString FileName;
    // Shows the dialog modally; true when the user confirmed a name, false when cancelled.
    bool Execute();

private:
    QString m_folder;
};
