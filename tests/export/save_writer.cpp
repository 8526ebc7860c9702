// Helper for the export tests: writes SIZE bytes of a pattern to TARGET the way the save button does,
// so that a test can kill it part-way.
#include "export/SaveEntry.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const qsizetype size = QByteArray(argv[1]).toLongLong();
    const QByteArray data(size, 'q');
    std::puts("writing");
    std::fflush(stdout);
    SaveBytesToFile(data, QString::fromLocal8Bit(argv[2]));
    return 0;
}
