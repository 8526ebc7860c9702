#include "platform/Console.h"

#include "platform/Messages.h"

#include <cstdio>

void PrintError(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int UsageError(const QString& text)
{
    PrintError(text);
    PrintError(CommandLineText::HintText);
    return ExitBadArguments;
}
