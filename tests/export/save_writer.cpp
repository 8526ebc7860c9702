// Helper for the export tests: writes SIZE bytes of a pattern to TARGET the way the save button does,
// so that a test can kill it part-way. With "replace SOURCE", saves SOURCE into TARGET's folder as the
// whole-list save does when it replaces the files there (SIZE is then the source's size).
#include "export/Batch.h"
#include "export/SaveEntry.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "replace") == 0))
        return 2;
    const qsizetype size = QByteArray(argv[1]).toLongLong();
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (argc == 5) {
        PlatformContext platform(PlatformContext::systemMountTable(), PlatformContext::audioModule(),
                           PlatformContext::systemBeeper());
        const QFileInfo source(QString::fromLocal8Bit(argv[4]));
        Batch::Options options;
        options.existing = Batch::Existing::Replace;
        options.jobs = 1;
        const Batch::Plan plan = Batch::MakePlan({source.fileName()}, source.absolutePath(), QString(),
                                                 QFileInfo(target).absolutePath(), options);
        std::puts("writing");
        std::fflush(stdout);
        const Batch::Result result = Batch::RunPlan(plan, options);
        return result.saved == 1 ? 0 : 1;
    }
    const QByteArray data(size, 'q');
    std::puts("writing");
    std::fflush(stdout);
    SaveBytesToFile(data, target);
    return 0;
}
